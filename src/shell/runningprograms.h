#pragma once
// The programs the user runs now, as the profile manager offers them to link: native programs
// by their path, Windows programs under Wine by their .exe, Steam games by their name and
// Flatpak applications by their id; each once, the newest first.

#include <QString>
#include <vector>

#include "platform/steamlibrary.h"
#include "shell/flatpakapps.h"

namespace rv57 {

struct RunningProgram {
    QString label;  // what the list shows
    QString link;   // what picking it links
};

// The processes of `procRoot` that belong to this user (other than this program and the
// launchers a link refuses), newest first; `steamGames` names the Steam games and
// `flatpakApps` the Flatpak applications.
std::vector<RunningProgram> ListRunningPrograms(const QString& procRoot,
                                                const std::vector<SteamGame>& steamGames,
                                                const std::vector<FlatpakApp>& flatpakApps = {});

// Whether a program is shown under `filter`: every word of it (letter case ignored) is in its
// label or its link.
bool MatchesFilter(const RunningProgram& program, const QString& filter);

}  // namespace rv57
