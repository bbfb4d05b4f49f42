// The millisecond tick counter. Both clocks are monotonic (CLOCK_MONOTONIC): a change of the wall-clock
// time never makes them jump. GetTickCount keeps the original's 32 bits and wraps after about 49.7 days,
// so differences of it are taken modulo 2^32.
#pragma once

#include <cstdint>

namespace hostos {

// Milliseconds since an unspecified start, in 64 bits (never wraps in practice).
uint64_t monotonicMilliseconds();
// The low 32 bits of monotonicMilliseconds().
uint32_t GetTickCount();

}  // namespace hostos
