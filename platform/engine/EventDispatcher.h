// Custom events by name. Listeners are called in the order they were added; a listener added or removed
// from inside a handler takes effect for the next dispatch, and a removed listener is never called again,
// not even later in the dispatch that removed it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"

namespace cocos2d {

class EventCustom {
public:
    explicit EventCustom(std::string eventName) : _eventName(std::move(eventName)) {}
    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _eventName;
    void* _userData = nullptr;
};

class EventListenerCustom : public Ref {
public:
    using Callback = std::function<void(EventCustom*)>;
    // Autoreleased; the dispatcher retains the listeners it holds.
    static EventListenerCustom* create(const std::string& eventName, Callback callback);

    const std::string& getEventName() const { return _eventName; }
    void invoke(EventCustom* event) { if (_callback) _callback(event); }
    bool isRegistered() const { return _registered; }

private:
    friend class EventDispatcher;
    EventListenerCustom(std::string eventName, Callback callback)
        : _eventName(std::move(eventName)), _callback(std::move(callback)) {}
    std::string _eventName;
    Callback _callback;
    bool _registered = false;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();

    // Adds a listener for name and returns it (held by the dispatcher until removed).
    EventListenerCustom* addCustomEventListener(const std::string& eventName, EventListenerCustom::Callback callback);
    void addEventListenerWithFixedPriority(EventListenerCustom* listener, int fixedPriority);
    void removeEventListener(EventListenerCustom* listener);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    void dispatchEvent(EventCustom* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    size_t listenerCount(const std::string& eventName) const;

private:
    struct Slot {
        EventListenerCustom* listener;
        int priority;
    };
    std::vector<Slot> _listeners;
    int _dispatching = 0;
};

}  // namespace cocos2d
