// Per-frame update targets and the main-thread function queue.
// The update walk never inserts into or erases from the list it walks: targets scheduled meanwhile wait in
// a side list, unscheduled ones are only marked, and both are settled when the walk ends. So a callback
// may schedule, unschedule (itself too) or destroy its target while it runs.
#include "platform/engine/Scheduler.h"

#include <algorithm>

namespace cocos2d {

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() = default;

void Scheduler::insertByPriority(std::vector<Entry>& entries, Entry entry) {
    // After every entry of the same priority: equal priorities run in scheduling order.
    auto at = std::upper_bound(entries.begin(), entries.end(), entry.priority,
                               [](int priority, const Entry& other) { return priority < other.priority; });
    entries.insert(at, std::move(entry));
}

const Scheduler::Entry* Scheduler::findLive(void* target) const {
    for (const auto* list : {&_entries, &_added}) {
        for (const Entry& entry : *list) {
            if (entry.target == target && !entry.removed) return &entry;
        }
    }
    return nullptr;
}

Scheduler::Entry* Scheduler::findLive(void* target) {
    return const_cast<Entry*>(static_cast<const Scheduler*>(this)->findLive(target));
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, UpdateCallback callback) {
    if (target == nullptr || !callback || findLive(target) != nullptr) return;
    Entry entry{target, priority, paused, false, std::move(callback)};
    insertByPriority(_updating ? _added : _entries, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    auto matches = [target](const Entry& entry) { return entry.target == target; };
    _added.erase(std::remove_if(_added.begin(), _added.end(), matches), _added.end());
    if (_updating) {
        for (Entry& entry : _entries) {
            if (entry.target == target) entry.removed = true;
        }
    } else {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(), matches), _entries.end());
    }
}

void Scheduler::unscheduleAll() {
    _added.clear();
    if (_updating) {
        for (Entry& entry : _entries) entry.removed = true;
    } else {
        _entries.clear();
    }
}

bool Scheduler::isScheduled(void* target) const { return findLive(target) != nullptr; }

void Scheduler::pauseTarget(void* target) {
    if (Entry* entry = findLive(target)) entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (Entry* entry = findLive(target)) entry->paused = false;
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_functionsMutex);
    _functions.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread() {
    std::lock_guard<std::mutex> lock(_functionsMutex);
    _functions.clear();
}

void Scheduler::update(float dt) {
    // A nested update (from inside a callback) would walk the list twice in one frame.
    if (_updating) return;

    // Take the whole queue first: what these functions queue runs next frame, and no lock is held while
    // they run (they may queue more).
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_functionsMutex);
        functions.swap(_functions);
    }
    for (auto& function : functions) function();

    const float scaledDt = dt * _timeScale;
    _updating = true;
    // _entries keeps its size and storage during the walk (see the file comment), so indexes stay valid.
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& entry = _entries[i];
        if (!entry.removed && !entry.paused) entry.callback(scaledDt);
    }
    _updating = false;

    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const Entry& e) { return e.removed; }),
                   _entries.end());
    std::vector<Entry> added;
    added.swap(_added);
    for (Entry& entry : added) insertByPriority(_entries, std::move(entry));
}

}  // namespace cocos2d
