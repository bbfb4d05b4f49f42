// A first-in first-out queue guarded by one plain mutex, held only for the queue operation itself: no
// call leaves the queue under the lock and no other lock is taken, so producers on any thread and the
// consumer on the main thread can never deadlock through it. The queue has no bound.
//
// Elements still queued when the queue is destroyed are handed to CYVQueueDisposer<Element>::dispose,
// which does nothing unless specialised (the voice answers specialise it to release their response).
#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace YVSDK {

template <typename Element>
struct CYVQueueDisposer {
    static void dispose(Element&) {}
};

template <typename Element>
class CYVSyncQueue {
public:
    CYVSyncQueue() = default;
    virtual ~CYVSyncQueue() {
        for (Element& element : m_queue) {
            CYVQueueDisposer<Element>::dispose(element);
        }
    }

    CYVSyncQueue(const CYVSyncQueue&) = delete;
    CYVSyncQueue& operator=(const CYVSyncQueue&) = delete;

    void push(Element element) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(element));
    }

    // False, leaving out as it was, when the queue is empty; otherwise moves the front element into out.
    bool pop(Element& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) {
            return false;
        }
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::deque<Element> m_queue;
};

}  // namespace YVSDK
