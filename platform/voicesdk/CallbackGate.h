// The gate every callback of one service run passes: it counts callbacks in progress, and once closed
// lets none in and waits for those in progress, so that no callback runs after YVIM_Release has
// returned. A thread inside a callback that closes the gate does not wait for itself.
#pragma once

#include <condition_variable>
#include <mutex>

namespace voicesdk {

class CallbackGate {
public:
    // False when the gate is closed; otherwise the caller must leave() after its callback.
    bool enter();
    void leave();
    // Lets no further callback in and waits for the others in progress.
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_drained;
    bool m_closed = false;
    int m_inProgress = 0;
};

}  // namespace voicesdk
