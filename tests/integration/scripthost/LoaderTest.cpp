// Loading through the three forms and the cache, with fixtures made by scriptc.
#include <jsapi.h>

#include "ScriptHostFixture.h"
#include "manual/LittleEndian.h"
#include "platform/engine/FileUtils.h"

namespace {

// Runs scripts through the host in a temporary folder and reads back which form ran. Each fixture
// assigns a different string to the script global loadedFrom, so load() can tell source, engine
// form and container apart by evaluating that global afterwards. The tests vary which files exist,
// damage their bytes, and check the cache's size and keys. A cached script hides later changes to
// its file, so tests that swap files between loads either forget the cached script first or expect
// the stale result on purpose.
class LoaderTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        startHost();
        // The exact size() checks below, such as 1u after one load, count from an empty cache.
        host->cleanAllScript();  // forget the preparation script
    }

    // a.js, a.jsc and a.qmx each say which form ran.
    void writeSource(const std::string& name = "a") { writeFile(name + ".js", "loadedFrom = 'js';"); }
    void writeCompiled(const std::string& name = "a") {
        compileFixture(name + ".js", "loadedFrom = 'jsc';", name + ".jsc");
    }
    // The compiled intermediate has a name of its own, so making a container leaves no a.jsc
    // behind that could answer the load instead.
    void writeScrambled(const std::string& name = "a") {
        compileFixture(name + ".js", "loadedFrom = 'qmx';", ".qmx-source.jsc");
        packFixture(".qmx-source.jsc", name + ".qmx");
    }
    // The iterator pair keeps zero bytes, and an empty vector gives an empty file.
    void writeQmxBytes(const std::vector<unsigned char>& bytes, const std::string& name = "a") {
        writeFile(name + ".qmx", std::string(bytes.begin(), bytes.end()));
    }

    // Which form loading path ran: "js", "jsc", "qmx", or "failed".
    std::string load(const std::string& scriptPath = "a.js") {
        (void)eval("loadedFrom = 'none'");
        // loadedFrom was just reset to 'none', so a value left by an earlier load can't be
        // mistaken for this one's result.
        if (!host->loadAndRunScript(scriptPath)) {
            return "failed";
        }
        return eval("loadedFrom");
    }

    std::string fullPath(const std::string& name) {
        return cocos2d::FileUtils::getInstance()->fullPathForFilename(name);
    }
};

TEST_F(LoaderTest, SourceOnlyIsCompiledOnceAndCachedUnderItsFullPath) {
    writeSource();
    EXPECT_EQ(load(), "js");
    EXPECT_TRUE(host->scriptCache().contains(fullPath("a.js")));
    EXPECT_EQ(host->scriptCache().size(), 1u);

    writeFile("a.js", "loadedFrom = 'js, edited';");
    EXPECT_EQ(load(), "js");  // from the cache: the file is not read again

    // Takes the path as the script was requested, although the entry is stored under the full
    // path.
    host->cleanScript("a.js");
    EXPECT_EQ(load(), "js, edited");
}

TEST_F(LoaderTest, ScrambledFormWinsOverTheEngineFormAndIsCachedUnderTheJscKey) {
    writeSource();
    writeCompiled();
    writeScrambled();
    EXPECT_EQ(load(), "qmx");
    // Unlike source, a compiled form is cached under its relative name, and that name ends in
    // ".jsc" even when the bytes came from the container.
    EXPECT_TRUE(host->scriptCache().contains("a.jsc"));
    EXPECT_FALSE(host->scriptCache().contains("a.qmx"));
    EXPECT_EQ(host->scriptCache().size(), 1u);
}

TEST_F(LoaderTest, EngineFormAloneIsUsedWithoutTheSource) {
    // No a.js is written, so asking for "a.js" must succeed although that file doesn't exist.
    writeCompiled();
    EXPECT_EQ(load(), "jsc");
}

TEST_F(LoaderTest, ContainerThatFailsItsLengthCheckLeavesTheEngineForm) {
    writeSource();
    writeCompiled();
    writeScrambled();
    std::vector<unsigned char> qmx = readFile("a.qmx");
    // Byte 12 lies behind the leading 0xFF 'Q' 'M' 'X', so the file still looks like a container
    // and is refused for its contents.
    qmx[12] ^= 0x01;  // K: the final running value changes with it
    writeQmxBytes(qmx);
    EXPECT_EQ(load(), "jsc");
}

TEST_F(LoaderTest, ContainerWhosePayloadIsNoCompiledScriptEmptiesTheResult) {
    // A good a.jsc stays in place for the whole test. A container that unpacks to garbage still
    // takes its place, whereas one that fails its length check, as in the test above, leaves it
    // usable.
    writeCompiled();
    writeFile("garbage.bin", "this is not a compiled script");
    // Without raw, scriptc refuses such input with status 1 and the fixture can't be made.
    packFixture("garbage.bin", "a.qmx", /*raw=*/true);
    // The unpacked bytes replace the ".jsc" script with nothing, so the source is compiled ...
    writeSource();
    EXPECT_EQ(load(), "js");
    // ... and without a source the load fails.
    host->cleanAllScript();
    // The cache was emptied first, since a cached compilation could still run after its file is
    // gone.
    ASSERT_EQ(std::remove(path("a.js").c_str()), 0);
    EXPECT_EQ(load(), "failed");
    EXPECT_STREQ(host->logBuffer().text(), "ScriptingCore:: compileScript fail:a.js");
}

TEST_F(LoaderTest, DamagedOrForeignContainersAndFilesFallBack) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> atEnd(18, 0);
    atEnd[0] = 0xFF;
    atEnd[1] = 'Q';
    atEnd[2] = 'M';
    atEnd[3] = 'X';
    // 18 is stored as 0x12 0x00 at positions 16 and 17, the last two bytes, so the payload would
    // begin where the file ends.
    storeLittleEndian16(atEnd.data() + 16, 18);  // payload offset = length: one zero byte
    std::vector<unsigned char> otherLetters = atEnd;
    otherLetters[3] = 'Y';
    // Each case departs from a well-formed container in its own way; the 17-byte one cuts the
    // two-byte offset in half.
    const std::vector<Case> cases = {
        {"offset equal to the length", atEnd},
        {"17 bytes", std::vector<unsigned char>(atEnd.begin(), atEnd.end() - 1)},
        {"other letters", otherLetters},
        {"empty file", {}},
    };
    writeSource();
    for (const Case& c : cases) {
        writeQmxBytes(c.bytes);
        // Otherwise the source cached by the previous case could answer for this one.
        host->cleanAllScript();
        EXPECT_EQ(load(), "js") << c.what;
    }
    // A damaged ".jsc" never reaches the engine's decoder: the checksum rejects it.
    ASSERT_EQ(std::remove(path("a.qmx").c_str()), 0);
    writeCompiled();
    std::vector<unsigned char> jsc = readFile("a.jsc");
    // Each round damages a fresh copy, so just one byte is wrong at a time. XOR with 0x20 flips a
    // single bit, which changes the byte whatever its value.
    for (size_t at : {size_t{0}, size_t{30}, jsc.size() / 2, jsc.size() - 1}) {
        std::vector<unsigned char> damaged = jsc;
        damaged[at] ^= 0x20;
        writeFile("a.jsc", std::string(damaged.begin(), damaged.end()));
        host->cleanAllScript();
        EXPECT_EQ(load(), "js") << "byte " << at;
    }
}

// Files of the first format version (FNV-1a checksum) are refused like those of any other version, so
// the next form is used; packed into a container they no longer load either.
TEST_F(LoaderTest, CompiledFilesOfTheFirstFormatVersionFallBack) {
    writeSource();
    writeCompiled();
    std::vector<unsigned char> jsc = readFile("a.jsc");
    uint64_t fnv = 0xcbf29ce484222325ull;
    // Starts behind the fields patched below, the version at bytes 4 to 7 and the checksum at 16
    // to 23, so writing them doesn't alter the hash. The unsigned multiplication wraps modulo
    // 2^64, as FNV-1a requires.
    for (size_t i = 24; i < jsc.size(); ++i) {
        fnv = (fnv ^ jsc[i]) * 0x100000001b3ull;
    }
    // Version and checksum are changed together, so the file is consistent in itself and the
    // version is what gets it refused.
    storeLittleEndian32(jsc.data() + 4, 1);
    storeLittleEndian64(jsc.data() + 16, fnv);
    writeFile("a.jsc", std::string(jsc.begin(), jsc.end()));
    EXPECT_EQ(load(), "js");

    packFixture("a.jsc", "a.qmx", /*raw=*/true);
    // With a.jsc gone and the cache empty, the container is the only compiled form left to try.
    ASSERT_EQ(std::remove(path("a.jsc").c_str()), 0);
    host->cleanAllScript();
    EXPECT_EQ(load(), "js");
}

TEST_F(LoaderTest, PathWithoutExtensionUnderADottedDirectoryFindsItsOwnCompiledForm) {
    compileFixture("res.old/main", "loadedFrom = 'res.old/main.jsc';", "res.old/main.jsc");
    // A trap: the last dot of "res.old/main" is in the directory name, and cutting there would
    // give "res.jsc".
    compileFixture("res.jsc", "loadedFrom = 'res.jsc';", "res.jsc");
    EXPECT_EQ(load("res.old/main"), "res.old/main.jsc");
}

TEST_F(LoaderTest, RequireTwiceCompilesOnceAndRunsTwice) {
    writeFile("counter.js", "runs = (typeof runs === 'number' ? runs : 0) + 1; runs * 10");
    // The script's last expression is what require returns: runs goes 0, 1, 2, giving 10 and then
    // 20.
    EXPECT_EQ(eval("[require('counter.js'), require('counter.js')].join()"), "10,20");
    EXPECT_EQ(host->scriptCache().size(), 1u);
    CompiledScript* holder = host->findCachedScript("counter.js");
    ASSERT_NE(holder, nullptr);
    // A fresh compilation would return 1000; the cached one raises runs to 3 and returns 30.
    writeFile("counter.js", "runs = 1000");
    EXPECT_EQ(eval("require('counter.js')"), "30");  // still the first compilation
    EXPECT_EQ(host->findCachedScript("counter.js"), holder);
}

TEST_F(LoaderTest, ScriptGlobalsForgetByModuleAndAll) {
    // Directly in src, nested below it, src further along the path, and unrelated: only the first
    // two keys begin with "src/".
    for (const char* name : {"src/a", "src/b/c", "lib/src/d", "other"}) {
        compileFixture(std::string(name) + ".js", "1", std::string(name) + ".jsc");
        ASSERT_TRUE(host->loadAndRunScript(std::string(name) + ".js"));
    }
    writeFile("src/e.js", "1");
    ASSERT_TRUE(host->loadAndRunScript("src/e.js"));  // source: cached under its full path
    EXPECT_EQ(host->scriptCache().size(), 5u);

    EXPECT_EQ(eval("__cleanByModule('src')"), "undefined");
    EXPECT_FALSE(host->scriptCache().contains("src/a.jsc"));
    EXPECT_FALSE(host->scriptCache().contains("src/b/c.jsc"));
    EXPECT_TRUE(host->scriptCache().contains("lib/src/d.jsc"));
    EXPECT_TRUE(host->scriptCache().contains("other.jsc"));
    // Kept although it lies in src, because its key begins with the temporary folder's path and
    // not with "src/".
    EXPECT_TRUE(host->scriptCache().contains(fullPath("src/e.js")));

    EXPECT_EQ(eval("__cleanAllScript()"), "undefined");
    EXPECT_EQ(host->scriptCache().size(), 0u);
    EXPECT_EQ(eval("forceGC(); 'collected'"), "collected");
}

TEST_F(LoaderTest, ScriptThatEmptiesTheCacheWhileRunningFinishes) {
    // Drops the running script's own cache entry and collects at once; the assignment after that
    // proves execution went on.
    writeFile("self.js", "__cleanAllScript(); forceGC(); loadedFrom = 'survived';");
    EXPECT_EQ(load("self.js"), "survived");
}

TEST_F(LoaderTest, CompiledScriptKeepsItsFunctionsAndRecordedName) {
    compileFixture("lib/util.js",
                   "function twice(x) { return 2 * x; }\nfunction where() { throw new Error('here'); }",
                   "lib/util.jsc");
    ASSERT_TRUE(host->loadAndRunScript("lib/util.js"));
    EXPECT_EQ(eval("twice(21)"), "42");
    // The throw stands on the source's second line, and the file name is the one given to --name,
    // not the .src path that scriptc read.
    EXPECT_EQ(eval("try { where(); } catch (e) { e.fileName + ':' + e.lineNumber }"), "lib/util.js:2");
}

}  // namespace
