// The cache's keys: where each kind of script is stored, the lookup order and the three ways to forget.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "manual/ScriptCache.h"

namespace {

// Stands in for a cached script and lets the tests see which entry a lookup returned, by id, and
// when an entry was destroyed, through an optional counter. The tests store holders under compiled
// or source keys, then look them up or remove them by name, by module or all together. The cache
// owns the holders, so a counter has to outlive the cache that may still increment it.
struct Holder {
    explicit Holder(int id, int* destroyed = nullptr) : id(id), destroyed(destroyed) {}
    ~Holder() {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
    int id;
    int* destroyed;
};

// Full paths as the search paths would give them: under "/game/".
ScriptCache<Holder> makeCache() {
    // The resolver prefixes any name without checking for a file, so a lookup of "b.js" can reach
    // a source key "/game/b.js".
    return ScriptCache<Holder>([](const std::string& name) { return "/game/" + name; });
}

TEST(ScriptCacheTest, CompiledAndSourceScriptsAreKeptUnderTheirOwnKeys) {
    ScriptCache<Holder> cache = makeCache();
    cache.storeCompiled("src/a.js", std::make_unique<Holder>(1));
    cache.storeSource("/game/b.js", std::make_unique<Holder>(2));
    // storeCompiled swaps the extension for ".jsc" in the key, while storeSource keeps the path as
    // given.
    EXPECT_TRUE(cache.contains("src/a.jsc"));
    EXPECT_TRUE(cache.contains("/game/b.js"));
    // Stops the test here if nothing is found, because the next line dereferences the result.
    ASSERT_NE(cache.find("src/a.js"), nullptr);
    EXPECT_EQ(cache.find("src/a.js")->id, 1);
    EXPECT_EQ(cache.find("src/a.qmx")->id, 1);  // any name with the same stem
    EXPECT_EQ(cache.find("b.js")->id, 2);
    EXPECT_EQ(cache.find("c.js"), nullptr);
}

TEST(ScriptCacheTest, CompiledKeyWinsOverTheSourceKey) {
    ScriptCache<Holder> cache = makeCache();
    cache.storeSource("/game/a.js", std::make_unique<Holder>(1));
    cache.storeCompiled("a.js", std::make_unique<Holder>(2));
    // Both "a.jsc" and "/game/a.js" fit this name. Id 2 shows that the compiled key is tried
    // first.
    EXPECT_EQ(cache.find("a.js")->id, 2);
}

TEST(ScriptCacheTest, CleanScriptRemovesEveryFormOfTheName) {
    // Declared before the cache, so it still exists when the cache's destructor releases the last
    // holder.
    int destroyed = 0;
    ScriptCache<Holder> cache = makeCache();
    cache.storeCompiled("a.js", std::make_unique<Holder>(1, &destroyed));
    cache.storeSource("/game/a.js", std::make_unique<Holder>(2, &destroyed));
    cache.storeCompiled("b.js", std::make_unique<Holder>(3, &destroyed));
    cache.clean("a.js");
    // "a.jsc" and "/game/a.js" are gone; "b.jsc" is the one entry left.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(cache.find("a.js"), nullptr);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(ScriptCacheTest, CleanByModuleTakesOnlyKeysUnderTheModuleDirectory) {
    ScriptCache<Holder> cache = makeCache();
    cache.storeCompiled("src/a.js", std::make_unique<Holder>(1));
    cache.storeCompiled("src/b/c.js", std::make_unique<Holder>(2));
    cache.storeCompiled("lib/src/d.js", std::make_unique<Holder>(3));
    cache.storeSource("/game/src/e.js", std::make_unique<Holder>(4));  // full path: not under "src/"
    cache.storeCompiled("srcx/f.js", std::make_unique<Holder>(5));
    // The match is on the prefix "src/" of the key, so "src" further along a path or as the start
    // of a longer directory name does not count.
    cache.cleanByModule("src");
    EXPECT_FALSE(cache.contains("src/a.jsc"));
    EXPECT_FALSE(cache.contains("src/b/c.jsc"));
    EXPECT_TRUE(cache.contains("lib/src/d.jsc"));
    EXPECT_TRUE(cache.contains("/game/src/e.js"));
    EXPECT_TRUE(cache.contains("srcx/f.jsc"));
}

TEST(ScriptCacheTest, CleanByModuleAlsoRemovesTheFullPathFormOfAMatchingKey) {
    ScriptCache<Holder> cache = makeCache();
    cache.storeCompiled("src/a.js", std::make_unique<Holder>(1));
    cache.storeSource("/game/src/a.jsc", std::make_unique<Holder>(2));
    // "src/a.jsc" matches the module, and its full path "/game/src/a.jsc" goes with it although
    // that key does not begin with "src/".
    cache.cleanByModule("src");
    EXPECT_EQ(cache.size(), 0u);
    cache.cleanByModule("src");  // empty cache: nothing happens
    EXPECT_EQ(cache.size(), 0u);
}

TEST(ScriptCacheTest, ClearReleasesEveryHolder) {
    int destroyed = 0;
    ScriptCache<Holder> cache = makeCache();
    for (int i = 0; i < 5; ++i) {
        cache.storeCompiled("s" + std::to_string(i) + ".js", std::make_unique<Holder>(i, &destroyed));
    }
    cache.clear();
    // Checked while the cache is still alive, so the count comes from clear() and not from the
    // cache's destructor.
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
