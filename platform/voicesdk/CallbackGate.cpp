// The callback gate. Each thread keeps the gates it is inside of, so that a callback closing its own gate
// (a release from inside an answer) waits only for the callbacks of other threads.
#include "platform/voicesdk/CallbackGate.h"

#include <algorithm>
#include <vector>

namespace voicesdk {
namespace {

thread_local std::vector<const CallbackGate*> t_enteredGates;

int enteredByThisThread(const CallbackGate* gate) {
    return static_cast<int>(std::count(t_enteredGates.begin(), t_enteredGates.end(), gate));
}

}  // namespace

bool CallbackGate::enter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        return false;
    }
    ++m_inProgress;
    t_enteredGates.push_back(this);
    return true;
}

void CallbackGate::leave() {
    auto mine = std::find(t_enteredGates.rbegin(), t_enteredGates.rend(), this);
    if (mine != t_enteredGates.rend()) {
        t_enteredGates.erase(std::next(mine).base());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_inProgress;
    m_drained.notify_all();
}

void CallbackGate::close() {
    int own = enteredByThisThread(this);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_drained.wait(lock, [&] { return m_inProgress <= own; });
}

}  // namespace voicesdk
