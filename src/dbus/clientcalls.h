#pragma once
// rv57ctl's calls to the running program for profile import, the user light maps, the LED
// frame and the macro store: the same operations as run on the keyboard itself, with their
// answers in the same form.

#include <QString>
#include <vector>

#include "common/result.h"
#include "dbus/lightops.h"
#include "dbus/macroops.h"

namespace rv57::remote {

// On the program's first keyboard.
Result<void> CallImportProfile(int index, const QString& file, bool trustKeys);
Result<void> CallSetLightMap(int map, bool clear, const std::vector<MapCell>& cells);
Result<LightFrame> CallLightPreview();
// On the program's macro store.
Result<std::vector<MacroEntry>> CallListMacros();
Result<QString> CallImportMacro(const QString& file);
Result<void> CallExportMacro(const QString& name, const QString& file);

}  // namespace rv57::remote
