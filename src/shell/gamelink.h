#pragma once
// What a game profile's link names and whether a running process is that game. A link is one
// text of at most 520 characters:
//   a program's path ("/opt/game/bin/game"): the process runs that file (/proc/PID/exe);
//   a Windows program (a name ending ".exe": a file on disk, or a Windows path "C:\Games\x.exe"):
//     the process runs under Wine and its Windows program resolves to the same file;
//   "steam:APPID": the process belongs to that Steam game (its environment, or Steam's reaper);
//   "flatpak:ID": the process runs in that Flatpak application's sandbox.
// Any other text is kept as it is and compared as a program's path, as links always were.

#include <QString>
#include <optional>

#include "platform/processinfo.h"

namespace rv57 {

enum class LinkKind { None, Program, Windows, Steam, Flatpak };

struct GameLink {
    LinkKind kind = LinkKind::None;
    QString value;  // the path, the Steam application id or the Flatpak application id
};

inline constexpr char kSteamLinkPrefix[] = "steam:";
inline constexpr char kFlatpakLinkPrefix[] = "flatpak:";

GameLink ParseGameLink(const QString& text);
QString SteamLink(const QString& appId);
QString FlatpakLink(const QString& appId);

// Whether `text` is a Windows path with a drive letter ("C:\x", "z:/x").
bool IsWindowsDrivePath(const QString& text);

// The Windows program of a process under Wine: the word of its command line that names it, and
// the file that word resolves to (empty when it cannot be resolved here).
struct WindowsProgram {
    QString word;
    QString file;
};

// A process seen once, with what matching needs worked out once.
struct RunningProcess {
    ProcessFacts facts;
    std::optional<WindowsProgram> windows;  // only for processes under Wine
};
RunningProcess IdentifyProcess(ProcessFacts facts);

// The file a Windows path names for a process: the drive through the prefix's dosdevices/
// links (the prefix of STEAM_COMPAT_DATA_PATH's pfx, else WINEPREFIX, else ~/.wine), Z: as
// the root; a path without a drive is taken in the process's working folder. Empty when the
// file cannot be found.
QString ResolveWindowsPath(const QString& path, const ProcessFacts& facts);

// Whether the process is the game `link` names. A program's path is left to the caller (it
// compares with the device's rule); this answers for Windows, Steam and Flatpak links.
bool LinkMatchesProcess(const GameLink& link, const RunningProcess& process);

}  // namespace rv57
