#pragma once
// The keys of a desktop entry file that the program reads, from its [Desktop Entry] group: what
// it runs (Exec, Path), what it is called (Name) and the Flatpak application it belongs to
// (X-Flatpak). The reader takes any bytes; each key's first value counts, as desktops read them.

#include <QByteArray>
#include <QString>

namespace rv57 {

// Desktop entries are small; anything larger is not one.
inline constexpr qint64 kMaxDesktopEntry = 256 * 1024;

struct DesktopEntryKeys {
    bool hasGroup = false;  // the file has a [Desktop Entry] group
    bool hasExec = false;
    bool hidden = false;  // Hidden=true: the entry counts as deleted
    QString type, name, exec, path, flatpakId;
};

// Reads the group of `content` (nothing past kMaxDesktopEntry bytes is looked at). String values
// have their escapes (\s, \n, \t, \r, \\) undone, except Exec, whose quoting is its own.
DesktopEntryKeys ReadDesktopEntryKeys(const QByteArray& content);

}  // namespace rv57
