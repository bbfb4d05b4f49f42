// Reference counting and the autorelease pool: what the frame loop relies on to free per-frame objects.
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::AutoreleasePool;

// Records its destruction; may run an action from its destructor.
class Tracked : public cocos2d::Ref {
  public:
    Tracked(std::vector<std::string>& journal, std::string name, std::function<void()> onDestroy = nullptr)
        : _journal(journal), _name(std::move(name)), _onDestroy(std::move(onDestroy)) {}
    ~Tracked() override {
        _journal.push_back(_name);
        if (_onDestroy) _onDestroy();
    }

  private:
    std::vector<std::string>& _journal;
    std::string _name;
    std::function<void()> _onDestroy;
};

TEST(AutoreleasePool, ClearReleasesInOrderAndKeepsRetainedObjects) {
    std::vector<std::string> journal;
    AutoreleasePool* pool = AutoreleasePool::getCurrent();
    pool->clear();
    auto* first = new Tracked(journal, "first");
    auto* kept = new Tracked(journal, "kept");
    auto* second = new Tracked(journal, "second");
    first->autorelease();
    kept->autorelease();
    second->autorelease();
    kept->retain();
    EXPECT_TRUE(pool->contains(kept));
    EXPECT_EQ(pool->size(), 3u);

    pool->clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FALSE(pool->contains(kept));
    kept->release();
    EXPECT_EQ(journal.back(), "kept");
}

TEST(AutoreleasePool, ObjectAutoreleasedByADestructorWaitsForTheNextClear) {
    std::vector<std::string> journal;
    AutoreleasePool* pool = AutoreleasePool::getCurrent();
    pool->clear();
    auto* late = new Tracked(journal, "late");
    (new Tracked(journal, "outer", [&] {
        late->autorelease();
        pool->clear();  // a nested clear must not run while the outer one walks the list
    }))->autorelease();

    pool->clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"outer"}));
    EXPECT_TRUE(pool->contains(late));
    pool->clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"outer", "late"}));
}

}  // namespace
