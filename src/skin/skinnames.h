#pragma once
// A skin file and the names of the controls a window addresses in it. Each window declares its
// names once beside its code; the lists let a test check them against the skins the build writes.

#include <span>

namespace rv57 {

struct SkinNameList {
    const char* file;  // relative to the skins folder, as the window opens it
    std::span<const char* const> names;
};

}  // namespace rv57
