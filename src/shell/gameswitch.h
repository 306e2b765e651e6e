#pragma once
// Profile switching by program: when a program linked to a profile starts, the keyboard gets
// that profile; it stays when the program ends, and the game's next start switches again.
// Programs are found by watching the processes
// that start (every session), and by the top-level windows of an X11 session; a process
// switches once for each program it runs, whichever source sees it first, and what matching
// needs of it beyond its program (command line, environment, sandbox) is read once then. A game
// of many processes (Steam's launcher, Wine's helpers) switches once. The switch goes through
// the shell's private message, as every other request from the background does.

#include <QString>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/processwatch.h"
#include "shell/gamelink.h"
#include "x11/x11windows.h"

namespace rv57 {

class AppShell;
class TClassDevice;

class GameSwitcher {
public:
    explicit GameSwitcher(AppShell& shell, QString procRoot = QStringLiteral("/proc"));

    // `remember` stores `on` as the wish; the switching runs while on is asked and wished.
    void SetShellHook(bool on, bool remember);
    bool Active() const { return active_; }
    bool Wanted() const { return wanted_; }
    // Pauses the switching (true) or lets it run again as wished (false); answers whether it
    // was running.
    bool Pause(bool pause);
    // A profile link changed: the sources run while the switching is on and some profile of a
    // device is linked to a program, and not otherwise.
    void LinksChanged() { Apply(); }

    // A program appeared (code 1: started, or its window was created) or went (2).
    void ProgramEvent(int code, int pid, const QString& program);
    // A process started whose facts are known (pid 0: its end cannot be followed).
    void ProcessStarted(int pid, const RunningProcess& process);
    // A process that switched the keyboard ended.
    void ProcessEnded(int pid);
    ProcessWatcher& Watcher() { return watcher_; }
    X11WindowWatcher& Windows() { return windows_; }
    // Which sources report programs while the switching runs: processes that start (/proc)
    // and top-level X11 windows (only on an X11 session).
    void SetSources(bool processes, bool windows);

    static constexpr int kProgramStarted = 1;
    static constexpr int kProgramEnded = 2;

private:
    void Apply();
    bool AnyLinked() const;
    bool AwaitsEnd() const;  // a game that switched still runs

    AppShell& shell_;
    QString procRoot_;
    ProcessWatcher watcher_;
    X11WindowWatcher windows_;
    bool useProcesses_ = true;
    bool useWindows_ = false;
    bool wanted_ = false;  // the wish that the busy state keeps
    bool active_ = false;
    std::unordered_map<int, QString> handled_;  // the program each process was handled with
    // A profile a game switched to and the game's processes that run (its end lets it switch
    // again at its next start).
    struct Switch {
        int device = 0;
        int profile = 0;
        std::unordered_set<int> pids;
    };
    std::vector<Switch> switches_;
};

// Whether `process` is the game linked to `profile` of the device. A program's path matches
// its program as links always did: the link itself (letter case ignored) or the file a linked
// symbolic link leads to; Windows, Steam and Flatpak links as gamelink.h says.
bool IsLinkedProgram(const TClassDevice& device, int profile, const RunningProcess& process);
bool IsLinkedProgram(const TClassDevice& device, int profile, const QString& program);

}  // namespace rv57
