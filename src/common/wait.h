#pragma once
// Waiting without blocking: the event loop keeps running (input reports, plug events and
// timers are handled inside the wait), as every wait of the program requires.
//
// Waits, transfer spacing and emulated delays are measured on one wait clock. The program runs
// on the real monotonic clock; a test installs a ManualClock, on which time moves only when the
// test or a wait moves it, so that time-outs are reached at once and never race the machine's
// load.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QObject;

namespace rv57 {

enum class WaitResult { Done, TimedOut, Ending };

// A deadline that never comes.
inline constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

class WaitClock {
public:
    virtual ~WaitClock() = default;
    // Nanoseconds since an arbitrary fixed point; never goes back.
    virtual std::int64_t NowNs() const = 0;
    // Runs `fn` from the event loop once `delayMs` have passed on this clock, unless `context`
    // (when given) has been destroyed by then.
    virtual void Schedule(int delayMs, QObject* context, std::function<void()> fn) = 0;
    // One turn of a wait: handles what the event loop has, sleeping at most until `deadlineNs`.
    // Returns after handling events, once `done` holds, or at the deadline.
    virtual void Idle(const std::function<bool()>& done, std::int64_t deadlineNs) = 0;
};

// The clock in use: the real one unless a ManualClock is alive.
WaitClock& CurrentWaitClock();

// Time that stands still until moved. While it is alive it is the wait clock. A wait that has
// nothing left to handle moves it straight to the next thing due (a scheduled call or the
// wait's own deadline), so a 5-second time-out takes no real time. Anything timed on it must
// go through Schedule: a real QTimer does not move it and may be overtaken.
class ManualClock final : public WaitClock {
public:
    // Starts at the current reading of the clock it replaces.
    ManualClock();
    ~ManualClock() override;  // puts back the clock it replaced
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    std::int64_t NowNs() const override { return now_; }
    void Schedule(int delayMs, QObject* context, std::function<void()> fn) override;
    void Idle(const std::function<bool()>& done, std::int64_t deadlineNs) override;

    // Moves time on by `ms`, running what comes due on the way, in order.
    void AdvanceBy(int ms);
    // Scheduled calls not yet run.
    std::size_t PendingCount() const { return queue_.size(); }

private:
    struct Entry {
        std::int64_t dueNs;
        std::uint64_t order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    // Runs the calls due by now, earliest first; true when any ran.
    bool RunDue();
    std::int64_t NextDueNs() const;

    std::int64_t now_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Entry> queue_;
    WaitClock* previous_;
    std::unique_ptr<QObject> pump_;  // runs calls due at once through the event loop
};

// Runs the event loop until `done` holds, `timeoutMs` milliseconds have passed (negative:
// no limit) or the application is ending. `done` is checked first, so a predicate that
// already holds returns at once.
WaitResult WaitUntil(const std::function<bool()>& done, int timeoutMs);
// The same up to a deadline on the wait clock (kNoDeadline: none).
WaitResult WaitUntilTime(const std::function<bool()>& done, std::int64_t deadlineNs);

// Lets the event loop run for `ms` milliseconds (or until the application ends).
void SleepInEventLoop(int ms);

// Milliseconds on the wait clock (32-bit wrap like a tick count).
std::uint32_t TickCount();

// Nanoseconds on the wait clock, for spacing that must not lose a tick's rounding.
std::int64_t MonotonicNs();

// Whether the application is ending: set by the shell when it starts to close, and read by
// every wait.
bool ApplicationEnding();
void SetApplicationEnding(bool ending);

}  // namespace rv57
