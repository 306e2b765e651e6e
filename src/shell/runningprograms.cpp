/*
 * Lists the user's running programs from the numbered folders under the proc root.
 * ListRunningPrograms drops what cannot be linked, has ProgramOf turn each remaining process into
 * a label and a link, then sorts and removes repeats. MatchesFilter narrows such a list by words.
 * No state is kept between calls.
 */
#include "shell/runningprograms.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "shell/gamelink.h"
#include "shell/profileblock.h"
#include "shell/programlink.h"

namespace rv57 {

namespace {

struct Seen {
    quint64 started = 0;
    int pid = 0;
    RunningProgram program;
};

// The entry a process stands for: the name it is known by and its link, the link alone when
// the name would only repeat it; empty link when it offers nothing to link.
RunningProgram ProgramOf(const RunningProcess& process, const std::vector<SteamGame>& steamGames,
                         const std::vector<FlatpakApp>& flatpakApps) {
    const ProcessFacts& facts = process.facts;
    const auto entry = [](const QString& name, const QString& link) {
        return RunningProgram{name.isEmpty() ? link : name + QStringLiteral("  ") + link, link};
    };
    // The order of these cases decides the link: a Windows program run as a Steam game is linked
    // by its Steam id, not by its .exe file. A game missing from steamGames is still offered, with
    // the link as its label.
    if (!facts.steamAppId.isEmpty()) {
        const auto game =
            std::find_if(steamGames.begin(), steamGames.end(),
                         [&](const SteamGame& g) { return g.appId == facts.steamAppId; });
        return entry(game != steamGames.end() ? game->name : QString(),
                     SteamLink(facts.steamAppId));
    }
    if (!facts.flatpakId.isEmpty()) {
        const auto app = std::find_if(flatpakApps.begin(), flatpakApps.end(),
                                      [&](const FlatpakApp& a) { return a.id == facts.flatpakId; });
        return entry(app != flatpakApps.end() ? app->name : QString(),
                     FlatpakLink(facts.flatpakId));
    }
    // The word counts only when there is no file and it is a Windows drive path; otherwise the
    // process is left out.
    if (process.windows) {
        const WindowsProgram& w = *process.windows;
        const QString link = !w.file.isEmpty()            ? w.file
                             : IsWindowsDrivePath(w.word) ? w.word
                                                          : QString();
        if (link.isEmpty()) return {};
        // Cuts at both separators, so /games/a.exe and C:\Games\a.exe both give a.exe.
        return entry(link.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1), link);
    }
    if (!facts.program.startsWith(QLatin1Char('/'))) return {};
    const QString name = QFileInfo(facts.program).fileName();
    if (IsLauncherName(name)) return {};
    return entry(name, facts.program);
}

}  // namespace

std::vector<RunningProgram> ListRunningPrograms(const QString& procRoot,
                                                const std::vector<SteamGame>& steamGames,
                                                const std::vector<FlatpakApp>& flatpakApps) {
    const QByteArray root = QFile::encodeName(procRoot);
    DIR* dir = ::opendir(root.constData());
    if (dir == nullptr) return {};
    const uid_t me = ::getuid();
    const int self = static_cast<int>(::getpid());
    std::vector<Seen> seen;
    while (const dirent* entry = ::readdir(dir)) {
        bool isPid = false;
        const int pid = QByteArray(entry->d_name).toInt(&isPid);
        if (!isPid || pid <= 0 || pid == self) continue;
        struct stat info {};
        // A process can end between readdir and stat; stat then fails and the entry is skipped.
        if (::stat((root + '/' + entry->d_name).constData(), &info) != 0 || info.st_uid != me)
            continue;
        const QString program = ProcessProgram(procRoot, pid);
        if (program.isEmpty()) continue;
        RunningProgram offered = ProgramOf(
            IdentifyProcess(ReadProcessFacts(procRoot, pid, program)), steamGames, flatpakApps);
        // A link too long for a profile is left out, not cut, since a cut one would name something
        // else.
        if (offered.link.isEmpty() || offered.link.size() > ProfileBlock::kPathChars) continue;
        seen.push_back({ProcessStartTime(procRoot, pid), pid, std::move(offered)});
    }
    ::closedir(dir);
    // The pid settles equal start times, so the result does not depend on the order readdir gave.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.started != b.started ? a.started > b.started : a.pid > b.pid;
    });
    std::vector<RunningProgram> programs;
    std::set<QString> links;
    // The first entry with a link wins: of two processes with the same link, started at 500 and
    // 900, the one from 900 stays.
    for (Seen& s : seen)
        if (links.insert(s.program.link).second) programs.push_back(std::move(s.program));
    return programs;
}

bool MatchesFilter(const RunningProgram& program, const QString& filter) {
    // An empty or blank filter gives no words, and all_of over none is true, so every program is
    // shown.
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return program.label.contains(w, Qt::CaseInsensitive) ||
               program.link.contains(w, Qt::CaseInsensitive);
    });
}

}  // namespace rv57
