// ARef: the single-owner release of voice messages, and the live-object count that tests read.
#include "voice/ARef.h"

#include <atomic>

namespace YVSDK {

namespace {
std::atomic<long> g_liveRefs{0};
}

ARef::ARef() : refCount(1) { g_liveRefs.fetch_add(1, std::memory_order_relaxed); }

ARef::~ARef() { g_liveRefs.fetch_sub(1, std::memory_order_relaxed); }

void ARef::release() {
    const int32_t before = refCount--;
    if (before == 1) {
        delete this;
    }
}

long ARef::liveCount() { return g_liveRefs.load(std::memory_order_relaxed); }

}  // namespace YVSDK
