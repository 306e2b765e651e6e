#pragma once
// The steps every keyboard operation is made of, shared by the files that hold them: whether
// the keyboard can take a change, showing a profile without pushing it live, and applying the
// shown profile as SAVE does, read back to check that the keyboard holds it.

#include "common/result.h"

namespace rv57 {

class TClassDeviceRV57;

namespace remote {

class OperationHost;

Result<void> KeyboardUsable(const TClassDeviceRV57& model);
void ShowForApply(TClassDeviceRV57& model, int index, OperationHost* host);
Result<void> ApplyShownProfile(TClassDeviceRV57& model, OperationHost* host);

}  // namespace remote
}  // namespace rv57
