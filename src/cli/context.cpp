#include <QFileInfo>
#include <cstdio>

#include "cli/cli.h"
#include "device/emulatedbus.h"
#include "device/hidraw.h"
#include "emulator/emulatedrv57.h"

namespace rv57 {

NoConfigScope::NoConfigScope() : previous_(Services()) {
    SetServices(&none_);
}
NoConfigScope::~NoConfigScope() {
    SetServices(previous_);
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
    pendingBus_ = std::move(made.Value().bus);
    emulator_ = std::move(made.Value().keyboard);
    loadedState_ = emulator_->State();
    return true;
}

EmulatedRv57* CliContext::Emulator() {
    if (!emulate || !MakeEmulator()) return nullptr;
    return emulator_.get();
}

TJvHidDeviceController* CliContext::Controller() {
    if (controller_ || failed_) return controller_.get();
    if (emulate) {
        if (!MakeEmulator()) return nullptr;
        bus_ = pendingBus_.get();
        controller_ = std::make_unique<TJvHidDeviceController>(std::move(pendingBus_));
    } else {
        // The program owns the keyboard while it runs; two writers would corrupt its memory.
        // Without a runtime folder there is no lock to take, as for the program itself.
        const QString lockPath = InstanceLockPath();
        if (!lockPath.isEmpty()) {
            lock_ = std::make_unique<InstanceLock>(lockPath);
            if (lock_->Acquire() == InstanceLock::Result::AlreadyHeld) {
                PrintError(QStringLiteral(
                    "the RV57 program is running and owns the keyboard; exit it first"));
                lock_.reset();
                failed_ = true;
                return nullptr;
            }
        }
        controller_ = std::make_unique<TJvHidDeviceController>(MakeHidraw());
    }
    controller_->DeviceChange();
    return controller_.get();
}

bool CliContext::Finish() {
    if (!emulator_ || emulatorState.isEmpty()) return true;
    if (!keepState_ && emulator_->State() == loadedState_) return true;
    if (!emulator_->SaveState(emulatorState)) {
        PrintError(QStringLiteral("cannot save the emulated keyboard to %1").arg(emulatorState));
        return false;
    }
    return true;
}

}  // namespace rv57
