// The walk takes each entry's successor before polling it: a poll may append entries or deactivate any
// entry, but nothing except this walk erases one.
#include "Classes/Common/net/UpdateList.h"

#include <cmath>
#include <iterator>

// Drives registered objects once per frame through entries linked to their targets by pointers in
// both directions. SetNeedUpdate makes or flags an entry, Update polls or erases it, and a dying
// target cuts the link here. The back pointers rely on std::list, whose elements keep their
// address while others are added or erased.
UpdateTarget::~UpdateTarget() {
    if (_entry != nullptr) {
        _entry->target = nullptr;
        _entry->active = false;
    }
}

UpdateList& UpdateList::global() {
    static UpdateList* list = new UpdateList;
    return *list;
}

void UpdateList::SetNeedUpdate(UpdateTarget* target, bool active) {
    if (target->_entry != nullptr) {
        target->_entry->active = active;
    } else if (active) {
        _entries.push_back(SocketEntry{target, true});
        target->_entry = &_entries.back();
    }
}

float UpdateList::ClampFrameTime(float dt) {
    // Negated because NaN fails every comparison; dt <= 0 would let it through.
    if (!(dt > 0.0f)) {
        return 0.0f;  // negative or NaN
    }
    return std::fmin(dt, kMaxFrameSeconds);
}

void UpdateList::Update(float dt) {
    if (_updating) {
        return;
    }
    _updating = true;
    dt = ClampFrameTime(dt);
    for (auto it = _entries.begin(); it != _entries.end();) {
        const auto next = std::next(it);
        const bool last = next == _entries.end();
        if (it->active && it->target != nullptr) {
            _current = &*it;
            it->target->Poll(dt);
            _current = nullptr;
        } else {
            if (it->target != nullptr) {
                // Cleared before the erase, so that a later SetNeedUpdate appends a fresh entry
                // instead of writing through a dangling pointer.
                it->target->_entry = nullptr;
            }
            _entries.erase(it);
        }
        if (last) {
            break;
        }
        it = next;
    }
    _updating = false;
}

bool UpdateList::IsUpdatingEntryActive() const {
    return _current != nullptr && _current->active && _current->target != nullptr;
}

void UpdateList::ForEachActive(const std::function<void(UpdateTarget&)>& visit) {
    for (SocketEntry& entry : _entries) {
        if (entry.active && entry.target != nullptr) {
            visit(*entry.target);
        }
    }
}
