// The per-frame update list: every object that the scripts' one call of CClientSocket.update(dt) drives
// (client sockets, and the HTTP manager), each with an active flag, in insertion order. Only a pass frees
// entries, and only inactive ones, so taking an object off the list (or destroying it) from inside a
// callback never frees an entry that the running pass still holds; a pass started from inside a pass does
// nothing. The list refers to its objects without owning them.
#pragma once

#include <cstddef>
#include <functional>
#include <list>

class UpdateList;
struct SocketEntry;

// An object that rides the update list.
class UpdateTarget {
public:
    UpdateTarget(const UpdateTarget&) = delete;
    UpdateTarget& operator=(const UpdateTarget&) = delete;

    // One pass's work, for an active entry; dt is the frame time in seconds, already clamped.
    virtual void Poll(float dt) = 0;
    // The scripts ended a pause (setPauseState(false)).
    virtual void OnPauseEnded() {}

protected:
    UpdateTarget() = default;
    // Leaves the entry in place, inactive and pointing at nothing; the next pass frees it.
    virtual ~UpdateTarget();

private:
    friend class UpdateList;
    SocketEntry* _entry = nullptr;
};

// One element of the list: the object (null once it was destroyed) and its active flag.
struct SocketEntry {
    UpdateTarget* target;
    bool active;
};

class UpdateList {
public:
    // Frame times beyond this are taken as this; negative and NaN ones as 0.
    static constexpr float kMaxFrameSeconds = 3600.0f;

    // The one list of the process (never destroyed, so that objects outliving static teardown are safe).
    static UpdateList& global();

    // true: activates the object's entry, appending one when it has none. false: deactivates it.
    void SetNeedUpdate(UpdateTarget* target, bool active);
    // One pass: polls active entries and frees inactive ones. An entry appended during the pass is polled
    // in the same pass unless it was appended while the last entry was being polled.
    void Update(float dt);
    // True while a pass polls an entry that is still active.
    bool IsUpdatingEntryActive() const;
    // Calls visit for the object of every active entry.
    void ForEachActive(const std::function<void(UpdateTarget&)>& visit);
    size_t Size() const { return _entries.size(); }

    static float ClampFrameTime(float dt);

private:
    std::list<SocketEntry> _entries;
    const SocketEntry* _current = nullptr;
    bool _updating = false;
};
