#pragma once
// The steps every keyboard operation is made of, shared by the files that hold them: whether
// the keyboard can take a change, showing a profile as the window shows it, and applying the
// shown profile as SAVE does with a read-back.

#include "common/result.h"
#include "dbus/keyboardops.h"

namespace rv57::remote {

// The keyboard is there and runs supported firmware.
Result<void> Usable(const TClassDeviceRV57& model);
// Shows profile `index` without a live update (the apply that follows writes it whole).
void Show(TClassDeviceRV57& model, int index, OperationHost* host);
// SAVE for one keyboard, then a read-back: the keyboard holds the shown profile or the caller
// is told it does not.
Result<void> ApplyShown(TClassDeviceRV57& model, OperationHost* host);

}  // namespace rv57::remote
