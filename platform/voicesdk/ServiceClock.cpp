// The service's clock. Both readings are atomic, since the service's thread and tests read them at once.
#include "platform/voicesdk/ServiceClock.h"

#include <atomic>
#include <chrono>

namespace voicesdk::clock {
namespace {

std::atomic<bool> g_testClock{false};
std::atomic<uint64_t> g_testNow{0};

}  // namespace

uint64_t now() {
    if (g_testClock.load()) {
        return g_testNow.load();
    }
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

bool usingTestClock() {
    return g_testClock.load();
}

void useTestClock(bool on) {
    g_testNow.store(0);
    g_testClock.store(on);
}

void advanceTestClock(uint64_t milliseconds) {
    g_testNow.fetch_add(milliseconds);
}

}  // namespace voicesdk::clock
