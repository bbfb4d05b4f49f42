// The scheduler: update order, changes to the target list from inside an update, and the main-thread
// queue fed from other threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::Scheduler;

// Targets are addresses only; these give each a name for the journal.
struct Targets {
    int a, b, c, d;
};

TEST(Scheduler, RunsTargetsByPriorityThenSchedulingOrder) {
    Scheduler scheduler;
    Targets t;
    std::string order;
    scheduler.scheduleUpdate(&t.a, 5, false, [&](float) { order += 'a'; });
    scheduler.scheduleUpdate(&t.b, -1, false, [&](float) { order += 'b'; });
    scheduler.scheduleUpdate(&t.c, 5, false, [&](float) { order += 'c'; });
    scheduler.scheduleUpdate(&t.d, 0, true, [&](float) { order += 'd'; });
    // A second schedule of a target changes nothing, not even its priority.
    scheduler.scheduleUpdate(&t.a, -9, false, [&](float) { order += 'X'; });

    scheduler.update(0.5f);
    EXPECT_EQ(order, "bac");  // d is paused
    scheduler.resumeTarget(&t.d);
    order.clear();
    scheduler.update(0.5f);
    EXPECT_EQ(order, "bdac");
}

TEST(Scheduler, PassesScaledFrameTime) {
    Scheduler scheduler;
    int target;
    float seen = 0;
    scheduler.scheduleUpdate(&target, 0, false, [&](float dt) { seen = dt; });
    scheduler.setTimeScale(2.0f);
    scheduler.update(0.25f);
    EXPECT_FLOAT_EQ(seen, 0.5f);
}

TEST(Scheduler, ListChangesFromInsideAnUpdateAreSafeAndOrdered) {
    Scheduler scheduler;
    Targets t;
    int late;
    std::string order;
    // a unschedules itself and c (later in the list), and schedules a new target before everyone.
    scheduler.scheduleUpdate(&t.a, 0, false, [&](float) {
        order += 'a';
        scheduler.unscheduleUpdate(&t.a);
        scheduler.unscheduleUpdate(&t.c);
        scheduler.scheduleUpdate(&late, -5, false, [&](float) { order += 'L'; });
        EXPECT_FALSE(scheduler.isScheduled(&t.a));
        EXPECT_TRUE(scheduler.isScheduled(&late));
    });
    // b re-schedules a (removed earlier this frame): a comes back at the end of its priority.
    scheduler.scheduleUpdate(&t.b, 0, false, [&](float) {
        order += 'b';
        scheduler.scheduleUpdate(&t.a, 0, false, [&](float) { order += 'A'; });
    });
    scheduler.scheduleUpdate(&t.c, 0, false, [&](float) { order += 'c'; });

    scheduler.update(0);
    EXPECT_EQ(order, "ab");  // c was removed before its turn; late starts next frame
    order.clear();
    scheduler.update(0);
    EXPECT_EQ(order, "LbA");
}

TEST(Scheduler, UnscheduleAllFromInsideAnUpdateStopsTheRestOfTheFrame) {
    Scheduler scheduler;
    Targets t;
    std::string order;
    scheduler.scheduleUpdate(&t.a, 0, false, [&](float) {
        order += 'a';
        scheduler.unscheduleAll();
    });
    scheduler.scheduleUpdate(&t.b, 1, false, [&](float) { order += 'b'; });
    scheduler.update(0);
    scheduler.update(0);
    EXPECT_EQ(order, "a");
    EXPECT_FALSE(scheduler.isScheduled(&t.b));
}

TEST(Scheduler, QueuedFunctionsRunFirstInOrderAndThoseQueuedWhileDrainingWait) {
    Scheduler scheduler;
    int target;
    std::string order;
    scheduler.scheduleUpdate(&target, -100, false, [&](float) { order += 'U'; });
    scheduler.performFunctionInCocosThread([&] {
        order += '1';
        scheduler.performFunctionInCocosThread([&] { order += '3'; });
    });
    scheduler.performFunctionInCocosThread([&] { order += '2'; });
    scheduler.update(0);
    EXPECT_EQ(order, "12U");
    scheduler.update(0);
    EXPECT_EQ(order, "12U3U");

    scheduler.performFunctionInCocosThread([&] { order += 'X'; });
    scheduler.removeAllFunctionsToBePerformedInCocosThread();
    scheduler.update(0);
    EXPECT_EQ(order, "12U3UU");
}

TEST(Scheduler, FunctionsQueuedFromOtherThreadsAllRunOnTheUpdatingThreadInTheirOrder) {
    Scheduler scheduler;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offThread{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kThreads; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler.performFunctionInCocosThread([&, p, i] {
                    if (std::this_thread::get_id() != mainThread) ++offThread;
                    seen[p].push_back(i);
                });
            }
        });
    }
    // Drain while the producers run, then once more after they are done.
    for (int frame = 0; frame < 50; ++frame) scheduler.update(0);
    for (auto& producer : producers) producer.join();
    scheduler.update(0);

    EXPECT_EQ(offThread.load(), 0);
    for (int p = 0; p < kThreads; ++p) {
        ASSERT_EQ(seen[p].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[p][i], i) << "producer " << p;
    }
}

// A node released inside its own update: its destructor unschedules it while the scheduler is walking.
class SelfReleasingNode : public cocos2d::Node {
  public:
    static SelfReleasingNode* create(int& updates) {
        auto* node = new SelfReleasingNode(updates);
        node->autorelease();
        return node;
    }
    void update(float) override {
        ++_updates;
        release();
    }

  private:
    explicit SelfReleasingNode(int& updates) : _updates(updates) {}
    int& _updates;
};

class NodeTest : public enginetest::EngineTest {};

TEST_F(NodeTest, UpdatesEveryFrameOnceAndStopsWhenDestroyed) {
    cocos2d::Scheduler* scheduler = cocos2d::Director::getInstance()->getScheduler();
    int updates = 0;
    SelfReleasingNode* node = SelfReleasingNode::create(updates);
    node->retain();
    node->scheduleUpdate();
    node->scheduleUpdate();
    EXPECT_TRUE(node->isUpdateScheduled());
    cocos2d::AutoreleasePool::getCurrent()->clear();  // only the retain above is left

    scheduler->update(0);  // the node releases its last reference and is gone
    scheduler->update(0);
    EXPECT_EQ(updates, 1);
}

}  // namespace
