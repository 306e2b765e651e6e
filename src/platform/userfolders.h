#pragma once
// Where the program keeps the user's files. A program folder the user can write to (a build
// tree, a copied portable folder) keeps them in "config/" beside the programs, as it always
// has; an installed program folder (read-only to the user) keeps them in the user's XDG
// configuration folder instead.

#include <QString>

namespace rv57 {

// The folder of the executable at `executablePath`, symbolic links resolved (so a link on the
// path leads to the real program folder), ending with "/".
QString ProgramFolderOf(const QString& executablePath);

// The choice itself, from the facts it depends on: "config/" in `programFolder` when that is
// writable, else `xdgConfigHome` + "/rv57/", with `home` + "/.config" for an empty or relative
// `xdgConfigHome` (the XDG rule). Ends with "/".
QString ChooseConfigFolder(const QString& programFolder, bool programFolderWritable,
                           const QString& xdgConfigHome, const QString& home);

// ChooseConfigFolder for this process: the program folder's write access and the environment.
QString UserConfigFolder(const QString& programFolder);

// Creates `folder` (and missing parents) readable by the user only; true when it exists
// afterwards.
bool MakeConfigFolder(const QString& folder);

}  // namespace rv57
