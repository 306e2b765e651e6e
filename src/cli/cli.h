#pragma once
// rv57ctl, the command-line companion: shared context and the command table. Each command
// is a function taking the context and its own arguments and returning the exit code:
// 0 success, 1 refused or failed, 2 usage error.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/appservices.h"
#include "common/result.h"
#include "device/hid.h"
#include "emulator/emulatedsetup.h"
#include "emulator/statefile.h"
#include "platform/instance.h"

namespace rv57 {

class HidrawBackend;

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Faults the emulated keyboard's bus injects in one run (--emulator-fault), each at the host's
// N-th transfer as the bus counts them: commands, feature reads and writes, firmware frames.
// 0: none.
struct EmulatorFaults {
    int unplugAt = 0;     // the keyboard leaves the bus during that transfer
    int failAt = 0;       // that transfer fails; the keyboard stays
    int lateReplyAt = 0;  // the reply to that command comes after the reply time-out
};
// Takes one fault ("unplug-at=N", "fail-at=N", "late-reply=N"); an error says what is wrong.
Result<void> AddEmulatorFault(EmulatorFaults& faults, const QString& fault);

class TClassDevice;
class TClassDeviceRV57;

struct CliContext {
    bool emulate = false;
    bool json = false;           // --json: commands that print write one JSON document
    int device = 0;              // --device N: the N-th RV57 keyboard (0: the first)
    QString emulatorState;       // with --emulate: load from here when it exists, save back at exit
    QString emulatorDescriptor;  // with --emulate: the report descriptor the keyboard presents
    QString configDir;           // ends with "/"
    QString programFolder;       // rv57ctl's own, ends with "/": the access rule shown names it
    EmulatorFaults faults;       // with --emulate

    // Makes the backend for real keyboards; hidraw under /sys and /dev when not set (tests
    // give a fake sysfs).
    std::function<std::unique_ptr<HidrawBackend>()> makeHidraw;
    std::unique_ptr<HidrawBackend> MakeHidraw() const;

    // Shell services for the keyboard model (folders; no windows).
    std::unique_ptr<PlainAppServices> services;

    // The HID controller with its backend: the emulated bus with the emulated keyboard
    // plugged in, or hidraw. Made on first use; null when it cannot be made (the reason is
    // printed). A real keyboard is refused while the program runs, and once made, the
    // program's instance lock is held until the context goes, so the program cannot start
    // and write the keyboard in between.
    TJvHidDeviceController* Controller();
    // With --emulate, the emulated keyboard (made on first use, without a controller); null
    // otherwise or when it cannot be made (the reason is printed).
    EmulatedRv57* Emulator();
    // The emulated bus while the controller exists, for its transfer log.
    EmulatedBus* Bus() { return bus_; }
    bool HoldsInstanceLock() const { return lock_ != nullptr && lock_->Held(); }
    // Takes the program's instance lock for the rest of the run, for commands that change the
    // program's files without a keyboard; false, with the reason printed, when the program
    // runs or the lock cannot be taken.
    bool HoldInstanceLock();

    // Makes Finish save the emulated keyboard even when its state did not change.
    void KeepEmulatorState() { keepState_ = true; }
    // Saves the emulated keyboard's state when it changed (or was asked to be kept); false
    // when that failed. An unchanged keyboard leaves its state file alone.
    bool Finish();

    CliContext();
    ~CliContext();

private:
    bool MakeEmulator();

    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<EmulatedBus> pendingBus_;  // until the controller takes it
    EmulatedBus* bus_ = nullptr;
    std::shared_ptr<EmulatedRv57> emulator_;
    emu::EmulatorState loadedState_;
    std::unique_ptr<TJvHidDeviceController> controller_;
    bool keepState_ = false;
    bool failed_ = false;
};

struct CliCommand {
    const char* name;
    const char* usage;  // arguments, for the usage text
    std::function<int(CliContext&, const QStringList&)> run;
};

// While one exists, the keyboard model has no configuration folder, so it cannot write a
// settings or profile file: for commands that only look.
class NoConfigScope {
public:
    NoConfigScope();
    ~NoConfigScope();
    NoConfigScope(const NoConfigScope&) = delete;
    NoConfigScope& operator=(const NoConfigScope&) = delete;

private:
    PlainAppServices none_{QString(), QString()};
    AppServices* previous_;
};

// Makes `model` claim only the keyboard --device chose (the N-th RV57 keyboard the controller
// lists); false, with the reason printed, when there is no such keyboard. The first keyboard
// needs no choosing.
bool ChooseKeyboard(CliContext& ctx, TClassDevice& model);

// Prints to stderr / stdout.
void PrintError(const QString& text);
void PrintLine(const QString& text);

// The one place where rv57ctl turns a failure into what it prints: the reason (the kind's name
// when it gives none), alone or as the %1 of `sentence`.
void PrintError(const Error& error);
void PrintError(const QString& sentence, const Error& error);

// Connects to the keyboard as the program does when it arrives (every profile loaded, read,
// merged, written back as needed) and runs `work` on the model; false, with the reason
// printed, when there is no usable keyboard.
bool WithConnectedKeyboard(CliContext& ctx, const std::function<void(TClassDeviceRV57&)>& work);

// `profile list`, `activate N`, `rename N NAME`, `link N TARGET|--none`, `export N FILE`:
// through the running program when it offers its D-Bus service, on the keyboard itself
// otherwise.
bool IsLiveProfileCommand(const QString& sub);
int CmdProfileLive(CliContext& ctx, const QString& sub, const QStringList& args);

// Lists a profile's keys that start programs or type text (as DescribeLaunchAndTextKeys
// describes them) on stdout, as `apply` and `profile import` show them before they take the
// file; false when there are none.
bool ListLaunchAndTextKeys(const QStringList& described);

// `profile import FILE N [--trust-keys]`, beside the running program or on the keyboard.
int CmdProfileImport(CliContext& ctx, const QStringList& args);
// `macro list`, `import FILE`, `export NAME FILE`: the program's macro store, through the
// program when it runs.
bool IsMacroStoreCommand(const QString& sub);
int CmdMacroStore(CliContext& ctx, const QString& sub, const QStringList& args);
// `light map N [--clear] [--key KEY=COLOUR ...]` and `light preview [--png FILE]`.
int CmdLightMap(CliContext& ctx, const QStringList& args);
int CmdLightPreview(CliContext& ctx, const QStringList& args);

// The commands, by the part of the system they serve. The dispatch in main.cpp lists each
// group once.
std::vector<CliCommand> DeviceCommands();    // devices
std::vector<CliCommand> KeyboardCommands();  // read, sync, apply, profile, macro
std::vector<CliCommand> EmulatorCommands();  // emulator poke
std::vector<CliCommand> FirmwareCommands();  // firmware check, info, flash
std::vector<CliCommand> LightCommands();     // light, key, rollover, game-mode, repeat

}  // namespace rv57
