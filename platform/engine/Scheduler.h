// Per-frame updates and the queue of functions to run on the main thread.
// update(dt) first runs the functions queued by performFunctionInCocosThread (from any thread, in FIFO
// order; a function queued while the queue drains waits for the next frame), then calls every scheduled
// update target that is not paused, in priority order (lower first, then in order of scheduling).
// Targets may be scheduled and unscheduled from inside an update.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace cocos2d {

class Scheduler {
public:
    using UpdateCallback = std::function<void(float)>;

    Scheduler();
    ~Scheduler();

    // Calls callback(dt) every frame for target until unscheduleUpdate(target). Scheduling a target that is
    // already scheduled does nothing.
    void scheduleUpdate(void* target, int priority, bool paused, UpdateCallback callback);
    void unscheduleUpdate(void* target);
    void unscheduleAll();
    bool isScheduled(void* target) const;
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Thread-safe: runs function on the main thread at the start of the next update.
    void performFunctionInCocosThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInCocosThread();

    // One frame; called by the director.
    void update(float dt);

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

private:
    struct Entry {
        void* target;
        int priority;
        bool paused;
        bool removed;
        UpdateCallback callback;
    };
    static void insertByPriority(std::vector<Entry>& entries, Entry entry);
    const Entry* findLive(void* target) const;
    Entry* findLive(void* target);
    std::vector<Entry> _entries;
    // Targets scheduled while update() walks _entries; merged in when the walk ends.
    std::vector<Entry> _added;
    bool _updating = false;
    float _timeScale = 1.0f;

    std::mutex _functionsMutex;
    std::vector<std::function<void()>> _functions;
};

}  // namespace cocos2d
