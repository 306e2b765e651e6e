#pragma once
// The program a game profile is linked to. On Linux a link is the absolute path of the game's
// executable file, the file the running process' /proc/PID/exe names; a desktop entry chosen
// instead stands for the program its Exec line starts.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/result.h"

namespace rv57 {

// The command a desktop entry's Exec line (of the [Desktop Entry] group) runs: the program (a
// bare name looked up on PATH), its arguments with quotes and escapes undone and field codes
// (%f, %U, ...) dropped, and the folder of its Path key. Fails with a reason when there is none.
struct DesktopCommand {
    QString program;  // never empty
    QStringList arguments;
    QString folder;
};
Result<DesktopCommand> CommandOfDesktopEntry(const QByteArray& content);
// The same for the desktop entry file at `path`.
Result<DesktopCommand> CommandOfDesktopEntryFile(const QString& path);
// Whether a program of this file name starts other programs (shells, env, flatpak, snap): its
// process is seldom the game, so it is not linked.
bool IsLauncherName(const QString& fileName);

// Whether `path` names a desktop entry (by its name).
bool IsDesktopEntryPath(const QString& path);

// The program of a desktop entry's Exec line (of the [Desktop Entry] group): its first word,
// quotes and escapes undone; a bare name is looked up on PATH. Fails with a reason when the
// entry has no usable Exec line.
Result<QString> ProgramOfDesktopEntry(const QByteArray& content);

// The game a desktop entry starts through a launcher that names it: "flatpak run ID" links the
// Flatpak application, "steam steam://rungameid/APPID" the Steam game. Nothing otherwise.
std::optional<QString> GameOfDesktopEntry(const QByteArray& content);

// The link a chosen file or typed text stands for (gamelink.h): the absolute path of an
// executable file, or of a Windows program's ".exe" file; a ".desktop" entry's program or the
// game its launcher names; a typed Windows path, "steam:APPID" or "flatpak:ID" as it is.
// Refused with a reason when the file does not exist or cannot be run, or when the link would
// not fit a profile whole.
Result<QString> ResolveProgramLink(const QString& path);

}  // namespace rv57
