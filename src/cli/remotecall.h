#pragma once
// How rv57ctl runs a command beside the running program or on the keyboard itself: through the
// program's D-Bus service when it offers one, otherwise on a keyboard rv57ctl connects itself,
// with failures printed once either way.

#include <QStringList>
#include <functional>
#include <optional>

#include "cli/cli.h"
#include "common/result.h"
#include "dbus/client.h"

namespace rv57 {

// Whether a command runs through the running program's service: it offers it, and the keyboard
// is not rv57ctl's own emulated one (--emulate). Either way the keyboard is the one --device
// chose: the service's device object, or the keyboard WithConnectedKeyboard claims.
inline bool ThroughProgram(const CliContext& ctx) {
    return !ctx.emulate && remote::ServiceRunning();
}

inline int Report(const Result<void>& result) {
    if (result.IsOk()) return kExitOk;
    PrintError(result.Err());
    return kExitFailed;
}

// Runs `op` on the keyboard rv57ctl connects itself. A failure the model told the user of
// (printed on stderr as it happened) comes back without its reason, so that it is printed
// once, as the program's service gives it once.
template <class T>
Result<T> Directly(CliContext& ctx, const std::function<Result<T>(TClassDeviceRV57&)>& op) {
    QStringList told;
    const auto tell = ctx.services->onTellUser;
    ctx.services->onTellUser = [&](const QString& text) {
        told << text;
        if (tell) tell(text);
    };
    std::optional<Result<T>> result;
    const bool connected =
        WithConnectedKeyboard(ctx, [&](TClassDeviceRV57& model) { result = op(model); });
    ctx.services->onTellUser = tell;
    if (!connected) return Error(ErrorKind::NotFound, {});  // the reason is printed already
    if (result->IsError() && told.contains(QString::fromStdString(result->Err().Reason())))
        return Error(result->Err().Kind(), {});
    return *result;
}

inline int ReportOrQuiet(const Result<void>& result) {
    // An empty reason was printed where it arose.
    if (result.IsError() && result.Err().Reason().empty()) return kExitFailed;
    return Report(result);
}

}  // namespace rv57
