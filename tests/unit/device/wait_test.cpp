// The wait clock the device layer is timed on: the manual clock that tests move, and the real
// one the program runs on.

#include "common/wait.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "../../support/qtapp.h"

using namespace rv57;

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(ManualClock, AWaitMovesTimeToWhatComesDueAndEndsWhenDone) {
    test::EnsureCoreApp();
    ManualClock clock;
    EXPECT_EQ(&CurrentWaitClock(), &clock);
    const std::int64_t start = clock.NowNs();
    std::vector<int> ran;
    bool done = false;
    clock.Schedule(30, nullptr, [&] { done = true; });
    clock.Schedule(10, nullptr, [&] { ran.push_back(1); });
    clock.Schedule(10, nullptr, [&] { ran.push_back(2); });  // same time: in the order given
    clock.Schedule(20, nullptr, [&] {
        ran.push_back(3);
        clock.Schedule(5, nullptr, [&] { ran.push_back(4); });  // scheduled while running
    });
    EXPECT_EQ(WaitUntil([&] { return done; }, 1000), WaitResult::Done);
    EXPECT_EQ(clock.NowNs() - start, 30 * kMs);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));

    // Nothing to do: the wait's own deadline comes at once.
    EXPECT_EQ(WaitUntil([] { return false; }, 5000), WaitResult::TimedOut);
    EXPECT_EQ(clock.NowNs() - start, 5030 * kMs);
    EXPECT_EQ(TickCount(), static_cast<std::uint32_t>(clock.NowNs() / kMs));
}

TEST(ManualClock, AdvanceRunsDueCallsAndDropsThoseOfDestroyedContexts) {
    test::EnsureCoreApp();
    ManualClock clock;
    int kept = 0, dropped = 0;
    auto context = std::make_unique<QObject>();
    QObject keeper;
    clock.Schedule(50, context.get(), [&] { ++dropped; });
    clock.Schedule(50, &keeper, [&] { ++kept; });
    clock.Schedule(80, nullptr, [&] { ++kept; });
    context.reset();
    clock.AdvanceBy(49);
    EXPECT_EQ(kept, 0);
    clock.AdvanceBy(1);
    EXPECT_EQ(kept, 1);
    clock.AdvanceBy(100);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(clock.PendingCount(), 0u);

    // Due at once: it runs from the event loop, also when nobody waits.
    clock.Schedule(0, nullptr, [&] { ++kept; });
    QCoreApplication::processEvents();
    EXPECT_EQ(kept, 3);
}

TEST(ManualClock, PutsBackTheClockItReplaced) {
    WaitClock* real = &CurrentWaitClock();
    {
        ManualClock outer;
        {
            ManualClock inner;
            EXPECT_EQ(&CurrentWaitClock(), &inner);
            EXPECT_GE(inner.NowNs(), outer.NowNs());  // starts where the replaced clock stood
        }
        EXPECT_EQ(&CurrentWaitClock(), &outer);
    }
    EXPECT_EQ(&CurrentWaitClock(), real);
}

TEST(RealClock, WaitsEndOnTheEventOrNotBeforeTheDeadline) {
    test::EnsureCoreApp();
    bool flag = false;
    QTimer::singleShot(0, [&] { flag = true; });
    EXPECT_EQ(WaitUntil([&] { return flag; }, 10'000), WaitResult::Done);

    // Deadlines finer than a millisecond hold: the wait does not return before them.
    for (std::int64_t gap : {300'000, 1'700'000, 2'000'000}) {
        const std::int64_t deadline = MonotonicNs() + gap;
        EXPECT_EQ(WaitUntilTime([] { return false; }, deadline), WaitResult::TimedOut);
        EXPECT_GE(MonotonicNs(), deadline) << gap;
    }

    SetApplicationEnding(true);
    EXPECT_EQ(WaitUntil([] { return false; }, -1), WaitResult::Ending);
    SetApplicationEnding(false);
}

}  // namespace
