#include "common/wait.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

namespace rv57 {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// A wait that sees no event still looks again this often, so that a condition that changes
// without an event is not missed for long.
constexpr std::int64_t kLookAgainNs = 20 * kNsPerMs;

bool g_ending = false;

std::int64_t SystemMonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// Wakes the event loop at a moment given in nanoseconds. A Qt timer counts whole milliseconds,
// which would either stretch every 2 ms transfer gap by up to one or make the wait spin
// through its last millisecond; the kernel's timer fires on time and lets the loop sleep.
class Alarm {
public:
    // The alarm of the running application; null without one or without timerfd.
    static Alarm* Get() {
        static Alarm alarm;
        if (QCoreApplication::instance() == nullptr) return nullptr;
        if (!alarm.notifier_ && !alarm.Create()) return nullptr;
        return &alarm;
    }

    void RingAt(std::int64_t systemNs) {
        itimerspec when{};
        // Zero would disarm it; the monotonic clock is far past zero anyway.
        systemNs = std::max<std::int64_t>(systemNs, 1);
        when.it_value.tv_sec = static_cast<time_t>(systemNs / kNsPerSecond);
        when.it_value.tv_nsec = static_cast<long>(systemNs % kNsPerSecond);
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
    }

private:
    bool Create() {
        const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) return false;
        fd_ = fd;
        // Owned by the application object, so that it goes before the event loop does.
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [fd] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const auto n = ::read(fd, &expirations, sizeof expirations);
        });
        QObject::connect(notifier_, &QObject::destroyed, [fd] { ::close(fd); });
        return true;
    }

    int fd_ = -1;
    QPointer<QSocketNotifier> notifier_;
};

class RealClock final : public WaitClock {
public:
    std::int64_t NowNs() const override { return SystemMonotonicNs() - start_; }

    void Schedule(int delayMs, QObject* context, std::function<void()> fn) override {
        delayMs = std::max(0, delayMs);
        if (context)
            QTimer::singleShot(delayMs, Qt::PreciseTimer, context, std::move(fn));
        else
            QTimer::singleShot(delayMs, Qt::PreciseTimer, std::move(fn));
    }

    void Idle(const std::function<bool()>&, std::int64_t deadlineNs) override {
        const std::int64_t now = NowNs();
        const std::int64_t wake = deadlineNs - now > kLookAgainNs ? now + kLookAgainNs : deadlineNs;
        if (QCoreApplication::instance() == nullptr) {
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(std::max<std::int64_t>(0, wake - now)));
            return;
        }
        if (Alarm* alarm = Alarm::Get()) {
            alarm->RingAt(start_ + wake);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            return;
        }
        // Without the kernel timer: a Qt timer, rounded up so that the wait never spins.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setSingleShot(true);
        tick.start(
            static_cast<int>(std::max<std::int64_t>(1, (wake - now + kNsPerMs - 1) / kNsPerMs)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

private:
    std::int64_t start_ = SystemMonotonicNs();
};

RealClock& TheRealClock() {
    static RealClock clock;
    return clock;
}

WaitClock* g_clock = nullptr;

}  // namespace

WaitClock& CurrentWaitClock() {
    return g_clock ? *g_clock : TheRealClock();
}

// ------------------------------------------------------------------------------ ManualClock

ManualClock::ManualClock()
    : now_(CurrentWaitClock().NowNs()), previous_(g_clock), pump_(std::make_unique<QObject>()) {
    g_clock = this;
}

ManualClock::~ManualClock() {
    g_clock = previous_;
}

void ManualClock::Schedule(int delayMs, QObject* context, std::function<void()> fn) {
    delayMs = std::max(0, delayMs);
    queue_.push_back(Entry{now_ + std::int64_t{delayMs} * kNsPerMs, nextOrder_++,
                           context != nullptr, QPointer<QObject>(context), std::move(fn)});
    // Due at once: it runs through the event loop, also when nobody is waiting.
    if (delayMs == 0 && QCoreApplication::instance())
        QTimer::singleShot(0, pump_.get(), [this] { RunDue(); });
}

std::int64_t ManualClock::NextDueNs() const {
    std::int64_t next = kNoDeadline;
    for (const Entry& e : queue_) next = std::min(next, e.dueNs);
    return next;
}

bool ManualClock::RunDue() {
    bool ran = false;
    for (;;) {
        auto it = queue_.end();
        for (auto e = queue_.begin(); e != queue_.end(); ++e)
            if (e->dueNs <= now_ && (it == queue_.end() ||
                                     std::tie(e->dueNs, e->order) < std::tie(it->dueNs, it->order)))
                it = e;
        if (it == queue_.end()) return ran;
        Entry entry = std::move(*it);
        queue_.erase(it);  // before running: the call may schedule or wait
        if (entry.hasContext && !entry.context) continue;
        entry.fn();
        ran = true;
    }
}

void ManualClock::Idle(const std::function<bool()>& done, std::int64_t deadlineNs) {
    const bool haveLoop = QCoreApplication::instance() != nullptr;
    if (haveLoop) QCoreApplication::processEvents();
    if (done() || RunDue()) return;
    const std::int64_t next = std::min(NextDueNs(), deadlineNs);
    if (next == kNoDeadline) {
        // Nothing will ever come due on this clock: only something outside it can end the wait.
        RealClock& real = TheRealClock();
        real.Idle(done, real.NowNs() + kNsPerMs);
        return;
    }
    now_ = std::max(now_, next);
    RunDue();
}

void ManualClock::AdvanceBy(int ms) {
    const std::int64_t target = now_ + std::int64_t{std::max(0, ms)} * kNsPerMs;
    const bool haveLoop = QCoreApplication::instance() != nullptr;
    for (;;) {
        if (haveLoop) QCoreApplication::processEvents();
        RunDue();
        const std::int64_t next = NextDueNs();
        if (next > target) break;
        now_ = std::max(now_, next);
    }
    now_ = target;
    if (haveLoop) QCoreApplication::processEvents();
}

// ------------------------------------------------------------------------------------ waits

bool ApplicationEnding() {
    return g_ending;
}
void SetApplicationEnding(bool ending) {
    g_ending = ending;
}

std::int64_t MonotonicNs() {
    return CurrentWaitClock().NowNs();
}

std::uint32_t TickCount() {
    return static_cast<std::uint32_t>(MonotonicNs() / kNsPerMs);
}

WaitResult WaitUntilTime(const std::function<bool()>& done, std::int64_t deadlineNs) {
    if (done()) return WaitResult::Done;
    for (;;) {
        if (done()) return WaitResult::Done;
        if (g_ending) return WaitResult::Ending;
        // Looked up each turn: the wait may outlive a test's clock.
        WaitClock& clock = CurrentWaitClock();
        if (clock.NowNs() >= deadlineNs) return WaitResult::TimedOut;
        clock.Idle(done, deadlineNs);
    }
}

WaitResult WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const std::int64_t deadline =
        timeoutMs < 0 ? kNoDeadline
                      : CurrentWaitClock().NowNs() + std::int64_t{timeoutMs} * kNsPerMs;
    return WaitUntilTime(done, deadline);
}

void SleepInEventLoop(int ms) {
    WaitUntil([] { return false; }, ms);
}

}  // namespace rv57
