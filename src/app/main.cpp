// rv57: the RV57 keyboard utility.

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "app/accessprompt.h"
#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "app/remotehost.h"
#include "app/screenshots.h"
#include "dbus/client.h"
#include "device/hidraw.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"
#include "platform/memory.h"
#include "platform/session.h"
#include "platform/userfolders.h"
#include "shell/shell.h"
#include "skin/errortext.h"
#include "skin/messageskinnames.h"
#include "skin/skinmessage.h"

using namespace rv57;

int main(int argc, char** argv) {
    // Without a platform Qt can start (no display, a missing plugin) Qt would abort with a
    // list of its platform plugins: say in one line what is missing instead.
    PreferX11Platform();
    if (!HasPlatformArgument(argc, argv)) {
        const QString missing =
            MissingPlatformHere(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
        if (!missing.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(missing));
            return 1;
        }
    }
    ReturnLargeBlocksWhenFreed();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    SetDesktopIdentity(ProgramFolderOf(QCoreApplication::applicationFilePath()));
    const QStringList parameters = app.arguments().mid(1);
    const StartOptions options = ParseStartOptions(parameters);

    // "Emulate" plugs the emulated keyboard into an in-process bus instead of looking for
    // real ones.
    const QString emulatorState = qEnvironmentVariable("RV57_EMULATOR_STATE");
    std::unique_ptr<HidBackend> backend;
    HidrawBackend* hidraw = nullptr;  // owned by the shell's controller
    std::shared_ptr<EmulatedRv57> emulated;
    if (options.emulate) {
        // The emulated keyboard keeps its state across runs when given a state file.
        Result<EmulatedKeyboardBus> made = MakeEmulatedKeyboardBus({emulatorState, {}});
        if (made.IsError()) {
            std::fprintf(stderr, "rv57: cannot set up the emulated keyboard: %s\n",
                         qPrintable(ErrorText(made.Err())));
            return 1;
        }
        emulated = std::move(made.Value().keyboard);
        backend = std::move(made.Value().bus);
    } else {
        auto real = std::make_unique<HidrawBackend>();
        hidraw = real.get();
        backend = std::move(real);
    }

    AppShell shell(QCoreApplication::applicationFilePath(), parameters, std::move(backend), [] {
        std::vector<std::unique_ptr<TClassDevice>> devices;
        devices.push_back(std::make_unique<TClassDeviceRV57>());
        return devices;
    });
    QObject::connect(&shell, &AppShell::FatalMessage, &shell, ShowPlainMessage);
    // Test instrumentation: report the private messages that passed their checks.
    if (qEnvironmentVariableIsSet("RV57_TRACE_MESSAGES")) {
        QObject::connect(&shell, &AppShell::MessageAccepted, &shell, [](unsigned message) {
            std::printf("accepted %u\n", message);
            std::fflush(stdout);
        });
        QObject::connect(&shell, &AppShell::ShowConfigRequested, &shell, [] {
            std::printf("show config\n");
            std::fflush(stdout);
        });
    }
    // A keyboard this user may not open: say why and offer the access rule (outlives the form,
    // whose scans ask it).
    std::unique_ptr<AccessPrompt> access;
    if (hidraw) {
        AccessPrompt::Hooks hooks = SystemAccessHooks(shell, *hidraw);
        hooks.ask = [](const QString& message, const QString& detail) {
            return ShowSkinMessage(QString::fromLatin1(messageskin::kMessageFile), message,
                                   QString(), detail) == 1;
        };
        hooks.notify = [](const QString& message) {
            // Also where the commands for root can be copied from.
            std::fprintf(stderr, "rv57: %s\n", qPrintable(message));
            std::fflush(stderr);
            ShowSkinMessage(QString::fromLatin1(messageskin::kMessageHintFile), message, QString(),
                            QString());
        };
        access = std::make_unique<AccessPrompt>(std::move(hooks));
    }
    TForm1 form(shell);
    if (!form.Constructed()) return form.InitFailed() ? 1 : 0;
    if (access) AttachAccessPrompt(shell, *access);
    form.PostInit();
    // Scripts and rv57ctl reach the running program over the session bus.
    std::unique_ptr<RemoteControl> remoteControl;
    if (remote::SessionBusAvailable()) {
        auto started = StartRemoteService(form, QDBusConnection::sessionBus());
        if (started.IsOk())
            remoteControl = std::move(started.Value());
        else
            std::fprintf(stderr, "rv57: no D-Bus service: %s\n", started.Err().Reason().c_str());
    }
    if (qEnvironmentVariableIsSet("RV57_TRACE_MESSAGES")) {
        std::printf("started\n");
        std::fflush(stdout);
    }
    // Pictures of the window on each page instead of a session (scripts/run without a display).
    const QString pictures = qEnvironmentVariable("RV57_SCREENSHOTS");
    const int result =
        pictures.isEmpty() ? app.exec() : (SaveWindowPictures(form, pictures) ? 0 : 1);
    if (emulated && !emulatorState.isEmpty() && !emulated->SaveState(emulatorState))
        std::fprintf(stderr, "rv57: cannot save the emulated keyboard to %s\n",
                     qPrintable(emulatorState));
    return result;
}
