#include "shell/gameswitch.h"

#include <QFileInfo>

#include "shell/shell.h"

namespace rv57 {

namespace {

// Process ids remembered before the oldest are dropped (ids are reused after a while).
constexpr std::size_t kRememberedProcesses = 4096;

}  // namespace

bool IsLinkedProgram(const TClassDevice& device, int profile, const QString& program) {
    if (program.size() < 2) return false;
    if (device.MatchLinkedProfile(profile, program) >= 0) return true;
    const QString link = device.ProfileLink(profile);
    if (link.isEmpty()) return false;
    // /proc names the file a program really is; the link may name it through a symbolic link.
    const QString real = QFileInfo(link).canonicalFilePath();
    return !real.isEmpty() && real == program;
}

GameSwitcher::GameSwitcher(AppShell& shell, QString procRoot)
    : shell_(shell), watcher_(procRoot), windows_(procRoot) {
    watcher_.SetHandler(
        [this](int pid, const QString& program) { ProgramEvent(kProgramStarted, pid, program); });
    windows_.SetHandler([this](int code, int pid, const QString& program) {
        // A window's program is known only while it lives: a window that went tells nothing.
        if (!program.isEmpty()) ProgramEvent(code, pid, program);
    });
}

void GameSwitcher::SetSources(bool processes, bool windows) {
    useProcesses_ = processes;
    useWindows_ = windows;
    // A source switched off forgets what it saw, as when the switching stops.
    if (!processes && watcher_.Running()) {
        watcher_.Stop();
        watcher_.Reset();
    }
    if (!windows) windows_.Stop();
    Apply();
}

void GameSwitcher::SetShellHook(bool on, bool remember) {
    if (remember) wanted_ = on;
    active_ = on && wanted_;
    Apply();
}

bool GameSwitcher::Pause(bool pause) {
    const bool was = active_;
    active_ = !pause && wanted_;
    Apply();
    return was;
}

bool GameSwitcher::AnyLinked() const {
    const AppState& st = shell_.State();
    for (int i = 0; i < st.deviceCount; ++i)
        if (const TClassDevice* d = st.GetDevice(i); d && d->AnyProfileLinked()) return true;
    return false;
}

void GameSwitcher::Apply() {
    // Without a link there is nothing to switch to: /proc is not scanned.
    const bool scan = active_ && useProcesses_ && AnyLinked();
    if (scan && !watcher_.Running()) {
        watcher_.Start();
    } else if (!scan && watcher_.Running()) {
        watcher_.Stop();
        // Programs that start while switching is off are not switched to later.
        watcher_.Reset();
    }
    if (active_ && useWindows_ && !windows_.Running())
        windows_.Start();
    else if (!active_)
        windows_.Stop();
}

void GameSwitcher::ProgramEvent(int code, int pid, const QString& program) {
    if (!active_ || shell_.Ending()) return;
    if (code != kProgramStarted && code != kProgramEnded) return;
    if (pid > 0 && code == kProgramStarted) {
        // A process that execs another program (a launcher, a wrapper script) is a new start.
        const auto it = handled_.find(pid);
        if (it != handled_.end() && it->second == program) return;
        if (it == handled_.end() && handled_.size() >= kRememberedProcesses) handled_.clear();
        handled_[pid] = program;
    }
    if (code != kProgramStarted) return;
    const AppState& st = shell_.State();
    for (int i = 0; i < st.deviceCount; ++i) {
        const TClassDevice* d = st.GetDevice(i);
        if (d == nullptr) continue;
        for (int p = 0; p < kProfileCount; ++p)
            if (IsLinkedProgram(*d, p, program))
                shell_.PostPrivateMessage(UM_SELECT_PROFILE,
                                          static_cast<std::uintptr_t>(p + 256 * i),
                                          shell_.ApplicationHandle());
    }
}

}  // namespace rv57
