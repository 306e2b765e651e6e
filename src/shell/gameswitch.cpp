#include "shell/gameswitch.h"

#include <QFileInfo>
#include <algorithm>

#include "shell/shell.h"

namespace rv57 {

namespace {

// Process ids remembered before the oldest are dropped (ids are reused after a while).
constexpr std::size_t kRememberedProcesses = 4096;

}  // namespace

bool IsLinkedProgram(const TClassDevice& device, int profile, const RunningProcess& process) {
    const QString link = device.ProfileLink(profile);
    const GameLink parsed = ParseGameLink(link);
    if (parsed.kind == LinkKind::None) return false;
    if (parsed.kind == LinkKind::Steam || parsed.kind == LinkKind::Flatpak)
        return LinkMatchesProcess(parsed, process);
    const QString& program = process.facts.program;
    if (program.size() >= 2) {
        if (device.MatchLinkedProfile(profile, program) >= 0) return true;
        // /proc names the file a program really is; the link may name it through a symbolic
        // link.
        const QString real = QFileInfo(link).canonicalFilePath();
        if (!real.isEmpty() && real == program) return true;
    }
    return parsed.kind == LinkKind::Windows && LinkMatchesProcess(parsed, process);
}

bool IsLinkedProgram(const TClassDevice& device, int profile, const QString& program) {
    RunningProcess process;
    process.facts.program = program;
    return IsLinkedProgram(device, profile, process);
}

GameSwitcher::GameSwitcher(AppShell& shell, QString procRoot)
    : shell_(shell), procRoot_(procRoot), watcher_(procRoot), windows_(procRoot) {
    watcher_.SetHandler(
        [this](int pid, const QString& program) { ProgramEvent(kProgramStarted, pid, program); });
    watcher_.SetEndedHandler([this](int pid) { ProcessEnded(pid); });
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

bool GameSwitcher::AwaitsEnd() const {
    return std::any_of(switches_.begin(), switches_.end(),
                       [](const Switch& s) { return !s.pids.empty(); });
}

bool GameSwitcher::AnyLinked() const {
    const AppState& st = shell_.State();
    for (int i = 0; i < st.deviceCount; ++i)
        if (const TClassDevice* d = st.GetDevice(i); d && d->AnyProfileLinked()) return true;
    return false;
}

void GameSwitcher::Apply() {
    // Without a link there is nothing to switch to, and without a game that switched nothing to
    // switch back from: /proc is not scanned.
    const bool scan = active_ && useProcesses_ && (AnyLinked() || AwaitsEnd());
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
    // Without a link no process can switch: its command line and environment are not read.
    if (code != kProgramStarted || !AnyLinked()) return;
    ProcessFacts facts;
    if (pid > 0) facts = ReadProcessFacts(procRoot_, pid, program);
    facts.program = program;
    ProcessStarted(pid, IdentifyProcess(std::move(facts)));
}

void GameSwitcher::ProcessStarted(int pid, const RunningProcess& process) {
    if (!active_ || shell_.Ending()) return;
    const AppState& st = shell_.State();
    for (int i = 0; i < st.deviceCount; ++i) {
        const TClassDevice* d = st.GetDevice(i);
        if (d == nullptr) continue;
        for (int p = 0; p < kProfileCount; ++p) {
            if (!IsLinkedProgram(*d, p, process)) continue;
            auto sw = std::find_if(switches_.begin(), switches_.end(), [&](const Switch& s) {
                return s.device == i && s.profile == p;
            });
            // Without the /proc watcher (windows alone) no end is reported: the game's
            // processes that are gone are found here, or its next start would never switch.
            if (sw != switches_.end() && !watcher_.Running())
                std::erase_if(sw->pids, [this](int id) {
                    return !QFileInfo::exists(procRoot_ + QLatin1Char('/') + QString::number(id));
                });
            // Another process of a game that already switched (and still runs) switches no
            // more: it is one more process whose end the game's next start waits for.
            if (sw != switches_.end() && !sw->pids.empty()) {
                if (pid > 0 && sw->pids.insert(pid).second) watcher_.WatchEnd(pid);
                continue;
            }
            if (sw == switches_.end()) sw = switches_.insert(switches_.end(), Switch{i, p});
            sw->pids.clear();
            if (pid > 0) {
                sw->pids.insert(pid);
                watcher_.WatchEnd(pid);
            }
            shell_.PostPrivateMessage(UM_SELECT_PROFILE, static_cast<std::uintptr_t>(p + 256 * i),
                                      shell_.ApplicationHandle());
        }
    }
}

void GameSwitcher::ProcessEnded(int pid) {
    handled_.erase(pid);
    for (auto sw = switches_.begin(); sw != switches_.end();) {
        if (sw->pids.erase(pid) == 0 || !sw->pids.empty()) {
            ++sw;
            continue;
        }
        // The game's profile stays when it ends: a profile is switched when a program starts,
        // never back when it closes. Its end only lets the same game switch again next time.
        sw = switches_.erase(sw);
    }
    // The watcher may stop now; not from inside its own scan.
    QMetaObject::invokeMethod(
        &watcher_, [this] { Apply(); }, Qt::QueuedConnection);
}

}  // namespace rv57
