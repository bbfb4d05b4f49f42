// "ZipHelper" as the scripts see it: the class and its objects, "decompress" with its argument texts,
// and archives extracted into the real writable path or refused whole.
#include <filesystem>
#include <string>

#include "tests/integration/helper/HelperHostFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ZipMaker.h"

namespace fs = std::filesystem;

namespace {

// Drives ZipHelper from scripts on the shared host. One test covers the class, its objects and the
// argument errors; the other builds archives from JSON descriptions, extracts them and looks at
// the files under the writable path. The order within each test matters, because later checks rely
// on the files and log lines left by earlier ones.
class ZipHelperScriptTest : public HelperHostTest {
  protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the path is still returned.
    std::string archive(const std::string& name, const std::string& spec) {
        const std::string path = archives / name;
        EXPECT_TRUE(testzip::makeZip(path, spec));
        return path;
    }
    testfs::TempDirectory archives;
};

TEST_F(ZipHelperScriptTest, ClassObjectsAndArgumentTexts) {
    EXPECT_EQ(eval("var z = new ZipHelper(); [z._className, z.__nativeObj, z.__is_ref, z instanceof "
                   "ZipHelper].join()"),
              "ZipHelper,true,false,true");
    // A _ctor on the prototype receives the arguments of new, here 2 + 3 = 5. It is deleted again
    // because the later tests use the same global.
    EXPECT_EQ(eval("ZipHelper.prototype._ctor = function (a, b) { this.seen = a + b; };"
                   "var made = new ZipHelper(2, 3); delete ZipHelper.prototype._ctor; made.seen"),
              "5");
    EXPECT_EQ(eval("ZipHelper.decompress.length"), "1");
    EXPECT_EQ(eval("ZipHelper.decompress()"),
              "error: js_zip_helper_ZipHelper_decompress : wrong number of arguments");
    EXPECT_EQ(eval("ZipHelper.decompress('a', 'b')"),
              "error: js_zip_helper_ZipHelper_decompress : wrong number of arguments");
    // Neither wrong count was logged, so the two lines counted below belong to the conversion
    // error alone.
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(eval("ZipHelper.decompress({})"),
              "error: js_zip_helper_ZipHelper_decompress : Error processing arguments");
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_NE(logLines()[0].find("jsb_zipHelper_auto.cpp: Line: "), std::string::npos);
    EXPECT_EQ(eval("ZipHelper.decompress('bare.zip')"), "false");
    EXPECT_EQ(eval("ZipHelper.decompress(null)"), "false");
}

TEST_F(ZipHelperScriptTest, ExtractsUnderTheWritablePathOrRefusesWhole) {
    // The doubled backslashes are JSON escapes for single ones, and that entry must come out as
    // pkg/sub/b.txt.
    const std::string good =
        archive("good.zip", R"({"entries": [{"name": "pkg/"}, {"name": "pkg/a.txt", "data": "A"},
                                                        {"name": "pkg\\sub\\b.txt", "data": "B"}]})");
    EXPECT_EQ(eval("ZipHelper.decompress('" + good + "')"), "true");
    EXPECT_EQ(testfs::readFile(writable() + "pkg/a.txt"), "A");
    EXPECT_EQ(testfs::readFile(writable() + "pkg/sub/b.txt"), "B");

    const std::string bad = archive("bad.zip", R"({"entries": [{"name": "pkg/a.txt", "data": "changed"},
                                                      {"name": "../../escape.txt", "data": "x"}]})");
    EXPECT_EQ(eval("ZipHelper.decompress('" + bad + "')"), "false");
    // The first entry of the bad archive is harmless by itself; the old "A" shows that names are
    // checked before anything is written.
    EXPECT_EQ(testfs::readFile(writable() + "pkg/a.txt"), "A");
    EXPECT_FALSE(testfs::exists(fs::path(writable()).parent_path().parent_path() / "escape.txt"));
    // The count runs from the start of the test, so the good archive logged nothing.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("\"..\" in name"), std::string::npos);

    const std::string empty = archive("empty.zip", R"({"entries": []})");
    // Counting directory entries before and after shows that an empty archive succeeds without
    // adding any at the top level.
    const auto before = std::distance(fs::directory_iterator(writable()), fs::directory_iterator());
    EXPECT_EQ(eval("ZipHelper.decompress('" + empty + "')"), "true");
    EXPECT_EQ(std::distance(fs::directory_iterator(writable()), fs::directory_iterator()), before);
    EXPECT_EQ(eval("ZipHelper.decompress('" + (archives / "missing.zip") + "')"), "false");
}

}  // namespace
