#include "common/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace rv57 {
namespace {
bool g_ending = false;

const QElapsedTimer& Clock() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}
}  // namespace

bool ApplicationEnding() { return g_ending; }
void SetApplicationEnding(bool ending) { g_ending = ending; }

std::uint32_t TickCount() { return static_cast<std::uint32_t>(Clock().elapsed()); }

std::int64_t MonotonicNs() { return Clock().nsecsElapsed(); }

WaitResult WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                          : QDeadlineTimer(std::chrono::milliseconds(timeoutMs)));
    if (done()) return WaitResult::Done;
    // A 1 ms tick wakes the sleeping event loop, so that conditions that change without an
    // event (time-outs, transfer spacing) are seen promptly without spinning.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    const bool haveLoop = QCoreApplication::instance() != nullptr;
    if (haveLoop) tick.start();
    for (;;) {
        if (done()) return WaitResult::Done;
        if (g_ending) return WaitResult::Ending;
        if (deadline.hasExpired()) return WaitResult::TimedOut;
        if (haveLoop)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SleepInEventLoop(int ms) {
    WaitUntil([] { return false; }, ms);
}

}  // namespace rv57
