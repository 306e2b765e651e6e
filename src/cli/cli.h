#pragma once
// rv57ctl, the command-line companion: shared context and the command table. Each command
// is a function taking the context and its own arguments and returning the exit code:
// 0 success, 1 refused or failed, 2 usage error.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/appservices.h"
#include "device/hid.h"

namespace rv57 {

class EmulatedBus;
class EmulatedRv57;

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct CliContext {
    bool emulate = false;
    QString emulatorState;  // with --emulate: load from here when it exists, save back at exit
    QString configDir;      // ends with "/"

    // Shell services for the keyboard model (folders; no windows).
    std::unique_ptr<PlainAppServices> services;

    // The HID controller with its backend: the emulated bus with the emulated keyboard
    // plugged in, or hidraw. Made on first use; null when it cannot be made (the reason is
    // printed). A real keyboard is refused while the program runs.
    TJvHidDeviceController* Controller();
    EmulatedRv57* Emulator() { return emulator_.get(); }

    // Saves the emulated keyboard's state when asked to; false when that failed.
    bool Finish();

    ~CliContext();

private:
    std::unique_ptr<TJvHidDeviceController> controller_;
    std::shared_ptr<EmulatedRv57> emulator_;
    bool failed_ = false;
};

struct CliCommand {
    const char* name;
    const char* usage;  // arguments, for the usage text
    std::function<int(CliContext&, const QStringList&)> run;
};

// Prints to stderr / stdout.
void PrintError(const QString& text);
void PrintLine(const QString& text);

int CmdDevices(CliContext& ctx, const QStringList& args);

// Commands contributed by the keyboard model (read, apply, profile, macro).
std::vector<CliCommand> KeyboardCommands();
// Firmware files and updates (check, info, flash).
std::vector<CliCommand> FirmwareCommands();

}  // namespace rv57
