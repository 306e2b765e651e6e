#include <QFileInfo>
#include <cstdio>

#include "app/shell.h"
#include "cli/cli.h"
#include "device/emulatedbus.h"
#include "device/hidraw.h"
#include "emulator/emulatedrv57.h"
#include "platform/instance.h"

namespace rv57 {

void PrintError(const QString& text) {
    std::fputs((QStringLiteral("rv57ctl: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void PrintLine(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

CliContext::~CliContext() = default;

TJvHidDeviceController* CliContext::Controller() {
    if (controller_ || failed_) return controller_.get();
    if (emulate) {
        auto bus = std::make_unique<EmulatedBus>();
        emulator_ = std::make_shared<EmulatedRv57>();
        if (!emulatorState.isEmpty() && QFileInfo::exists(emulatorState)) {
            QString why;
            if (!emulator_->LoadState(emulatorState, &why)) {
                PrintError(QStringLiteral("cannot load the emulated keyboard from %1: %2").arg(emulatorState, why));
                failed_ = true;
                emulator_.reset();
                return nullptr;
            }
        }
        bus->Plug(emulator_);
        controller_ = std::make_unique<TJvHidDeviceController>(std::move(bus));
    } else {
        // The program owns the keyboard while it runs; two writers would corrupt its memory.
        const QString lockPath = AppShell::LockPath();
        if (!lockPath.isEmpty()) {
            InstanceLock lock(lockPath);
            if (lock.Acquire() == InstanceLock::Result::AlreadyHeld) {
                PrintError(QStringLiteral("the RV57 program is running and owns the keyboard; exit it first"));
                failed_ = true;
                return nullptr;
            }
        }
        controller_ = std::make_unique<TJvHidDeviceController>(std::make_unique<HidrawBackend>());
    }
    controller_->DeviceChange();
    return controller_.get();
}

bool CliContext::Finish() {
    bool ok = true;
    if (emulator_ && !emulatorState.isEmpty()) {
        if (!emulator_->SaveState(emulatorState)) {
            PrintError(QStringLiteral("cannot save the emulated keyboard to %1").arg(emulatorState));
            ok = false;
        }
    }
    return ok;
}

}  // namespace rv57
