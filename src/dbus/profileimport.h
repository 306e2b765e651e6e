#pragma once
// A profile file imported into one of the five profiles as the window's Import takes it: the
// same checks and reasons, the same rule for keys that start programs or type text, the macros
// its keys carry joining the macro store. The profile's file changes, and the keyboard too when
// the profile is the active one (applied as SAVE does).

#include <QString>

#include "common/result.h"

namespace rv57 {

class TClassDeviceRV57;

namespace remote {

class OperationHost;

// `file` is an absolute path outside the configuration folder. A profile with launch or text
// keys is refused, the keys named, unless `trustKeys` confirms them.
Result<void> ImportProfile(TClassDeviceRV57& model, int index, const QString& file, bool trustKeys,
                           OperationHost* host);

}  // namespace remote
}  // namespace rv57
