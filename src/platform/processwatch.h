#pragma once
// Programs that start, found by watching /proc: every scan lists the process ids and reports
// each new one with the program its process runs (the target of /proc/PID/exe). A process that
// is young keeps being looked at for a few scans, and is reported again when it starts another
// program: a launcher forks before it execs the game, and wrapper scripts end in an exec. This
// works on every Linux session, with or without X11; processes whose program the user may not
// read (other users' processes) are not reported.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "platform/processinfo.h"

namespace rv57 {

class ProcessWatcher : public QObject {
    Q_OBJECT
public:
    using StartedHandler = std::function<void(int pid, const QString& program)>;

    // `procRoot` is the proc file system (a folder of the same shape in tests).
    explicit ProcessWatcher(QString procRoot = QStringLiteral("/proc"));

    using EndedHandler = std::function<void(int pid)>;

    void SetHandler(StartedHandler handler) { handler_ = std::move(handler); }
    void SetEndedHandler(EndedHandler handler) { endedHandler_ = std::move(handler); }
    // Reports the end of `pid` at the first scan that no longer finds it (also after a pause).
    void WatchEnd(int pid) { watchedEnds_.insert(pid); }
    // Scans every `intervalMs`; the first scan only learns what already runs.
    void Start(int intervalMs = kDefaultIntervalMs);
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // One scan; answers how many new processes were reported.
    int Scan();
    // Forgets what runs: the next scan only learns again.
    void Reset();

    static constexpr int kDefaultIntervalMs = 200;
    // Scans during which a new process is looked at again for another program.
    static constexpr int kYoungScans = 10;

private:
    QString procRoot_;
    QByteArray procRootBytes_;
    StartedHandler handler_;
    EndedHandler endedHandler_;
    std::unordered_set<int> watchedEnds_;
    QTimer timer_;
    std::unordered_set<int> known_;
    struct Young {
        QString program;  // what it ran when last looked at (empty: could not be read)
        int scansLeft = 0;
    };
    std::unordered_map<int, Young> young_;
    bool primed_ = false;
};

}  // namespace rv57
