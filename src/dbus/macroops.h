#pragma once
// The macro store as scripts reach it: its macros listed with the keys that play them, a
// ".macro" file imported and a macro exported, through the macro manager's own file code. Only
// files change ("macro.kov" and the exported file); the keyboard holds no macro store.

#include <QString>
#include <vector>

#include "common/result.h"

namespace rv57::remote {

struct MacroUse {
    int profile = 0;  // 0 to 4
    int key = 0;      // 0 to 2: M1 to M3
};

struct MacroEntry {
    QString name;
    int codes = 0;                 // the macro's code count, at most 125
    std::vector<MacroUse> usedBy;  // the keys of the saved profiles that play it
};

// In the configuration folder of the services in use.
Result<std::vector<MacroEntry>> ListMacros();
// Imports `file` (an absolute path) as the macro manager's Import does and saves the store;
// the name the macro was stored under (a taken name is numbered: "Name#1").
Result<QString> ImportMacro(const QString& file);
// Writes macro `name` to `file` (an absolute path) as the macro manager's Export does.
Result<void> ExportMacro(const QString& name, const QString& file);

}  // namespace rv57::remote
