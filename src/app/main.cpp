// rv57: the RV57 keyboard utility.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/shell.h"
#include "device/hidraw.h"
#include "emulator/emulatedsetup.h"
#include "keyboard/rv57device.h"

using namespace rv57;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList parameters = app.arguments().mid(1);
    const StartOptions options = ParseStartOptions(parameters);

    // "Emulate" plugs the emulated keyboard into an in-process bus instead of looking for
    // real ones.
    std::unique_ptr<HidBackend> backend;
    std::shared_ptr<EmulatedRv57> emulated;
    if (options.emulate) {
        auto made = MakeEmulatedKeyboardBus({});  // a new keyboard: nothing to load
        if (!made) return 1;
        emulated = std::move(made->keyboard);
        backend = std::move(made->bus);
    } else {
        backend = std::make_unique<HidrawBackend>();
    }

    AppShell shell(QCoreApplication::applicationFilePath(), parameters, std::move(backend), [] {
        std::vector<std::unique_ptr<TClassDevice>> devices;
        devices.push_back(std::make_unique<TClassDeviceRV57>());
        return devices;
    });
    shell.OnFatalMessage = [](const QString& text) {
        QMessageBox::critical(nullptr, QString(), text);
    };
    // Test instrumentation: report the private messages that passed their checks.
    if (qEnvironmentVariableIsSet("RV57_TRACE_MESSAGES")) {
        shell.OnMessageAccepted = [](unsigned message) {
            std::printf("accepted %u\n", message);
            std::fflush(stdout);
        };
        shell.OnShowConfig = [] {
            std::printf("show config\n");
            std::fflush(stdout);
        };
    }
    if (!shell.Start()) return 0;
    shell.PostInit();
    if (qEnvironmentVariableIsSet("RV57_TRACE_MESSAGES")) {
        std::printf("started\n");
        std::fflush(stdout);
    }
    return app.exec();
}
