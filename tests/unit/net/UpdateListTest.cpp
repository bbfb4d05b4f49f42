// The update list on its own, with targets that record their polls: order, one entry per object, what a
// poll may do to the list (append, deactivate, destroy, start a pass), and the frame-time clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/net/UpdateList.h"

namespace {

class RecordingTarget : public UpdateTarget {
public:
    RecordingTarget(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    ~RecordingTarget() override = default;

    void Poll(float dt) override {
        _log->push_back(_name);
        lastDt = dt;
        if (onPoll) onPoll();
    }

    std::function<void()> onPoll;
    float lastDt = -1;

private:
    std::string _name;
    std::vector<std::string>* _log;
};

class UpdateListTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingTarget> Make(const char* name) { return std::make_unique<RecordingTarget>(name, &log); }

    std::vector<std::string> Pass(float dt = 0.1f) {
        log.clear();
        list.Update(dt);
        return log;
    }

    UpdateList list;
    std::vector<std::string> log;
};

using Polls = std::vector<std::string>;

TEST_F(UpdateListTest, PollsActiveEntriesInInsertionOrderOncePerObject) {
    auto a = Make("a"), b = Make("b"), c = Make("c");
    list.SetNeedUpdate(a.get(), true);
    list.SetNeedUpdate(b.get(), true);
    list.SetNeedUpdate(c.get(), true);
    list.SetNeedUpdate(a.get(), true);
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(Pass(), (Polls{"a", "b", "c"}));

    list.SetNeedUpdate(b.get(), false);
    EXPECT_EQ(list.Size(), 3u);  // only a pass frees an entry
    EXPECT_EQ(Pass(), (Polls{"a", "c"}));
    EXPECT_EQ(list.Size(), 2u);
    list.SetNeedUpdate(b.get(), true);  // listed again: at the end
    EXPECT_EQ(Pass(), (Polls{"a", "c", "b"}));
}

TEST_F(UpdateListTest, EntryAppendedDuringAPassIsPolledUnlessTheLastWasBeingPolled) {
    auto a = Make("a"), b = Make("b"), late = Make("late"), later = Make("later");
    list.SetNeedUpdate(a.get(), true);
    list.SetNeedUpdate(b.get(), true);
    a->onPoll = [&] { list.SetNeedUpdate(late.get(), true); };
    EXPECT_EQ(Pass(), (Polls{"a", "b", "late"}));
    a->onPoll = nullptr;
    late->onPoll = [&] { list.SetNeedUpdate(later.get(), true); };
    EXPECT_EQ(Pass(), (Polls{"a", "b", "late"}));
    EXPECT_EQ(Pass(), (Polls{"a", "b", "late", "later"}));
}

TEST_F(UpdateListTest, PollMayUnlistOrDestroyAnyEntry) {
    auto a = Make("a"), b = Make("b"), c = Make("c");
    list.SetNeedUpdate(a.get(), true);
    list.SetNeedUpdate(b.get(), true);
    list.SetNeedUpdate(c.get(), true);
    bool activeAfterUnlisting = true;
    a->onPoll = [&] {
        b.reset();                        // its successor, already taken by the walk
        list.SetNeedUpdate(a.get(), false);
        activeAfterUnlisting = list.IsUpdatingEntryActive();
    };
    EXPECT_EQ(Pass(), (Polls{"a", "c"}));
    EXPECT_FALSE(activeAfterUnlisting);
    EXPECT_FALSE(list.IsUpdatingEntryActive());  // outside a pass
    EXPECT_EQ(list.Size(), 2u);  // b's entry was freed when the walk reached it; a's waits for the next pass
    EXPECT_EQ(Pass(), (Polls{"c"}));
    EXPECT_EQ(list.Size(), 1u);
}

TEST_F(UpdateListTest, PassStartedInsideAPassDoesNothing) {
    auto a = Make("a"), b = Make("b");
    list.SetNeedUpdate(a.get(), true);
    list.SetNeedUpdate(b.get(), true);
    a->onPoll = [&] {
        list.SetNeedUpdate(b.get(), false);
        list.Update(1.0f);  // would free b's entry under the outer walk
    };
    EXPECT_EQ(Pass(), (Polls{"a"}));
    EXPECT_EQ(Pass(), (Polls{"a"}));
}

TEST_F(UpdateListTest, FrameTimesAreClamped) {
    auto a = Make("a");
    list.SetNeedUpdate(a.get(), true);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, float>> cases = {{0.25f, 0.25f},
                                                        {-3.0f, 0.0f},
                                                        {std::nanf(""), 0.0f},
                                                        {inf, UpdateList::kMaxFrameSeconds},
                                                        {-inf, 0.0f},
                                                        {1e30f, UpdateList::kMaxFrameSeconds}};
    for (const auto& [given, polled] : cases) {
        Pass(given);
        EXPECT_EQ(a->lastDt, polled) << given;
    }
}

}  // namespace
