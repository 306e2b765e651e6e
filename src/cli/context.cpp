/*
 * Opens the keyboards a command works on, real ones under the program's instance lock or an
 * emulated one read from files, and hands them out through one controller made on first use.
 * Emulator() and Controller() share a single emulated keyboard, whichever is called first. When
 * making either fails, failed_ remembers it, so later calls give null without trying again or
 * printing the reason twice. Finish() comes after the command and writes the emulated keyboard's
 * changed state back to its file.
 */
#include <QFileInfo>
#include <cstdio>

#include "cli/cli.h"
#include "dbus/client.h"
#include "device/classdevice.h"
#include "device/emulatedbus.h"
#include "device/hidraw.h"
#include "emulator/emulatedrv57.h"

namespace rv57 {

// The services pointer is global, so the one in force is kept and put back at the end of the
// scope; nested scopes must therefore end in reverse order.
NoConfigScope::NoConfigScope() : previous_(Services()) {
    SetServices(&none_);
}
NoConfigScope::~NoConfigScope() {
    SetServices(previous_);
}

Result<void> AddEmulatorFault(EmulatorFaults& faults, const QString& fault) {
    // Without an equals sign eq is -1 and left(-1) gives the whole text, so a bare "fail-at" is
    // still a known kind and is refused for its missing number. "fail-at=3" gives eq 7, kind
    // "fail-at" and n 3.
    const qsizetype eq = fault.indexOf(QLatin1Char('='));
    const QString kind = fault.left(eq);
    bool ok = false;
    const int n = eq < 0 ? 0 : fault.mid(eq + 1).toInt(&ok);
    int* slot = kind == QLatin1String("unplug-at")    ? &faults.unplugAt
                : kind == QLatin1String("fail-at")    ? &faults.failAt
                : kind == QLatin1String("late-reply") ? &faults.lateReplyAt
                                                      : nullptr;
    if (slot == nullptr)
        return Error(ErrorKind::Invalid, "unknown fault \"" + fault.toStdString() +
                                             "\" (unplug-at=N, fail-at=N or late-reply=N)");
    if (!ok || n < 1)
        return Error(ErrorKind::Invalid,
                     "the fault \"" + fault.toStdString() + "\" needs a transfer number from 1");
    // Zero means the fault was not given, which is why transfer numbers start at 1.
    if (*slot != 0) return Error(ErrorKind::Invalid, kind.toStdString() + " is given twice");
    *slot = n;
    return Success();
}

// Keyboard 0 needs no choice and opens nothing here. A higher number is bound to the port of that
// keyboard, so the model claims no other.
bool ChooseKeyboard(CliContext& ctx, TClassDevice& model) {
    if (ctx.device == 0) return true;
    TJvHidDeviceController* controller = ctx.Controller();
    if (controller == nullptr) return false;
    int n = 0;
    for (const auto& dev : controller->Devices()) {
        if (!dev->IsPluggedIn() || !model.MatchesHidDevice(dev.get())) continue;
        // Only plugged-in keyboards that the model matches are counted, from 0: for device 1 the
        // first match compares 0 and raises n to 1, the second is taken.
        if (n++ == ctx.device) {
            model.ClaimOnlyPort = dev->PortIdentity();
            return true;
        }
    }
    PrintError(QString::fromStdString(remote::NoSuchKeyboard(ctx.device)));
    return false;
}

CliContext::CliContext() = default;

std::unique_ptr<HidrawBackend> CliContext::MakeHidraw() const {
    return makeHidraw ? makeHidraw() : std::make_unique<HidrawBackend>();
}

CliContext::~CliContext() {
    // Devices are returned before the bus they live on goes; the lock goes last.
    controller_.reset();
    lock_.reset();
}

bool CliContext::MakeEmulator() {
    if (emulator_ || failed_) return emulator_ != nullptr;
    Result<EmulatedKeyboardBus> made = MakeEmulatedKeyboardBus({emulatorState, emulatorDescriptor});
    if (made.IsError()) {
        PrintError(made.Err());
        failed_ = true;
        return false;
    }
    // The bus waits in pendingBus_ until Controller() takes it over; the keyboard itself stays
    // here, where Finish() can still read its state.
    pendingBus_ = std::move(made.Value().bus);
    emulator_ = std::move(made.Value().keyboard);
    // The state as loaded, which Finish() compares with to see whether anything changed.
    loadedState_ = emulator_->State();
    return true;
}

EmulatedRv57* CliContext::Emulator() {
    if (!emulate || !MakeEmulator()) return nullptr;
    return emulator_.get();
}

bool CliContext::HoldInstanceLock() {
    if (lock_) return true;
    // The program owns the keyboard while it runs; two writers would corrupt its memory.
    // Without a runtime folder of this user's alone the lock means nothing: refused, as the
    // program refuses to start.
    const Result<QString> runtime = UserRuntimeFolder();
    if (runtime.IsError()) {
        PrintError(QString::fromStdString(runtime.Err().Reason()));
        return false;
    }
    lock_ = std::make_unique<InstanceLock>(InstanceLockPath());
    const InstanceLock::Result locked = lock_->Acquire();
    if (locked != InstanceLock::Result::Acquired) {
        PrintError(
            locked == InstanceLock::Result::AlreadyHeld
                ? QStringLiteral("the RV57 program is running and owns the keyboard; exit it first "
                                 "(rv57 Destroy, or Exit in its tray menu)")
                : QStringLiteral("the program's lock %1 cannot be taken").arg(InstanceLockPath()));
        // The test at the top looks only at the pointer, so an object that failed to lock must not
        // stay behind: a later call would take it for a held lock.
        lock_.reset();
        return false;
    }
    return true;
}

TJvHidDeviceController* CliContext::Controller() {
    if (controller_ || failed_) return controller_.get();
    if (emulate) {
        if (!MakeEmulator()) return nullptr;
        // The plain pointer is taken before ownership moves to the controller below, which leaves
        // pendingBus_ empty.
        bus_ = pendingBus_.get();
        // Counted from the run's first transfer; a late reply comes a second after the
        // command's reply time-out.
        if (faults.unplugAt > 0) bus_->UnplugAtTransfer(faults.unplugAt);
        if (faults.failAt > 0) bus_->FailTransfer(faults.failAt);
        if (faults.lateReplyAt > 0)
            bus_->LateReplyAtTransfer(faults.lateReplyAt, TClassDevice::kReplyTimeoutMs + 1000);
        controller_ = std::make_unique<TJvHidDeviceController>(std::move(pendingBus_));
    } else {
        if (!HoldInstanceLock()) {
            failed_ = true;
            return nullptr;
        }
        controller_ = std::make_unique<TJvHidDeviceController>(MakeHidraw());
    }
    controller_->DeviceChange();
    return controller_.get();
}

bool CliContext::Finish() {
    if (!emulator_ || emulatorState.isEmpty()) return true;
    // An unchanged keyboard leaves its file untouched, unless keepState_ asks for the save
    // regardless.
    if (!keepState_ && emulator_->State() == loadedState_) return true;
    if (!emulator_->SaveState(emulatorState)) {
        PrintError(QStringLiteral("cannot save the emulated keyboard to %1").arg(emulatorState));
        return false;
    }
    return true;
}

}  // namespace rv57
