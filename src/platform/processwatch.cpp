/*
 * Compares the process ids in /proc with those of the previous scan and calls the handlers for the
 * differences. A timer drives Scan, whose first run after construction or Reset just fills known_.
 * Handlers run synchronously inside Scan, after the lists they are called from are complete, so
 * they may call WatchEnd or Reset.
 */
#include "platform/processwatch.h"

#include <dirent.h>

#include <QFile>
#include <climits>
#include <vector>

namespace rv57 {

namespace {

// A process folder's name: digits only.
bool ProcessId(const char* name, int& pid) {
    if (*name == '\0') return false;
    long value = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        // Checked after each digit, so a long name is refused before the value can grow far.
        if (value > INT_MAX) return false;
    }
    pid = static_cast<int>(value);
    return pid > 0;
}

}  // namespace

ProcessWatcher::ProcessWatcher(QString procRoot)
    : procRoot_(std::move(procRoot)), procRootBytes_(QFile::encodeName(procRoot_)) {
    timer_.setObjectName(QStringLiteral("process watch"));
    timer_.callOnTimeout([this] { Scan(); });
}

void ProcessWatcher::Start(int intervalMs) {
    // Learns at once, so a program started before the first tick counts as new. After Stop without
    // Reset, known_ is kept, and what started in the pause is reported at the next tick.
    if (!primed_) Scan();
    timer_.start(intervalMs);
}

void ProcessWatcher::Stop() {
    timer_.stop();
}

void ProcessWatcher::Reset() {
    known_.clear();
    young_.clear();
    primed_ = false;
}

int ProcessWatcher::Scan() {
    DIR* dir = ::opendir(procRootBytes_.constData());
    // known_ stays as it was, so a failed listing does not make watched processes look ended.
    if (dir == nullptr) return 0;
    std::unordered_set<int> seen;
    seen.reserve(known_.size() + 16);
    std::vector<int> started;
    while (const dirent* entry = ::readdir(dir)) {
        int pid = 0;
        if (!ProcessId(entry->d_name, pid)) continue;
        seen.insert(pid);
        if (primed_ && !known_.contains(pid)) started.push_back(pid);
    }
    ::closedir(dir);
    known_ = std::move(seen);
    const bool report = primed_;
    primed_ = true;
    std::vector<int> ended;
    for (auto it = watchedEnds_.begin(); it != watchedEnds_.end();) {
        if (known_.contains(*it)) {
            ++it;
            continue;
        }
        ended.push_back(*it);
        it = watchedEnds_.erase(it);
    }
    for (int pid : ended)
        if (endedHandler_) endedHandler_(pid);
    // Ends are reported above even on a learning scan; starts are not.
    if (!report) return 0;

    std::vector<std::pair<int, QString>> reports;
    // Young processes that started another program since the last look.
    for (auto it = young_.begin(); it != young_.end();) {
        // The count drops before the look: with 10, nine later scans read the program and the
        // tenth removes the entry.
        if (!known_.contains(it->first) || --it->second.scansLeft <= 0) {
            it = young_.erase(it);
            continue;
        }
        QString program = ProcessProgram(procRoot_, it->first);
        if (!program.isEmpty() && program != it->second.program) {
            it->second.program = program;
            reports.emplace_back(it->first, std::move(program));
        }
        ++it;
    }
    for (int pid : started) {
        QString program = ProcessProgram(procRoot_, pid);
        // Added after the loop above, so a new process is not looked at twice in one scan. An
        // unreadable program is stored empty and reported once it can be read.
        young_[pid] = Young{program, kYoungScans};
        if (!program.isEmpty()) reports.emplace_back(pid, std::move(program));
    }
    for (const auto& [pid, program] : reports)
        if (handler_) handler_(pid, program);
    return static_cast<int>(reports.size());
}

}  // namespace rv57
