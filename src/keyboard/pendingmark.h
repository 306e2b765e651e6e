#pragma once
// The mark that the keyboard has not yet taken the active profile: set (a small file in the
// configuration folder, written atomically) before the first transfer of a profile write and
// cleared after its last one succeeded. While it is set, the profile file is the truth, and a
// connection writes the profile back whole instead of taking the keyboard's blocks into it:
// an unplug, a failed transfer or a crash in between cannot undo the profile.

#include <QString>

#include "common/result.h"

namespace rv57 {

class PendingWriteMark {
public:
    static constexpr const char* kFileName = "RV57.unsynced";

    bool IsSet() const;
    // Writes the mark (nothing without a configuration folder).
    Result<void> Set() const;
    void Clear() const;

private:
    QString Path() const;
};

}  // namespace rv57
