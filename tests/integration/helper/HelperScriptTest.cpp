// "Helper" as the game's scripts see it: registration, argument counts and conversions with their texts
// and log lines, the fixed answers, SHA-1 and the two ciphers against the Python reference, and the file
// services on real files under the test's writable path and game folder; the class again after a restart.
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/helper/HelperHostFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace fs = std::filesystem;

namespace {

// Runs short scripts on the shared host and compares the text that eval gives back, with failures
// arriving as "error: " texts. Simple cases are rows of script and expected text, all run by one
// parameterised test; cases that need log lines, the reference program, real files or a restart
// have tests of their own. The file tests share one game folder and one writable path, which their
// fixture resets before each test.
struct Row {
    const char* script;
    const char* expected;
};

// Inherits the fixture's SetUp, so each row starts with no log lines, though on the same script
// global as the rows before it.
class HelperTable : public HelperHostTest, public ::testing::WithParamInterface<Row> {};

TEST_P(HelperTable, GivesItsText) {
    EXPECT_EQ(eval(GetParam().script), GetParam().expected) << GetParam().script;
}

// Both macros join string literals at compile time, so fn has to be a literal. BAD already holds
// the "error: " that eval puts before a message, while users of WRONG write it themselves.
#define WRONG(fn) "js_c_js_helper_CJSHelper_" fn " : wrong number of arguments"
#define BAD(fn) "error: js_c_js_helper_CJSHelper_" fn " : Error processing arguments"

// The key list is compared in order, so it also fixes the order in which the functions are defined
// on the class. The lengths are the declared argument counts: JSCryptStr declares 2 although it
// also takes a third and a fourth.
INSTANTIATE_TEST_SUITE_P(
    Registration, HelperTable,
    ::testing::Values(
        Row{"try { new Helper(); 'made' } catch (e) { e.message }",
            "Constructor for the requested class is not available, please refer to the API reference."},
        Row{"try { new Helper(1, 2); 'made' } catch (e) { e instanceof Error }", "true"},
        Row{"[Helper.prototype._className, Helper.prototype.__nativeObj, Helper.prototype.__is_ref].join()",
            "CJSHelper,true,false"},
        Row{"Object.keys(Helper).join()",
            "RoleDataDecode,CopyFile,JSCryptStr,GetCachePath,CopyToClipboard,RoleDataEncode,sdcachepath,"
            "packagescheme,DisableScreenTimer,IsDirectory,GetDeviceCode,GetDeviceBatteryLevel,RenameFile,"
            "DeleteFile,SHA1,GetDeviceUserName"},
        Row{"['RoleDataDecode', 'CopyFile', 'JSCryptStr', 'GetCachePath', 'DisableScreenTimer', 'RenameFile']"
            ".map(function (n) { return Helper[n].length; }).join()",
            "1,3,2,0,1,2"}));

// JSCryptStr is tried just outside its range, with 1 and 5 arguments; calls with 2, 3 and 4 appear
// in the suites below. The functions without parameters refuse a surplus argument too.
INSTANTIATE_TEST_SUITE_P(
    ArgumentCounts, HelperTable,
    ::testing::Values(Row{"Helper.JSCryptStr('a')", "error: " WRONG("JSCryptStr")},
                      Row{"Helper.JSCryptStr('a', 'k', true, 0, 5)", "error: " WRONG("JSCryptStr")},
                      Row{"Helper.CopyFile('a', 'b')", "error: " WRONG("CopyFile")},
                      Row{"Helper.GetDeviceUserName(1)", "error: " WRONG("GetDeviceUserName")},
                      Row{"Helper.SHA1()", "error: " WRONG("SHA1")},
                      Row{"Helper.GetCachePath(1)", "error: " WRONG("GetCachePath")},
                      Row{"Helper.DisableScreenTimer()", "error: " WRONG("DisableScreenTimer")},
                      Row{"Helper.RenameFile('a')", "error: " WRONG("RenameFile")}));

// Plain objects and arrays are refused where a text is wanted, not turned into "[object Object]".
// For the fourth argument of JSCryptStr undefined is an error, while null is accepted as a number
// in the next suite.
INSTANTIATE_TEST_SUITE_P(
    Conversions, HelperTable,
    ::testing::Values(
        Row{"Helper.JSCryptStr('a', 'k', true, undefined)", BAD("JSCryptStr")},
        Row{"Helper.JSCryptStr('a', 'k', true, 'x')", BAD("JSCryptStr")},
        Row{"Helper.JSCryptStr({}, 'k')", BAD("JSCryptStr")},
        Row{"Helper.CopyFile({}, 'x', true)", BAD("CopyFile")},
        Row{"Helper.CopyFile('x', [], true)", BAD("CopyFile")}, Row{"Helper.SHA1({})", BAD("SHA1")},
        Row{"Helper.RoleDataEncode({})", BAD("RoleDataEncode")},
        Row{"Helper.RoleDataDecode({})", BAD("RoleDataDecode")},
        Row{"Helper.IsDirectory({})", BAD("IsDirectory")}, Row{"Helper.DeleteFile({})", BAD("DeleteFile")},
        Row{"Helper.RenameFile('a', {})", BAD("RenameFile")},
        Row{"Helper.CopyToClipboard({})", BAD("CopyToClipboard")},
        // null and undefined are "", numbers and booleans their text.
        Row{"Helper.SHA1(null) === Helper.SHA1('') && Helper.SHA1(undefined) === Helper.SHA1('')", "true"},
        Row{"Helper.SHA1(12) === Helper.SHA1('12') && Helper.SHA1(true) === Helper.SHA1('true')", "true"},
        Row{"Helper.DeleteFile(null)", "false"}));

// In the expiry rows 4294967301 is 2^32 + 5: keeping only the low 32 bits would leave 5, and the
// token would still decode to "t" instead of "". A wrong key and an expired token both give an
// empty text and no exception. The device code is either 40 capital hex digits or the single
// character 1, and the cipher test below depends on that difference.
INSTANTIATE_TEST_SUITE_P(
    FixedAnswers, HelperTable,
    ::testing::Values(
        Row{"Helper.DisableScreenTimer({})", "1"}, Row{"Helper.DisableScreenTimer(false)", "1"},
        Row{"Helper.GetDeviceBatteryLevel()", "0"}, Row{"Helper.packagescheme()", "undefine"},
        Row{"typeof Helper.CopyToClipboard('x')", "undefined"},
        Row{"Helper.SHA1('')", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        Row{"Helper.SHA1('abc') !== Helper.SHA1('abd')", "true"},
        Row{"/^[0-9A-F]{40}$/.test(Helper.GetDeviceCode()) || Helper.GetDeviceCode() === '\\x01'", "true"},
        Row{"Helper.GetCachePath() === Helper.sdcachepath()", "true"},
        // Expiry: null is 0 (never), past 2^31 is -2^31 (long expired), not wrapped to 5 s.
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('t', 'k', true, null), 'k', false)", "t"},
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('t', 'k', true, 4294967301), 'k', false)", ""},
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('t', 'k', true, 5), 'k', false)", "t"},
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('t', 'k', true, -5), 'k', false)", ""},
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('t', 'k'), 'other', false)", ""},
        // The texts end at their first zero byte.
        Row{"Helper.JSCryptStr(Helper.JSCryptStr('ab\\0cd', 'k\\0x'), 'k', false)", "ab"},
        Row{"Helper.RoleDataDecode(Helper.RoleDataEncode('角色 data'))", "角色 data"},
        Row{"Helper.RoleDataEncode('')", ""}, Row{"Helper.RoleDataDecode('short')", ""}));

TEST_F(HelperHostTest, ConversionErrorLogsOurFileLineAndFunctionThenTheMessage) {
    EXPECT_EQ(eval("Helper.JSCryptStr('a', 'k', true, undefined)"), BAD("JSCryptStr"));
    // Stops the test here if a line is missing, since the next checks index into the list.
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_NE(logLines()[0].find("jsb: ERROR: File "), std::string::npos);
    EXPECT_NE(logLines()[0].find("jsb_jsHelper_auto.cpp: Line: "), std::string::npos);
    EXPECT_NE(logLines()[0].find(", Function: js_c_js_helper_CJSHelper_JSCryptStr"), std::string::npos);
    // The message is a line of its own, without the "jsb: ERROR" prefix and without the "error: "
    // that eval adds.
    EXPECT_EQ(logLines()[1], "js_c_js_helper_CJSHelper_JSCryptStr : Error processing arguments");
    // A wrong count is only reported.
    EXPECT_EQ(eval("Helper.SHA1()"), "error: " WRONG("SHA1"));
    // Still the two lines from the conversion error, so the wrong count reached the script as an
    // exception but added nothing to the log.
    EXPECT_EQ(logLines().size(), 2u);
}

// Each cipher is checked against a separate implementation, because a round trip through Helper
// alone would also pass if both directions shared the same mistake. Tokens are tested both ways:
// ours read by the reference, and the reference's read by Helper.
TEST_F(HelperHostTest, DigestsAndCiphersAgreeWithTheReference) {
    // A short text, one with multi-byte characters and one of 1000 bytes. They are pasted into a
    // script literal in single quotes, so a new text must not contain a quote, a backslash or a
    // line break.
    for (const std::string& text : std::vector<std::string>{"abc", "角色 and 中文", std::string(1000, 'q')}) {
        const std::string js = "'" + text + "'";
        bool ok = false;
        const std::string sha1 = testref::runReference({"digest", "sha1", testref::toHex(text)}, ok);
        ASSERT_TRUE(ok);
        // The reference's digest is turned into hex and then into capitals, the form in which
        // Helper.SHA1 answers.
        std::string upper = testref::toHex(sha1);
        for (char& c : upper) c = static_cast<char>(toupper(c));
        EXPECT_EQ(eval("Helper.SHA1(" + js + ")"), upper);

        const std::string token = eval("Helper.JSCryptStr(" + js + ", 'key 钥')");
        EXPECT_EQ(testref::runReference({"token-decode", testref::toHex(token), testref::toHex("key 钥"),
                                         std::to_string(time(nullptr))},
                                        ok),
                  text);
        const std::string theirs = testref::runReference(
            {"token-encode", testref::toHex(text), testref::toHex("k"), "0", std::to_string(time(nullptr))},
            ok);
        EXPECT_EQ(eval("Helper.JSCryptStr('" + theirs + "', 'k', false)"), text);

        const std::string encoded = eval("Helper.RoleDataEncode(" + js + ")");
        // The key for the reference is the device code followed by two zero bytes, so a code of 40
        // digits makes 42 bytes. With the one-character code the key has 3 bytes, and the
        // comparison is skipped on that machine.
        const std::string key = eval("Helper.GetDeviceCode()") + std::string(2, '\0');
        if (key.size() == 42) {
            EXPECT_EQ(
                testref::runReference({"role-decode", testref::toHex(encoded), testref::toHex(key)}, ok),
                text);
        }
    }
}

TEST_F(HelperHostTest, CachePathAndComputerName) {
    // Asking for the path comes before the directory check, as the file tests may have emptied the
    // writable path earlier in the same process.
    EXPECT_EQ(eval("Helper.GetCachePath()"), writable() + "cache/");
    EXPECT_TRUE(fs::is_directory(writable() + "cache"));
    // The buffer is zeroed and gethostname is offered one byte less, so the name is terminated
    // even if it had to be cut.
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(eval("Helper.GetDeviceUserName()"), name);
}

class HelperFileTest : public HelperHostTest {
  protected:
    // Everything under the writable path is removed, so a check that a file is absent cannot be
    // upset by an earlier test. The sources are written again each time because one test changes
    // src.txt.
    void SetUp() override {
        HelperHostTest::SetUp();
        fs::remove_all(writable());
        fs::create_directories(writable());
        testfs::writeFile(folder() + "/src.txt", "hello");
        testfs::writeFile(folder() + "/empty.txt", "");
    }
    std::string w(const std::string& name) const { return writable() + name; }
};

TEST_F(HelperFileTest, CopyFileIntoTheWritablePath) {
    struct Case {
        const char* script;
        const char* result;
        const char* target;    // under the writable path
        const char* contents;  // null: must not exist
    };
    // The cases run in order in one writable path, so each uses a target that no earlier case
    // created. Four backslashes here are two in the script and one in the path, which is taken as
    // a separator. Both escape cases lead to the folder above the writable path:
    // 'a/../../escape.txt' enters a, leaves it, then climbs one more. Without force a missing
    // target still answers true, yet nothing is written.
    const Case cases[] = {
        {"Helper.CopyFile('src.txt', 'a/b/c.txt', true)", "true", "a/b/c.txt", "hello"},
        {"Helper.CopyFile('src.txt', 'x\\\\y\\\\z.txt', true)", "true", "x/y/z.txt", "hello"},
        {"Helper.CopyFile('src.txt', 'new.txt', false)", "true", "new.txt", nullptr},
        {"Helper.CopyFile('empty.txt', 'e.txt', true)", "true", "e.txt", ""},
        {"Helper.CopyFile('missing.txt', 'm/x.txt', true)", "false", "m/x.txt", nullptr},
        {"Helper.CopyFile('src.txt', '../escape.txt', true)", "false", "../escape.txt", nullptr},
        {"Helper.CopyFile('src.txt', 'a/../../escape.txt', true)", "false", "../escape.txt", nullptr},
        {"Helper.CopyFile(null, 'n.txt', true)", "false", "n.txt", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.script), c.result) << c.script;
        // Null and "" are different expectations: the copy of empty.txt must exist and be empty.
        if (c.contents == nullptr) {
            EXPECT_FALSE(testfs::exists(w(c.target))) << c.script;
        } else {
            EXPECT_EQ(testfs::readFile(w(c.target)), c.contents) << c.script;
        }
    }
    // The directory is made before the source is read, also when the copy then fails or is skipped.
    EXPECT_TRUE(fs::is_directory(w("m")));
}

// The flag matters only when the target is missing: an existing one is replaced with false as well
// as with true.
TEST_F(HelperFileTest, CopyFileWithoutForceReplacesOnlyAnExistingTarget) {
    testfs::writeFile(w("t.txt"), "old");
    EXPECT_EQ(eval("Helper.CopyFile('src.txt', 't.txt', false)"), "true");
    EXPECT_EQ(testfs::readFile(w("t.txt")), "hello");
    // New source contents make the second copy distinguishable from the first.
    testfs::writeFile(folder() + "/src.txt", "again");
    EXPECT_EQ(eval("Helper.CopyFile('src.txt', 't.txt', true)"), "true");
    EXPECT_EQ(testfs::readFile(w("t.txt")), "again");
}

TEST_F(HelperFileTest, AFailedCopyLeavesTheOldTargetWhole) {
    // No temporary name fits beside a target whose name is 250 bytes: the write fails before the rename.
    const std::string name(250, 'n');
    // Linux file systems usually allow names of 255 bytes, so the target itself can be created but
    // leaves only 5 bytes for anything added to its name.
    testfs::writeFile(w(name), "old contents");
    EXPECT_EQ(eval("Helper.CopyFile('src.txt', '" + name + "', true)"), "false");
    EXPECT_EQ(testfs::readFile(w(name)), "old contents");
    // A directory that cannot be made: a file stands in its place.
    testfs::writeFile(w("blocker"), "file");
    EXPECT_EQ(eval("Helper.CopyFile('src.txt', 'blocker/x.txt', true)"), "false");
    EXPECT_EQ(testfs::readFile(w("blocker")), "file");
}

TEST_F(HelperFileTest, DeleteRenameAndDirectoryTests) {
    testfs::TempDirectory dir;
    testfs::writeFile(dir / "a.txt", "A");
    testfs::writeFile(dir / "b.txt", "B");
    fs::create_directories(dir / "tree/sub");
    testfs::writeFile(dir / "tree/sub/f", "F");
    // Holds the opening quote and the directory; each call below adds the rest of the path and the
    // closing quote.
    const std::string d = "'" + dir.path();
    EXPECT_EQ(eval("Helper.IsDirectory(" + d + "/tree')"), "true");
    EXPECT_EQ(eval("Helper.IsDirectory(" + d + "\\\\tree\\\\sub')"), "true");
    EXPECT_EQ(eval("Helper.IsDirectory(" + d + "/a.txt')"), "false");
    EXPECT_EQ(eval("Helper.IsDirectory(" + d + "/none')"), "false");

    // Onto an existing file: refused, both kept.
    EXPECT_EQ(eval("Helper.RenameFile(" + d + "/a.txt', " + d + "/b.txt')"), "false");
    EXPECT_EQ(testfs::readFile(dir / "a.txt"), "A");
    EXPECT_EQ(testfs::readFile(dir / "b.txt"), "B");
    // The same source renames well once the new name is free, which shows that the refusal above
    // came from the existing target.
    EXPECT_EQ(eval("Helper.RenameFile(" + d + "/a.txt', " + d + "\\\\c.txt')"), "true");
    EXPECT_EQ(testfs::readFile(dir / "c.txt"), "A");
    // a.txt has become c.txt by now, so this one fails for want of a source.
    EXPECT_EQ(eval("Helper.RenameFile(" + d + "/a.txt', " + d + "/d.txt')"), "false");

    EXPECT_EQ(eval("Helper.DeleteFile('')"), "false");
    EXPECT_EQ(eval("Helper.DeleteFile(" + d + "/none')"), "false");
    EXPECT_EQ(eval("Helper.DeleteFile(" + d + "\\\\b.txt')"), "true");
    EXPECT_FALSE(testfs::exists(dir / "b.txt"));
    // A directory goes with everything in it, here sub and its file, without having to be emptied
    // first.
    EXPECT_EQ(eval("Helper.DeleteFile(" + d + "/tree')"), "true");
    EXPECT_FALSE(testfs::exists(dir / "tree"));
    // The neighbour of the deleted tree is untouched.
    EXPECT_EQ(testfs::readFile(dir / "c.txt"), "A");
}

TEST_F(HelperHostTest, BothClassesServeAgainAfterARestart) {
    // The call only asks for the restart: the running script still finishes and returns its text,
    // and the restart takes place in the frame that follows.
    ASSERT_EQ(eval("var before = true; __restartVM(); 'asked'"), "asked");
    frames(1);
    // The variable is gone, so the scripts now run on a new global. eval fetches the context and
    // the global from the host on each call and therefore follows the change.
    EXPECT_EQ(eval("typeof before"), "undefined");
    EXPECT_EQ(eval("Helper.SHA1('abc')"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(eval("Helper.prototype._className + ' ' + new ZipHelper()._className"), "CJSHelper ZipHelper");
    EXPECT_EQ(eval("try { new Helper() } catch (e) { 'threw' }"), "threw");
    EXPECT_EQ(eval("ZipHelper.decompress('nosep')"), "false");
}

}  // namespace
