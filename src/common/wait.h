#pragma once
// Waiting without blocking: the event loop keeps running (input reports, plug events and
// timers are handled inside the wait), as every wait of the program requires.

#include <cstdint>
#include <functional>

namespace rv57 {

enum class WaitResult { Done, TimedOut, Ending };

// Runs the event loop until `done` holds, `timeoutMs` milliseconds have passed (negative:
// no limit) or the application is ending. `done` is checked first, so a predicate that
// already holds returns at once.
WaitResult WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Lets the event loop run for `ms` milliseconds (or until the application ends).
void SleepInEventLoop(int ms);

// Milliseconds since an arbitrary fixed point (monotonic, 32-bit wrap like a tick count).
std::uint32_t TickCount();

// Nanoseconds on the same monotonic clock, for spacing that must not lose a tick's rounding.
std::int64_t MonotonicNs();

// Whether the application is ending: set by the shell when it starts to close, and read by
// every wait.
bool ApplicationEnding();
void SetApplicationEnding(bool ending);

}  // namespace rv57
