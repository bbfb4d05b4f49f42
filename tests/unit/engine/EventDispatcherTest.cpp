// Custom events: order, user data, and listeners added or removed by handlers during a dispatch.
#include <string>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::EventCustom;
using cocos2d::EventDispatcher;
using cocos2d::EventListenerCustom;

// Handlers append a letter to a shared string as they run, so one comparison shows both which
// listeners ran and in what order. GoogleTest builds a new fixture for each test, so the
// dispatcher and the string start out empty. The handlers capture locals by reference, which holds
// because the dispatches happen inside the test body.
class EventDispatcherTest : public enginetest::EngineTest {
  protected:
    EventDispatcher dispatcher;
    std::string order;
};

TEST_F(EventDispatcherTest, CallsListenersOfTheNameInOrderWithUserData) {
    int payload = 7;
    void* received = nullptr;
    dispatcher.addCustomEventListener("tick", [&](EventCustom* event) {
        order += '1';
        received = event->getUserData();
    });
    dispatcher.addCustomEventListener("other", [&](EventCustom*) { order += 'x'; });
    dispatcher.addCustomEventListener("tick", [&](EventCustom*) { order += '2'; });
    dispatcher.dispatchCustomEvent("tick", &payload);
    EXPECT_EQ(order, "12");
    EXPECT_EQ(received, &payload);
    EXPECT_EQ(dispatcher.listenerCount("tick"), 2u);

    dispatcher.removeCustomEventListeners("tick");
    dispatcher.dispatchCustomEvent("tick");
    EXPECT_EQ(order, "12");
    EXPECT_EQ(dispatcher.listenerCount("other"), 1u);
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextOne) {
    dispatcher.addCustomEventListener("e", [&](EventCustom*) {
        order += 'a';
        // The condition holds only in the first dispatch, when order is exactly "a". In the second
        // it is already "aa", so nothing more is added and the new listener makes it "aan".
        if (order == "a") dispatcher.addCustomEventListener("e", [&](EventCustom*) { order += 'n'; });
    });
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(order, "a");
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(order, "aan");
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledLaterInIt) {
    // Declared ahead of the first handler, which captures it by reference; the second registration
    // fills it in before a dispatch reads it.
    EventListenerCustom* later = nullptr;
    dispatcher.addCustomEventListener("e", [&](EventCustom*) {
        order += 'a';
        dispatcher.removeEventListener(later);
    });
    later = dispatcher.addCustomEventListener("e", [&](EventCustom*) { order += 'b'; });
    dispatcher.dispatchCustomEvent("e");
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(order, "aa");
    EXPECT_FALSE(later == nullptr);
}

TEST_F(EventDispatcherTest, HandlerMayRemoveAndReleaseItsOwnListener) {
    // The pattern of a one-shot handler: the owner retained the listener and drops it from inside it.
    // Under AddressSanitizer a listener freed while its own callback runs would be caught here.
    EventListenerCustom* listener = nullptr;
    int calls = 0;
    listener = dispatcher.addCustomEventListener("once", [&](EventCustom*) {
        ++calls;
        dispatcher.removeEventListener(listener);
        listener->release();
        order = std::string(64, 'x');  // work after the release, inside the callback
    });
    // The retain must come before the pool is drained: it is the reference that the handler's
    // release() gives back.
    listener->retain();
    cocos2d::AutoreleasePool::getCurrent()->clear();
    dispatcher.dispatchCustomEvent("once");
    // With the listener gone, this dispatch must not enter the handler again, which would use the
    // released pointer.
    dispatcher.dispatchCustomEvent("once");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dispatcher.listenerCount("once"), 0u);
}

TEST_F(EventDispatcherTest, FixedPriorityOrdersListenersAndDuplicatesAreRefused) {
    auto* late = EventListenerCustom::create("p", [&](EventCustom*) { order += 'L'; });
    auto* early = EventListenerCustom::create("p", [&](EventCustom*) { order += 'E'; });
    dispatcher.addEventListenerWithFixedPriority(late, 10);
    // Lower numbers run first, so -10 goes ahead of 10 although it was added second.
    dispatcher.addEventListenerWithFixedPriority(early, -10);
    enginetest::LogCapture log;
    // A different priority does not make it a new listener. If this were accepted, 'E' would
    // appear twice in the order.
    dispatcher.addEventListenerWithFixedPriority(early, 0);
    EXPECT_TRUE(log.contains("already added"));
    dispatcher.dispatchCustomEvent("p");
    EXPECT_EQ(order, "EL");
    EXPECT_TRUE(early->isRegistered());
    dispatcher.removeAllEventListeners();
    EXPECT_FALSE(early->isRegistered());
}

}  // namespace
