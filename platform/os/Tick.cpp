// CLOCK_MONOTONIC through clock_gettime, which the C library answers from the vDSO without a system call.
#include "platform/os/Tick.h"

#include <time.h>

namespace hostos {

uint64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(monotonicMilliseconds()); }

}  // namespace hostos
