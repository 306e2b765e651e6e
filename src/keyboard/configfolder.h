#pragma once
// Where the keyboard model keeps its files: the program's configuration folder.

#include <QDir>
#include <QString>

#include "common/appservices.h"

namespace rv57 {

// The configuration folder, empty when the program has none (no application services).
inline QString KeyboardConfigFolder() {
    const AppServices* s = Services();
    return s ? s->ConfigFolder() : QString();
}

// `name` in the configuration folder, empty without one.
inline QString InKeyboardConfigFolder(const QString& name) {
    const QString folder = KeyboardConfigFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

}  // namespace rv57
