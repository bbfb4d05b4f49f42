// Custom events. A dispatch walks a retained snapshot of the listeners for the event's name, so handlers
// may add and remove listeners (their own too) while it runs; a listener removed meanwhile is skipped
// because it is no longer registered, and the snapshot keeps it alive until the walk is done.
#include "platform/engine/EventDispatcher.h"

#include <algorithm>

#include "platform/engine/Log.h"

namespace cocos2d {

// Keeps the listeners for all event names in one vector sorted by priority, which adding,
// removing, counting and dispatching all work on. Each slot owns one reference to its listener,
// and the listener's _registered flag is set and cleared along with its slot. Dispatching copies
// the matching listeners out first, so the vector may change under a running handler.
EventListenerCustom* EventListenerCustom::create(const std::string& eventName, Callback callback) {
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             EventListenerCustom::Callback callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Listeners added this way share priority 1, so they run in the order they were added.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListenerCustom* listener, int fixedPriority) {
    if (listener == nullptr) return;
    // The flag lives in the listener, so one held by another dispatcher is refused too.
    if (listener->_registered) {
        log("EventDispatcher: listener for \"%s\" is already added", listener->getEventName().c_str());
        return;
    }
    listener->retain();
    listener->_registered = true;
    // Finds the first slot with a higher priority: adding 1 to priorities 1, 1, 5 inserts at index
    // 2, behind its equals.
    auto at = std::upper_bound(_listeners.begin(), _listeners.end(), fixedPriority,
                               [](int priority, const Slot& slot) { return priority < slot.priority; });
    _listeners.insert(at, Slot{listener, fixedPriority});
}

void EventDispatcher::removeEventListener(EventListenerCustom* listener) {
    auto at = std::find_if(_listeners.begin(), _listeners.end(),
                           [listener](const Slot& slot) { return slot.listener == listener; });
    if (at == _listeners.end()) return;
    _listeners.erase(at);
    // Must come before release(), which may destroy the listener.
    listener->_registered = false;
    listener->release();
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    // Collected first because removeEventListener() erases from _listeners, which would invalidate
    // the loop's iterators.
    std::vector<EventListenerCustom*> removed;
    for (const Slot& slot : _listeners) {
        if (slot.listener->getEventName() == eventName) removed.push_back(slot.listener);
    }
    for (EventListenerCustom* listener : removed) removeEventListener(listener);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<Slot> removed;
    // Empties the member before any release, so code run by a listener's destruction finds no
    // half-removed slots.
    removed.swap(_listeners);
    for (const Slot& slot : removed) {
        slot.listener->_registered = false;
        slot.listener->release();
    }
}

void EventDispatcher::dispatchEvent(EventCustom* event) {
    if (event == nullptr) return;
    std::vector<EventListenerCustom*> snapshot;
    for (const Slot& slot : _listeners) {
        if (slot.listener->getEventName() == event->getEventName()) {
            slot.listener->retain();
            snapshot.push_back(slot.listener);
        }
    }
    ++_dispatching;
    for (EventListenerCustom* listener : snapshot) {
        // Checked just before each call: if A of A, B, C removes B, only C follows.
        if (listener->_registered) listener->invoke(event);
    }
    --_dispatching;
    for (EventListenerCustom* listener : snapshot) listener->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, so handlers must not keep its pointer after returning.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

size_t EventDispatcher::listenerCount(const std::string& eventName) const {
    return static_cast<size_t>(std::count_if(_listeners.begin(), _listeners.end(), [&](const Slot& slot) {
        return slot.listener->getEventName() == eventName;
    }));
}

}  // namespace cocos2d
