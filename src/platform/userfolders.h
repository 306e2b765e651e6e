#pragma once
// Where the program keeps the user's files. A program folder the user can write to (a build
// tree, a copied portable folder) keeps them in "config/" beside the programs, as it always
// has; an installed program folder keeps them in the user's XDG configuration folder instead,
// for root as well (root can write the installed folder, but removing the package must not
// leave its files behind there).

#include <QString>
#include <QStringList>

namespace rv57 {

// The folder of the executable at `executablePath`, symbolic links resolved (so a link on the
// path leads to the real program folder), ending with "/".
QString ProgramFolderOf(const QString& executablePath);

// The choice itself, from the facts it depends on: "config/" in `programFolder` when that is
// writable, else `xdgConfigHome` + "/rv57/", with `home` + "/.config" for an empty or relative
// `xdgConfigHome` (the XDG rule). Ends with "/".
QString ChooseConfigFolder(const QString& programFolder, bool programFolderWritable,
                           const QString& xdgConfigHome, const QString& home);

// The file `cmake --install` puts into the program folder it makes: a folder holding it is an
// installed one, never a place for the user's files, whoever may write to it.
inline constexpr const char* kInstalledFolderMarker = "installed";

// ChooseConfigFolder for this process: the program folder counts as writable when this user may
// write to it and it is not an installed one; the XDG folder from the environment.
QString UserConfigFolder(const QString& programFolder);

// Creates `folder` (and missing parents) readable by the user only; true when it exists
// afterwards.
bool MakeConfigFolder(const QString& folder);

// The candidates that are folders, each by its real path and once, in the candidates' order
// (several names often lead to one folder through links).
QStringList ExistingFoldersOnce(const QStringList& candidates);

}  // namespace rv57
