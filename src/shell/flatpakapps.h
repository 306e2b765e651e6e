#pragma once
// The Flatpak applications installed for this user, as the profile manager offers them to link:
// read from the desktop entries each installation exports (user and system installations, and
// the export folders $XDG_DATA_DIRS names), so nothing is started and nothing is spent where
// Flatpak is absent. The entry's file name is the application id unless its X-Flatpak key says.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/result.h"

namespace rv57 {

struct FlatpakApp {
    QString id;    // a valid Flatpak application id
    QString name;  // the entry's Name, at most kMaxFlatpakAppName characters
};

inline constexpr qsizetype kMaxFlatpakAppName = 128;
// An export folder holding more entries than this is read no further.
inline constexpr int kMaxFlatpakEntries = 4096;

// The application an exported desktop entry `fileName` (its name, ".desktop" at the end) with
// `content` stands for. Refused with a reason when the content is too large, has no
// [Desktop Entry] group or no Name, is hidden or not an application, or when the id is not a
// valid Flatpak application id.
Result<FlatpakApp> FlatpakAppOfDesktopEntry(const QByteArray& content, const QString& fileName);

// The folders of exported desktop entries: the user installation's (`userDir`, empty:
// `home`/.local/share/flatpak), the system installation's (`systemDir`, empty:
// /var/lib/flatpak), then each entry of `xdgDataDirs` (colon-separated) that ends in
// flatpak/exports/share; those that exist, each once, in that order.
QStringList FlatpakExportFolders(const QString& home, const QString& userDir,
                                 const QString& systemDir, const QString& xdgDataDirs);
// The same for this session: the home folder, FLATPAK_USER_DIR, FLATPAK_SYSTEM_DIR and
// XDG_DATA_DIRS, which Flatpak itself reads.
QStringList SessionFlatpakExportFolders();

// The applications of the entries in `folders`, each id once (the first folder's entry wins),
// sorted by name. Entries that cannot be read or are refused above are skipped.
std::vector<FlatpakApp> InstalledFlatpakApps(const QStringList& folders);

}  // namespace rv57
