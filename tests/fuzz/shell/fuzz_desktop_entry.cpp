// Desktop entries of any content: the program named (and the command run) is either refused
// with a reason or taken, never both, and a taken one is a path or a name found on PATH (never
// empty). As an exported Flatpak entry it is refused with a reason or names a valid
// application id and a short, one-line, non-empty name.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "platform/processinfo.h"
#include "shell/flatpakapps.h"
#include "shell/programlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const rv57::Result<QString> link = rv57::ProgramOfDesktopEntry(content);
    if (link.IsOk() ? link.Value().isEmpty() : link.Err().Reason().empty()) std::abort();
    const rv57::Result<rv57::DesktopCommand> command = rv57::CommandOfDesktopEntry(content);
    if (command.IsOk() ? command.Value().program.isEmpty() : command.Err().Reason().empty())
        std::abort();
    const rv57::Result<rv57::FlatpakApp> app =
        rv57::FlatpakAppOfDesktopEntry(content, QStringLiteral("org.example.Fuzz.desktop"));
    if (app.IsError()) {
        if (app.Err().Reason().empty()) std::abort();
    } else {
        const rv57::FlatpakApp& a = app.Value();
        if (!rv57::IsFlatpakAppId(a.id) || a.name.isEmpty() ||
            a.name.size() > rv57::kMaxFlatpakAppName || a.name.contains(QLatin1Char('\n')))
            std::abort();
    }
    return 0;
}
