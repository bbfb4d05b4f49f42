// The gate every callback of one service run passes: it counts callbacks in progress, and once closed
// lets none in and waits for those in progress, so that no callback runs after YVIM_Release has
// returned. A thread inside a callback that closes the gate does not wait for itself.
#pragma once

#include <condition_variable>
#include <mutex>

namespace voicesdk {

class CallbackGate {
public:
    // One callback's way through the gate, held on the stack around the callback. The passes a thread
    // holds form a chain through a plain thread-local pointer, which stays usable at exit, when a release
    // runs after the thread's thread-local objects have been destroyed.
    class Pass {
    public:
        explicit Pass(CallbackGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        // False when the gate was closed: the callback must not run.
        explicit operator bool() const { return m_entered; }

    private:
        friend class CallbackGate;
        CallbackGate& m_gate;
        bool m_entered;
        Pass* m_outer;
    };

    // Lets no further callback in and waits for the others in progress.
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_drained;
    bool m_closed = false;
    int m_inProgress = 0;
};

}  // namespace voicesdk
