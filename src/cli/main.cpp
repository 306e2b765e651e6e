// rv57ctl: lists keyboards, reads, synchronises and applies profiles, checks files.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "cli/cli.h"
#include "common/savefile.h"
#include "dbus/client.h"
#include "platform/userfolders.h"

using namespace rv57;

namespace {

// Builds the command list from the same table that main() searches, so the two cannot differ. The
// text goes to stderr, for --help as well, and leaves stdout to the commands' results.
void Usage(const std::vector<CliCommand>& commands) {
    QString text = QStringLiteral(
        "usage: rv57ctl [--emulate [--emulator-state FILE] [--emulator-descriptor FILE] "
        "[--emulator-fault unplug-at=N|fail-at=N|late-reply=N ...]] [--config DIR] [--device N] "
        "[--json] "
        "COMMAND "
        "[ARGS]\ncommands:\n");
    for (const auto& c : commands)
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(c.name), QLatin1String(c.usage));
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

}  // namespace

// Reads options from the front up to the first word without "--"; that word is the command and the
// rest goes to it unread. In `--json profile import f 2 --trust-keys` only --json is handled here.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<CliCommand> commands;
    // The order of the groups is the order in the usage text; should two commands share a name,
    // the first one runs.
    for (auto group :
         {DeviceCommands, KeyboardCommands, LightCommands, EmulatorCommands, FirmwareCommands})
        for (auto& c : group()) commands.push_back(std::move(c));

    CliContext ctx;
    // The same folders as the program's: beside it in a writable program folder, else the
    // user's XDG configuration folder.
    const QString programFolder = ProgramFolderOf(QCoreApplication::applicationFilePath());
    // The default folder, which --config replaces in the loop below.
    ctx.configDir = UserConfigFolder(programFolder);
    ctx.programFolder = programFolder;
    QStringList args = app.arguments().mid(1);
    bool hasFault = false;
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--emulate")) {
            ctx.emulate = true;
        } else if (opt == QLatin1String("--json")) {
            ctx.json = true;
        } else if (opt == QLatin1String("--emulator-state") ||
                   opt == QLatin1String("--emulator-descriptor") ||
                   opt == QLatin1String("--emulator-fault") || opt == QLatin1String("--config") ||
                   opt == QLatin1String("--device")) {
            if (args.isEmpty()) {
                PrintError(QStringLiteral("%1 needs a value").arg(opt));
                return kExitUsage;
            }
            // The next word is the value whatever it looks like: `--config --json` names a folder
            // called --json.
            const QString value = args.takeFirst();
            if (opt == QLatin1String("--device")) {
                bool ok = false;
                ctx.device = value.toInt(&ok, 10);
                // toInt gives 0 on failure, which would pass for the first keyboard, so ok is
                // tested too. It also accepts spaces around the number, which the trimmed
                // comparison refuses: " 1" is an error.
                if (!ok || ctx.device < 0 || value.trimmed() != value) {
                    PrintError(QStringLiteral("--device needs a keyboard number from 0"));
                    return kExitUsage;
                }
                // The calls to the running program need the number as well, since they do not get
                // ctx.
                remote::UseDevice(ctx.device);
            } else if (opt == QLatin1String("--config")) {
                // The folder is kept with a trailing slash, as the comparisons and joined paths
                // below expect: /tmp/a becomes /tmp/a/.
                ctx.configDir = QDir(value).absolutePath() + QLatin1Char('/');
            } else if (opt == QLatin1String("--emulator-fault")) {
                const Result<void> added = AddEmulatorFault(ctx.faults, value);
                if (added.IsError()) {
                    PrintError(QString::fromStdString(added.Err().Reason()));
                    return kExitUsage;
                }
                // Noted for the test after the loop, because --emulate may still follow the fault.
                hasFault = true;
            } else if (opt == QLatin1String("--emulator-state")) {
                ctx.emulatorState = QFileInfo(value).absoluteFilePath();
            } else {
                ctx.emulatorDescriptor = QFileInfo(value).absoluteFilePath();
            }
        } else if (opt == QLatin1String("--help")) {
            Usage(commands);
            return kExitOk;
        } else {
            PrintError(QStringLiteral("unknown option %1").arg(opt));
            Usage(commands);
            return kExitUsage;
        }
    }
    if (args.isEmpty()) {
        Usage(commands);
        return kExitUsage;
    }
    // Tested once all options are read, so that their order does not matter.
    if ((!ctx.emulatorState.isEmpty() || !ctx.emulatorDescriptor.isEmpty() || hasFault) &&
        !ctx.emulate) {
        PrintError(QStringLiteral(
            "--emulator-state, --emulator-descriptor and --emulator-fault need --emulate"));
        return kExitUsage;
    }
    // The keyboard model creates a missing folder with the usual rights; the user's XDG folder
    // is made first, readable by the user only.
    if (ctx.configDir == UserConfigFolder(programFolder) &&
        ctx.configDir != programFolder + QStringLiteral("config/"))
        MakeConfigFolder(ctx.configDir);
    // ctx owns the services while the global pointer merely refers to them. They are set before
    // the command runs, since the code it calls reaches them through that pointer.
    ctx.services =
        std::make_unique<PlainAppServices>(programFolder + QStringLiteral("skins/"), ctx.configDir);
    ctx.services->onTellUser = [](const QString& text) { PrintError(text); };
    SetServices(ctx.services.get());
    // Saves cut short by a killed run leave their temporary files behind.
    RemoveStaleSaveFiles(ctx.configDir);

    const QString name = args.takeFirst();
    for (const auto& c : commands) {
        if (name != QLatin1String(c.name)) continue;
        int rc = c.run(ctx, args);
        // Finish() stands first in the condition so that the emulated keyboard is saved even after
        // a failed command. A failed save turns success into failure, but the command's own error
        // code is kept.
        if (!ctx.Finish() && rc == kExitOk) rc = kExitFailed;
        // The services go with ctx on return, so the global pointer is cleared before that.
        SetServices(nullptr);
        remote::LeaveSessionBus();
        return rc;
    }
    // Names are compared whole and by case, so `Devices` ends up here as well.
    PrintError(QStringLiteral("unknown command %1").arg(name));
    Usage(commands);
    return kExitUsage;
}
