#pragma once
// The emulated bus with an emulated RV57 plugged in, set up the one way the program's
// "Emulate" option and rv57ctl's --emulate both use.

#include <QString>
#include <memory>
#include <optional>

#include "device/emulatedbus.h"
#include "emulator/emulatedrv57.h"

namespace rv57 {

struct EmulatedKeyboardOptions {
    // The keyboard's saved state: loaded when the file exists (a new keyboard otherwise).
    QString stateFile;
    // Raw report descriptor the keyboard presents instead of its own (empty: its own).
    QString descriptorFile;
};

struct EmulatedKeyboardBus {
    std::unique_ptr<EmulatedBus> bus;
    std::shared_ptr<EmulatedRv57> keyboard;
};

// The longest report descriptor accepted from a file: the kernel's own limit for a HID
// device's report descriptor.
inline constexpr qint64 kMaxDescriptorFileSize = 4096;

// Fails, saying why, when the state file or the descriptor file cannot be used; a keyboard
// never starts from half of what was asked for.
Result<EmulatedKeyboardBus> MakeEmulatedKeyboardBus(const EmulatedKeyboardOptions& options);

}  // namespace rv57
