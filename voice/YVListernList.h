// One list of listeners of the voice facade, safe against changes made from inside a notification.
// A listener removed while the list is being notified (by itself or by another listener) is never
// called afterwards; one added meanwhile waits for the next answer. Removed entries are only marked
// while a notification runs and are erased when the outermost one ends, so the walk never touches
// freed list nodes.
#pragma once

#include <iterator>
#include <list>

namespace YVSDK {

template <typename Listener>
class YVListernList {
public:
    // Appends at the end; the same listener may stand on the list more than once.
    void add(Listener* listener) { m_entries.push_back(Entry{listener, false}); }

    // Takes away the first entry equal to listener; nothing when there is none.
    void remove(Listener* listener) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->removed || it->listener != listener) {
                continue;
            }
            if (m_notifying > 0) {
                it->removed = true;
                m_hasRemoved = true;
            } else {
                m_entries.erase(it);
            }
            return;
        }
    }

    // Calls call(listener) for each entry present when the notification starts, in list order.
    template <typename Call>
    void notify(Call call) {
        if (m_entries.empty()) {
            return;
        }
        ++m_notifying;
        // Entries appended during the walk lie after last and are left for the next answer.
        const auto last = std::prev(m_entries.end());
        for (auto it = m_entries.begin();; ++it) {
            if (!it->removed) {
                call(it->listener);
            }
            if (it == last) {
                break;
            }
        }
        if (--m_notifying == 0 && m_hasRemoved) {
            m_entries.remove_if([](const Entry& entry) { return entry.removed; });
            m_hasRemoved = false;
        }
    }

private:
    struct Entry {
        Listener* listener;
        bool removed;
    };
    std::list<Entry> m_entries;
    int m_notifying = 0;
    bool m_hasRemoved = false;
};

}  // namespace YVSDK
