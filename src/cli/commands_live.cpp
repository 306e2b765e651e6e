// rv57ctl's commands that change the keyboard beside the running program: profile list and
// activate, light effect, key. While the program offers its D-Bus service they run there (the
// window shows the change); otherwise rv57ctl connects to the keyboard itself. Both ways run
// the same operations, so they print the same and end with the same codes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "dbus/client.h"
#include "dbus/keyboardops.h"
#include "device/classdevice.h"

namespace rv57 {

namespace {

// Through the service when the program runs; never with --emulate, whose keyboard is
// rv57ctl's own.
bool ThroughProgram(const CliContext& ctx) {
    return !ctx.emulate && remote::ServiceRunning();
}

int Report(const Result<void>& result) {
    if (result.IsOk()) return kExitOk;
    PrintError(result.Err());
    return kExitFailed;
}

// Runs `op` on the keyboard rv57ctl connects itself.
template <class T>
Result<T> Directly(CliContext& ctx, const std::function<Result<T>(TClassDeviceRV57&)>& op) {
    std::optional<Result<T>> result;
    if (!WithConnectedKeyboard(ctx, [&](TClassDeviceRV57& model) { result = op(model); }))
        return Error(ErrorKind::NotFound, {});  // the reason is printed already
    return *result;
}

int ReportOrQuiet(const Result<void>& result) {
    // An empty reason was printed where it arose.
    if (result.IsError() && result.Err().Reason().empty()) return kExitFailed;
    return Report(result);
}

// "0" to "4"; nothing otherwise.
std::optional<int> ProfileNumber(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < 0 || v >= kProfileCount || text.trimmed() != text) return std::nullopt;
    return v;
}

void PrintProfiles(const CliContext& ctx, const std::vector<remote::ProfileEntry>& list) {
    if (ctx.json) {
        QJsonArray profiles;
        int active = -1;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const remote::ProfileEntry& p = list[i];
            if (p.active) active = static_cast<int>(i);
            profiles.append(QJsonObject{
                {QStringLiteral("number"), static_cast<int>(i)},
                {QStringLiteral("name"), p.name},
                {QStringLiteral("link"), p.link.isEmpty() ? QJsonValue() : QJsonValue(p.link)},
                {QStringLiteral("active"), p.active}});
        }
        const QJsonObject doc{{QStringLiteral("active"), active},
                              {QStringLiteral("profiles"), profiles}};
        PrintLine(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const remote::ProfileEntry& p = list[i];
        PrintLine(QStringLiteral("%1  \"%2\"  %3%4")
                      .arg(i)
                      .arg(p.name,
                           p.link.isEmpty() ? QStringLiteral("not linked")
                                            : QStringLiteral("linked to ") + p.link,
                           p.active ? QStringLiteral("  active") : QString()));
    }
}

int CmdProfileList(CliContext& ctx, const QStringList& args) {
    if (!args.isEmpty()) {
        PrintError(QStringLiteral("usage: profile list"));
        return kExitUsage;
    }
    Result<std::vector<remote::ProfileEntry>> list =
        ThroughProgram(ctx)
            ? remote::CallListProfiles()
            : Directly<std::vector<remote::ProfileEntry>>(ctx, [](TClassDeviceRV57& model) {
                  return Result<std::vector<remote::ProfileEntry>>(remote::ListProfiles(model));
              });
    if (list.IsError()) {
        if (!list.Err().Reason().empty()) PrintError(QString::fromStdString(list.Err().Reason()));
        return kExitFailed;
    }
    PrintProfiles(ctx, list.Value());
    return kExitOk;
}

int CmdProfileActivate(CliContext& ctx, const QStringList& args) {
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: profile activate N"));
        return kExitUsage;
    }
    const auto index = ProfileNumber(args.front());
    if (!index) {
        PrintError(QStringLiteral("the profile number must be 0 to 4"));
        return kExitUsage;
    }
    if (ThroughProgram(ctx)) return Report(remote::CallActivateProfile(*index));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::ActivateProfile(model, *index, nullptr);
    }));
}

// A whole number from 0 to `max` for `option`; nothing (with the reason printed) otherwise.
std::optional<int> RangeValue(const QString& option, const QString& text, int max) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok && v >= 0 && v <= max && text.trimmed() == text) return v;
    PrintError(QStringLiteral("%1 needs a number from 0 to %2").arg(option).arg(max));
    return std::nullopt;
}

int CmdLight(CliContext& ctx, const QStringList& argsIn) {
    const QString usage = QStringLiteral(
        "usage: light effect NAME|NUMBER [--colour COLOUR] [--speed N] [--brightness N]");
    QStringList args = argsIn;
    if (args.size() < 2 || args.front() != QLatin1String("effect")) {
        PrintError(usage);
        return kExitUsage;
    }
    args.removeFirst();
    remote::EffectChange change;
    const auto effect = remote::EffectByName(args.takeFirst());
    if (!effect) {
        PrintError(
            QStringLiteral("unknown effect; the effects are %1 (or their numbers 0 to 17)").arg([] {
                QStringList names;
                for (const auto& e : remote::ScriptEffects()) names << QLatin1String(e.name);
                return names.join(QStringLiteral(", "));
            }()));
        return kExitUsage;
    }
    change.effect = *effect;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (args.isEmpty()) {
            PrintError(QStringLiteral("%1 needs a value").arg(opt));
            return kExitUsage;
        }
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--colour") || opt == QLatin1String("--color")) {
            const auto colour = remote::ColourByName(value);
            if (!colour) {
                PrintError(QStringLiteral("unknown colour %1; the colours are %2 (or 0 to 8)")
                               .arg(value, [] {
                                   QStringList names;
                                   for (const char* c : remote::ScriptColours())
                                       names << QLatin1String(c);
                                   return names.join(QStringLiteral(", "));
                               }()));
                return kExitUsage;
            }
            change.colour = *colour;
        } else if (opt == QLatin1String("--speed")) {
            const auto v = RangeValue(opt, value, remote::kMaxSpeed);
            if (!v) return kExitUsage;
            change.speed = *v;
        } else if (opt == QLatin1String("--brightness")) {
            const auto v = RangeValue(opt, value, remote::kMaxBrightness);
            if (!v) return kExitUsage;
            change.brightness = *v;
        } else {
            PrintError(usage);
            return kExitUsage;
        }
    }
    if (ThroughProgram(ctx)) return Report(remote::CallSetLightEffect(change));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::SetLightEffect(model, change, nullptr);
    }));
}

int CmdKey(CliContext& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("usage: key M1|M2|M3 FUNCTION (%1)")
                              .arg(remote::KeyFunctionNames().join(QStringLiteral(", ")));
    if (args.size() < 2) {
        PrintError(usage);
        return kExitUsage;
    }
    const auto key = remote::ProgrammableKeyByName(args.front());
    const QString function = args.mid(1).join(QLatin1Char(' '));
    if (!key || !remote::KeyFunctionByName(function)) {
        PrintError(usage);
        return kExitUsage;
    }
    if (ThroughProgram(ctx)) return Report(remote::CallAssignKey(*key, function));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::AssignKey(model, *key, function, nullptr);
    }));
}

}  // namespace

int CmdProfileLive(CliContext& ctx, const QString& sub, const QStringList& args) {
    return sub == QLatin1String("list") ? CmdProfileList(ctx, args) : CmdProfileActivate(ctx, args);
}

std::vector<CliCommand> LightCommands() {
    return {
        {"light", "effect NAME|NUMBER [--colour COLOUR] [--speed N] [--brightness N]", CmdLight},
        {"key", "M1|M2|M3 button-off | media NAME", CmdKey}};
}

}  // namespace rv57
