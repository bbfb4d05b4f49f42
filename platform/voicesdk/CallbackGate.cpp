// The callback gate. Each thread keeps the passes it holds, so that a callback closing its own gate (a
// release from inside an answer) waits only for the callbacks of other threads.
#include "platform/voicesdk/CallbackGate.h"

namespace voicesdk {
namespace {

thread_local CallbackGate::Pass* t_innermostPass = nullptr;

}  // namespace

CallbackGate::Pass::Pass(CallbackGate& gate) : m_gate(gate), m_entered(false), m_outer(t_innermostPass) {
    std::lock_guard<std::mutex> lock(gate.m_mutex);
    if (!gate.m_closed) {
        ++gate.m_inProgress;
        m_entered = true;
    }
    t_innermostPass = this;
}

CallbackGate::Pass::~Pass() {
    t_innermostPass = m_outer;
    if (m_entered) {
        std::lock_guard<std::mutex> lock(m_gate.m_mutex);
        --m_gate.m_inProgress;
        m_gate.m_drained.notify_all();
    }
}

void CallbackGate::close() {
    int own = 0;
    for (const Pass* pass = t_innermostPass; pass != nullptr; pass = pass->m_outer) {
        if (&pass->m_gate == this && pass->m_entered) {
            ++own;
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_drained.wait(lock, [&] { return m_inProgress <= own; });
}

}  // namespace voicesdk
