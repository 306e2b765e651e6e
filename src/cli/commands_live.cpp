// rv57ctl's commands that change the keyboard beside the running program: profile list and
// activate, rename, link and export, light effect and side, key, rollover, game-mode, repeat. While
// the program offers its D-Bus service they run there (the window shows the change); otherwise
// rv57ctl connects to the keyboard itself. Both ways run the same operations, so they print the
// same and end with the same codes.

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "cli/remotecall.h"
#include "dbus/client.h"
#include "dbus/keyboardops.h"
#include "dbus/keyfunctionops.h"
#include "device/classdevice.h"

namespace rv57 {

namespace {

// A setter: through the program's `method` with `args`, or `op` on the keyboard itself.
int RunSetter(CliContext& ctx, const char* method, const QList<QVariant>& args,
              const std::function<Result<void>(TClassDeviceRV57&)>& op) {
    // The values travel twice, in `args` for the program and inside `op` for the keyboard. A
    // caller that changes one must change the other, or the command would act differently
    // depending on whether the program runs.
    if (ThroughProgram(ctx)) return Report(remote::CallDevice(method, args));
    return ReportOrQuiet(Directly<void>(ctx, op));
}

// "0" to "4"; nothing otherwise.
std::optional<int> ProfileNumber(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // toInt accepts spaces around the digits, so the trimmed comparison is needed to refuse " 3".
    // "4" gives 4, while "5", "-1" and "x" give nothing. No message is printed here; the callers
    // do that.
    if (!ok || v < 0 || v >= kProfileCount || text.trimmed() != text) return std::nullopt;
    return v;
}

void PrintProfiles(const CliContext& ctx, const std::vector<remote::ProfileEntry>& list) {
    if (ctx.json) {
        QJsonArray profiles;
        // Stays -1 in the JSON if no profile is marked active, so a script has to allow for that
        // before using it as an index.
        int active = -1;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const remote::ProfileEntry& p = list[i];
            if (p.active) active = static_cast<int>(i);
            // "link" is present for each profile, with null standing for not linked, so a script
            // need not test whether the member exists.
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
        // The name goes in through the arg() that takes several texts at once, which does not look
        // for markers in what it inserts. A profile named "%3" is therefore printed as it is; with
        // chained single calls the next text would land inside the name.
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
    // ListProfiles gives a plain list, so the lambda wraps it in a Result to match what Directly
    // and the call through the program return.
    Result<std::vector<remote::ProfileEntry>> list =
        ThroughProgram(ctx)
            ? remote::CallListProfiles()
            : Directly<std::vector<remote::ProfileEntry>>(ctx, [](TClassDeviceRV57& model) {
                  return Result<std::vector<remote::ProfileEntry>>(remote::ListProfiles(model));
              });
    if (list.IsError()) {
        // As in the light preview, an empty reason prints nothing while the exit code still tells
        // of the failure.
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
    // The number is checked before the route is chosen, so a wrong one gives the same message and
    // kExitUsage with or without the program.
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
    // Follows the same number rules as ProfileNumber but prints the reason itself, so a caller
    // that gets nothing just returns kExitUsage and adds no second message.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok && v >= 0 && v <= max && text.trimmed() == text) return v;
    PrintError(QStringLiteral("%1 needs a number from 0 to %2").arg(option).arg(max));
    return std::nullopt;
}

int CmdLight(CliContext& ctx, const QStringList& argsIn) {
    const QString usage = QStringLiteral(
        "usage: light effect|side NAME|NUMBER [--colour COLOUR] [--speed N] [--brightness N]");
    QStringList args = argsIn;
    // map and preview have their own syntax and must branch off before the checks below, which
    // demand two words: a bare `light preview` would otherwise end as a usage error.
    if (!args.isEmpty() && args.front() == QLatin1String("map"))
        return CmdLightMap(ctx, args.mid(1));
    if (!args.isEmpty() && args.front() == QLatin1String("preview"))
        return CmdLightPreview(ctx, args.mid(1));
    if (args.size() < 2 ||
        (args.front() != QLatin1String("effect") && args.front() != QLatin1String("side"))) {
        PrintError(usage);
        return kExitUsage;
    }
    const bool side = args.takeFirst() == QLatin1String("side");
    // Used just for the message about an unknown effect: it supplies the names and, as effects
    // count from 0, the highest number as size - 1.
    const auto& table = side ? remote::ScriptSideEffects() : remote::ScriptEffects();
    // Fields whose option is not given keep the values EffectChange starts with and are passed on
    // like that, on both routes.
    remote::EffectChange change;
    const QString name = args.takeFirst();
    const auto effect = side ? remote::SideEffectByName(name) : remote::EffectByName(name);
    if (!effect) {
        QStringList names;
        for (const auto& e : table) names << QLatin1String(e.name);
        PrintError(QStringLiteral("unknown %1; the effects are %2 (or their numbers 0 to %3)")
                       .arg(side ? QStringLiteral("side light effect") : QStringLiteral("effect"),
                            names.join(QStringLiteral(", ")))
                       .arg(table.size() - 1));
        return kExitUsage;
    }
    change.effect = *effect;
    // Options are read as pairs of name and value. One given twice is no error: the later value
    // replaces the earlier.
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // This comes before the name is looked at, so an unknown word at the very end is told it
        // needs a value, while one with a value after it gets the usage line.
        if (args.isEmpty()) {
            PrintError(QStringLiteral("%1 needs a value").arg(opt));
            return kExitUsage;
        }
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--colour") || opt == QLatin1String("--color")) {
            const auto colour = remote::ColourByName(value);
            if (!colour) {
                // The full colour table is listed, including the last entry that
                // BasicColourNames() drops, which is why the numbers run to 8 here and to 7 for a
                // light map.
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
            // Side lights and keys have separate limits for speed and brightness, so the range in
            // the message depends on whether `side` or `effect` was asked for.
            const auto v = RangeValue(opt, value, side ? remote::kMaxSideSpeed : remote::kMaxSpeed);
            if (!v) return kExitUsage;
            change.speed = *v;
        } else if (opt == QLatin1String("--brightness")) {
            const auto v =
                RangeValue(opt, value, side ? remote::kMaxSideBrightness : remote::kMaxBrightness);
            if (!v) return kExitUsage;
            change.brightness = *v;
        } else {
            PrintError(usage);
            return kExitUsage;
        }
    }
    // The list carries no names, so effect, colour, speed and brightness must stay in the order in
    // which SetSideLight takes them.
    if (side)
        return RunSetter(
            ctx, "SetSideLight", {change.effect, change.colour, change.speed, change.brightness},
            [&](TClassDeviceRV57& m) { return remote::SetSideLight(m, change, nullptr); });
    // The key effect has a call of its own that takes the whole EffectChange, so this branch picks
    // the route itself instead of using RunSetter.
    if (ThroughProgram(ctx)) return Report(remote::CallSetLightEffect(change));
    return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
        return remote::SetLightEffect(model, change, nullptr);
    }));
}

int CmdRollover(CliContext& ctx, const QStringList& args) {
    if (args.size() != 1 ||
        (args.front() != QLatin1String("16") && args.front() != QLatin1String("full"))) {
        PrintError(QStringLiteral("usage: rollover 16|full"));
        return kExitUsage;
    }
    // The check above lets through just two words, so anything that is not "full" here is "16" and
    // gives false.
    const bool full = args.front() == QLatin1String("full");
    return RunSetter(ctx, "SetRollover", {full},
                     [&](TClassDeviceRV57& m) { return remote::SetRollover(m, full, nullptr); });
}

int CmdGameMode(CliContext& ctx, const QStringList& argsIn) {
    const QString usage = QStringLiteral(
        "usage: game-mode on|off [--no-shift-tab] [--no-alt-tab] [--no-alt-f4] [--swap-wasd]");
    QStringList args = argsIn;
    if (args.isEmpty() ||
        (args.front() != QLatin1String("on") && args.front() != QLatin1String("off"))) {
        PrintError(usage);
        return kExitUsage;
    }
    const bool on = args.takeFirst() == QLatin1String("on");
    // The options given replace the profile's; without any they stay as they are.
    int options = args.isEmpty() ? -1 : 0;
    // Each option adds its bit, so their order does not matter and a repeated one changes nothing.
    // The first one given finds `options` at 0, not -1, where every bit would already be set.
    for (const QString& opt : args) {
        if (opt == QLatin1String("--no-shift-tab"))
            options |= remote::kGameOptionNoShiftTab;
        else if (opt == QLatin1String("--no-alt-tab"))
            options |= remote::kGameOptionNoAltTab;
        else if (opt == QLatin1String("--no-alt-f4"))
            options |= remote::kGameOptionNoAltF4;
        else if (opt == QLatin1String("--swap-wasd"))
            options |= remote::kGameOptionSwapWasd;
        else {
            PrintError(usage);
            return kExitUsage;
        }
    }
    // `options` may still be -1 here; it is passed on as it is, and SetGameMode takes that as no
    // change to the options.
    return RunSetter(ctx, "SetGameMode", {on, options}, [&](TClassDeviceRV57& m) {
        return remote::SetGameMode(m, on, options, nullptr);
    });
}

int CmdRepeat(CliContext& ctx, const QStringList& argsIn) {
    const QString usage =
        QStringLiteral("usage: repeat [--delay 0.25|0.5|0.75|1] [--rate 0-31] (at least one)");
    QStringList args = argsIn;
    // -1 marks a value that was not given. Both are sent in one call, so `repeat --rate 10` passes
    // a delay of -1 beside the rate.
    int delay = -1, rate = -1;
    // An even count is what lets the loop take two words each time round without testing for a
    // missing value.
    if (args.isEmpty() || args.size() % 2 != 0) {
        PrintError(usage);
        return kExitUsage;
    }
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--delay")) {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            // Turns seconds into steps of a quarter, counted from 0: 0.25 gives int(1.5) - 1 = 0
            // and 1 gives int(4.5) - 1 = 3. Text that is no number reads as 0 and gives -1.
            const int step = static_cast<int>(seconds * 4 + 0.5) - 1;
            // The last test turns the step back into seconds to refuse values that were merely
            // rounded: 0.3 gives step 0, which is 0.25 and not 0.3. Comparing doubles exactly
            // works because quarters have an exact binary form.
            if (!ok || step < 0 || step > remote::kMaxRepeatDelay || (step + 1) / 4.0 != seconds) {
                PrintError(QStringLiteral("--delay needs 0.25, 0.5, 0.75 or 1 (seconds)"));
                return kExitUsage;
            }
            delay = step;
        } else if (opt == QLatin1String("--rate")) {
            const auto v = RangeValue(opt, value, remote::kMaxRepeatRate);
            if (!v) return kExitUsage;
            rate = *v;
        } else {
            PrintError(usage);
            return kExitUsage;
        }
    }
    return RunSetter(ctx, "SetRepeat", {delay, rate}, [&](TClassDeviceRV57& m) {
        return remote::SetRepeat(m, delay, rate, nullptr);
    });
}

int CmdProfileRename(CliContext& ctx, const QStringList& args) {
    // The count is tested first, since args.front() must not be called on an empty list. A wrong
    // count and a wrong number both end in the usage line, which states the range.
    const auto index = args.size() == 2 ? ProfileNumber(args.front()) : std::nullopt;
    if (!index) {
        PrintError(QStringLiteral("usage: profile rename N NAME (N from 0 to 4)"));
        return kExitUsage;
    }
    // The name is passed on unchanged, and must arrive as one argument: a name with spaces needs
    // quotes in the shell, or the count above is no longer 2.
    const QString& name = args.at(1);
    return RunSetter(ctx, "RenameProfile", {*index, name}, [&](TClassDeviceRV57& m) {
        return remote::RenameProfile(m, *index, name, nullptr);
    });
}

int CmdProfileLink(CliContext& ctx, const QStringList& args) {
    const auto index = args.size() == 2 ? ProfileNumber(args.front()) : std::nullopt;
    if (!index) {
        PrintError(QStringLiteral("usage: profile link N TARGET|--none (N from 0 to 4)"));
        return kExitUsage;
    }
    // --none becomes an empty target, the same form in which PrintProfiles meets a profile that is
    // not linked. Nothing else is checked here; the target goes on as typed.
    const QString target = args.at(1) == QLatin1String("--none") ? QString() : args.at(1);
    return RunSetter(ctx, "LinkProfile", {*index, target}, [&](TClassDeviceRV57& m) {
        return remote::LinkProfile(m, *index, target, nullptr);
    });
}

int CmdProfileExport(CliContext& ctx, const QStringList& args) {
    const auto index = args.size() == 2 ? ProfileNumber(args.front()) : std::nullopt;
    if (!index) {
        PrintError(QStringLiteral("usage: profile export N FILE (N from 0 to 4)"));
        return kExitUsage;
    }
    // The program may run in another folder: the file is named whole.
    const QString file = QFileInfo(args.at(1)).absoluteFilePath();
    // The code is kept rather than returned at once, because the JSON line below may follow only
    // after a successful export.
    const int rc = RunSetter(ctx, "ExportProfile", {*index, file}, [&](TClassDeviceRV57& m) {
        return remote::ExportProfile(m, *index, file);
    });
    // The text form says nothing on success; a script reading JSON learns where the file went.
    if (rc == kExitOk && ctx.json)
        PrintLine(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("profile"), *index},
                                                              {QStringLiteral("file"), file}})
                                        .toJson(QJsonDocument::Compact)));
    return rc;
}

// `key M1 launch PATH`, `text STRING`, `combo KEYS`, `repeat KEY [--speed N] [--count N]`,
// `macro NAME [--loop N|--until-press|--until-release]`: the request, or nothing with the
// reason printed (a usage error).
std::optional<remote::KeyFunctionRequest> KeyFunctionRequestOf(const QStringList& args) {
    remote::KeyFunctionRequest r;
    // CmdKey passes the arguments from the kind onwards and has already checked it against
    // KeyFunctionKinds(), so no unknown kind is refused here.
    r.kind = args.value(0);
    QStringList rest = args.mid(1);
    if (rest.isEmpty()) {
        PrintError(QStringLiteral("key %1 needs a value").arg(r.kind));
        return std::nullopt;
    }
    // These two take all the remaining words, joined by single spaces, so a path or text needs no
    // quotes for single spaces. They return before the option loop: a word such as --speed is part
    // of the text here.
    if (r.kind == QLatin1String("launch") || r.kind == QLatin1String("text")) {
        r.argument = rest.join(QLatin1Char(' '));
        // The program may run in another folder: the program is named whole.
        if (r.kind == QLatin1String("launch"))
            r.argument = QFileInfo(r.argument).absoluteFilePath();
        return r;
    }
    // The argument comes before the options. For a combo, which has no options, any further word
    // is refused below with "takes no".
    r.argument = rest.takeFirst();
    while (!rest.isEmpty()) {
        const QString opt = rest.takeFirst();
        // The two --until options have no value, so they are handled before the code below, which
        // expects one. For kinds other than macro they fall through and are refused there.
        if (r.kind == QLatin1String("macro") && opt == QLatin1String("--until-press")) {
            r.until = QStringLiteral("press");
            continue;
        }
        if (r.kind == QLatin1String("macro") && opt == QLatin1String("--until-release")) {
            r.until = QStringLiteral("release");
            continue;
        }
        const bool repeat = r.kind == QLatin1String("repeat");
        const bool known =
            (repeat && (opt == QLatin1String("--speed") || opt == QLatin1String("--count"))) ||
            (r.kind == QLatin1String("macro") && opt == QLatin1String("--loop"));
        // `known` separates two mistakes: an option that fits this kind but lacks its value, and
        // one that does not belong to it, such as --loop after repeat.
        if (!known || rest.isEmpty()) {
            PrintError(known ? QStringLiteral("%1 needs a value").arg(opt)
                             : QStringLiteral("key %1 takes no %2").arg(r.kind, opt));
            return std::nullopt;
        }
        // By now the option is one of three, so what is neither --speed nor --count must be
        // --loop. A new option with a value needs its own case here, in the minimum and in the
        // assignment below.
        const int max = opt == QLatin1String("--speed")   ? remote::kMaxRepeatSpeed
                        : opt == QLatin1String("--count") ? remote::kMaxRepeatCount
                                                          : remote::kMaxMacroLoop;
        // A count may be 0; speed and loop start at 1.
        const int min = opt == QLatin1String("--count") ? 0 : 1;
        bool ok = false;
        const QString value = rest.takeFirst();
        const int v = value.toInt(&ok, 10);
        if (!ok || v < min || v > max || value.trimmed() != value) {
            PrintError(
                QStringLiteral("%1 needs a number from %2 to %3").arg(opt).arg(min).arg(max));
            return std::nullopt;
        }
        (opt == QLatin1String("--speed")   ? r.speed
         : opt == QLatin1String("--count") ? r.count
                                           : r.loop) = v;
    }
    // Tested after all options are read, so the order they came in does not matter. A loop of 0 or
    // more counts as given, which relies on the request starting with a negative one.
    if (r.loop >= 0 && !r.until.isEmpty()) {
        PrintError(QStringLiteral("give one of --loop, --until-press and --until-release"));
        return std::nullopt;
    }
    return r;
}

int CmdKey(CliContext& ctx, const QStringList& args) {
    const QString usage =
        QStringLiteral(
            "usage: key M1|M2|M3 FUNCTION (%1; launch PATH; text STRING; combo "
            "[Ctrl+][Shift+][Alt+][Win+]KEY; repeat KEY [--speed 1-255] [--count 0-255]; macro "
            "NAME [--loop 1-255|--until-press|--until-release])")
            .arg(remote::KeyFunctionNames().join(QStringLiteral(", ")));
    if (args.size() < 2) {
        PrintError(usage);
        return kExitUsage;
    }
    // A wrong key name is not reported at once: the branch below is skipped, and the later test
    // prints the usage for a bad key and a bad function alike.
    const auto key = remote::ProgrammableKeyByName(args.front());
    // Kinds that take a value of their own are split off here and sent as a request. All other
    // functions are plain names, looked up as a whole further down.
    if (key && remote::KeyFunctionKinds().contains(args.at(1))) {
        const std::optional<remote::KeyFunctionRequest> request = KeyFunctionRequestOf(args.mid(1));
        // KeyFunctionRequestOf has already printed the reason.
        if (!request) return kExitUsage;
        if (ThroughProgram(ctx)) return Report(remote::CallAssignKeyFunction(*key, *request));
        return ReportOrQuiet(Directly<void>(ctx, [&](TClassDeviceRV57& model) {
            return remote::AssignKeyFunction(model, *key, *request, nullptr);
        }));
    }
    // Joining the words lets a function name of several words, as in `key M1 media NAME`, be given
    // without quotes.
    const QString function = args.mid(1).join(QLatin1Char(' '));
    // The name is looked up here just to refuse an unknown one early; what is then passed to
    // either route is the text, not the function found.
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

// Tells which subcommands CmdProfileLive can handle. A new one has to be added in both places,
// since a name missing there would be run as activate.
bool IsLiveProfileCommand(const QString& sub) {
    return QStringList{"list", "activate", "rename", "link", "export"}.contains(sub);
}

int CmdProfileLive(CliContext& ctx, const QString& sub, const QStringList& args) {
    if (sub == QLatin1String("list")) return CmdProfileList(ctx, args);
    if (sub == QLatin1String("rename")) return CmdProfileRename(ctx, args);
    if (sub == QLatin1String("link")) return CmdProfileLink(ctx, args);
    if (sub == QLatin1String("export")) return CmdProfileExport(ctx, args);
    // Reached for "activate" and for any name not tested above, so callers should ask
    // IsLiveProfileCommand first.
    return CmdProfileActivate(ctx, args);
}

// Each entry holds the command word, its argument help and its handler. The handlers print usage
// texts of their own, so a change of syntax must be made in both. `light map` and `light preview`
// have no entry: they are reached through CmdLight.
std::vector<CliCommand> LightCommands() {
    return {{"light",
             "effect|side NAME|NUMBER [--colour COLOUR] [--speed N] [--brightness N] | map N "
             "[--clear] [--key KEY=COLOUR ...] | preview [--png FILE]",
             CmdLight},
            {"key",
             "M1|M2|M3 button-off | media NAME | launch PATH | text STRING | combo KEYS | "
             "repeat KEY [--speed N] [--count N] | macro NAME [--loop N|--until-press|"
             "--until-release]",
             CmdKey},
            {"rollover", "16|full", CmdRollover},
            {"game-mode", "on|off [--no-shift-tab] [--no-alt-tab] [--no-alt-f4] [--swap-wasd]",
             CmdGameMode},
            {"repeat", "[--delay 0.25|0.5|0.75|1] [--rate 0-31]", CmdRepeat}};
}

}  // namespace rv57
