#pragma once
// The Steam games installed for this user: the Steam folders (native and Flatpak Steam), the
// libraries each lists in steamapps/libraryfolders.vdf, and the appmanifest_APPID.acf of each
// game in a library's steamapps folder. Steam's text files are nested "key" "value" pairs and
// "key" { ... } groups; the reader takes any bytes and refuses what is not well formed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/result.h"

namespace rv57 {

// One node of a Steam text file: a value, or a group of nodes in file order.
struct VdfNode {
    QString key;
    QString value;
    std::vector<VdfNode> children;
    bool group = false;
    // The first child with `key` (letter case ignored, as Steam reads its files); null if none.
    const VdfNode* Child(const QString& key) const;
};

// The top-level nodes of a file. Refused with a reason for an unclosed quote or group, a key
// without a value, nesting deeper than 32 groups, or a file over 4 MiB.
Result<std::vector<VdfNode>> ParseVdf(const QByteArray& bytes);

struct SteamGame {
    QString appId;
    QString name;    // the id when the manifest names none
    QString folder;  // the game's install folder (steamapps/common/INSTALLDIR)
};

// The game an appmanifest file describes (its "AppState" group's appid, name and installdir);
// refused with a reason when the file is not one or its appid is not a valid id.
Result<SteamGame> GameOfAppManifest(const QByteArray& bytes, const QString& steamapps);

// The library folders libraryfolders.vdf names (its numbered entries' "path", or their value in
// the old layout); refused with a reason when the file is not one.
Result<QStringList> LibraryFoldersOf(const QByteArray& bytes);

// The Steam folders of a user's home: native Steam (~/.steam/steam, ~/.local/share/Steam) and
// Flatpak Steam (~/.var/app/com.valvesoftware.Steam/...), those that exist, each once.
QStringList SteamFolders(const QString& home);

// The games installed in the libraries of the Steam folders of `home`, each once, by name;
// Steam's own tools (runtimes, Proton, redistributables) are left out. Files that cannot be
// read or parsed are skipped.
std::vector<SteamGame> InstalledSteamGames(const QString& home);

}  // namespace rv57
