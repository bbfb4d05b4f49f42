// The simulated service's clock: the monotonic clock, or the test clock that moves only when a test
// advances it. The service reads it for every timed event, so recordings, playbacks and transfers take
// their time on whichever clock is in use.
#pragma once

#include <cstdint>

namespace voicesdk::clock {

// Milliseconds now, on the clock in use.
uint64_t now();
bool usingTestClock();
// Switches between the two; the test clock starts again at 0.
void useTestClock(bool on);
// Moves the test clock on (nothing happens on the monotonic clock).
void advanceTestClock(uint64_t milliseconds);

}  // namespace voicesdk::clock
