// The script class "pc.PcDevice" with a fake dialog in place of GTK's: create, getSelectFilePath and
// __nativeObj, the argument and native-object errors, the paths that reach the script (non-ASCII,
// non-BMP, bytes that are not UTF-8), and the lifetimes: "create" frees the previous device, whose script
// object then reports the invalid native object instead of reaching freed memory.
#include <js/PropertyAndElement.h>

#include <memory>
#include <string>
#include <vector>

#include "manual/PcDevice.h"
#include "manual/jsb_pc_auto.h"
#include "platform/jsb/ObjectLinks.h"
#include "tests/unit/jsb/JsTestSupport.h"

namespace {

// Replaces a blocking window with a preset path, and records the calls so that tests can tell
// whether a script call got as far as the dialog and with which filters.
class FakeFileDialog : public hostos::FileDialog {
  public:
    std::string chooseExistingFile(const std::vector<hostos::FileFilter>& filters) override {
        ++shown;
        lastFilters = filters;
        return answer;
    }
    std::string answer;
    int shown = 0;
    std::vector<hostos::FileFilter> lastFilters;
};

// What eval gives when getSelectFilePath is called on an object without a live native device. The
// part up to "Error: " is absent where a script catches the error itself and from the logged line.
constexpr const char* kInvalidNative =
    "throws: Error: js_cocos2dx_PcDevicegetSelectFilePath_getDescription : Invalid Native Object";

class PcDeviceBindingTest : public JsTest {
  protected:
    // The base set-up comes first because registration needs its context and global. An exception
    // left pending by registration stops the test here instead of surfacing in its first script.
    void SetUp() override {
        JsTest::SetUp();
        dialog = std::make_shared<FakeFileDialog>();
        pc::PcDevice::setFileDialog(dialog);
        register_all_pc(cx(), global());
        ASSERT_FALSE(JS_IsExceptionPending(cx()));
    }
    // The dialog is set through a static function, so it would outlast the fixture; clearing it
    // keeps this test's fake from serving a later one. The fake stays installed until the base
    // tear-down has finished.
    void TearDown() override {
        JsTest::TearDown();
        pc::PcDevice::setFileDialog(nullptr);
    }
    // The fixture keeps its own pointer so that a test can change the answer between calls and
    // read the counters afterwards.
    std::shared_ptr<FakeFileDialog> dialog;
};

using PcDeviceTable = ScriptTable<PcDeviceBindingTest>;

// The answer is set before the row's script runs, so rows that choose a file expect this path;
// both tables below share it.
TEST_P(PcDeviceTable, GivesExpectedValue) {
    dialog->answer = "/home/player/save.txt";
    expectRow();
}

// The two Object.keys rows list the enumerable members exactly, so adding one to the class or its
// prototype needs a change here. Assigning or deleting __nativeObj on an instance leaves it true,
// silently in sloppy code and with a TypeError in strict code. The last row shows that constructor
// arguments are passed on to _ctor: 3 + 4 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Class, PcDeviceTable,
    ::testing::Values(
        ScriptCase{"typeof pc.PcDevice", "function"},
        ScriptCase{"pc.PcDevice.create() instanceof pc.PcDevice", "true"},
        ScriptCase{"pc.PcDevice.create().getSelectFilePath()", "/home/player/save.txt"},
        ScriptCase{"var d = pc.PcDevice.create(); gc(); d.getSelectFilePath()", "/home/player/save.txt"},
        ScriptCase{"new pc.PcDevice().getSelectFilePath()", "/home/player/save.txt"},
        ScriptCase{"pc.PcDevice.create().__cppCreated", "true"},
        ScriptCase{"new pc.PcDevice().__cppCreated", "undefined"},
        ScriptCase{"pc.PcDevice.create().__nativeObj && new pc.PcDevice().__nativeObj && "
                   "pc.PcDevice.prototype.__nativeObj",
                   "true"},
        ScriptCase{"var d = pc.PcDevice.create(); d.__nativeObj = false; delete d.__nativeObj; d.__nativeObj",
                   "true"},
        ScriptCase{
            "'use strict'; try { pc.PcDevice.create().__nativeObj = 1; 'assigned' } catch (e) { e.name }",
            "TypeError"},
        ScriptCase{"Object.keys(pc.PcDevice.prototype).sort().join()", "__nativeObj,getSelectFilePath"},
        ScriptCase{"Object.keys(pc.PcDevice).join()", "create"},
        ScriptCase{"pc.PcDevice.prototype._ctor = function (a, b) { this.args = a + b; }; new pc.PcDevice(3, "
                   "4).args",
                   "7"}));

// In the row with two devices, a is still held by a variable and survives gc(), yet fails because
// the second create freed its device. The last row catches the error in the script, which shows
// that it is an ordinary exception with a readable message.
INSTANTIATE_TEST_SUITE_P(
    Errors, PcDeviceTable,
    ::testing::Values(
        ScriptCase{"pc.PcDevice.create(1)",
                   "throws: Error: js_cocos2dx_PcDevice_create : wrong number of arguments"},
        ScriptCase{"pc.PcDevice.create().getSelectFilePath(1)",
                   "throws: Error: js_cocos2dx_PcDevicegetSelectFilePath_getDescription : wrong number of "
                   "arguments: 1, was expecting 0"},
        ScriptCase{"pc.PcDevice.prototype.getSelectFilePath()", kInvalidNative},
        ScriptCase{"pc.PcDevice.prototype.getSelectFilePath.call({})", kInvalidNative},
        ScriptCase{"var a = pc.PcDevice.create(); var b = pc.PcDevice.create(); gc(); a.getSelectFilePath()",
                   kInvalidNative},
        ScriptCase{"try { pc.PcDevice.create(1, 2); } catch (e) { 'caught ' + e.message }",
                   "caught js_cocos2dx_PcDevice_create : wrong number of arguments"}));

TEST_F(PcDeviceBindingTest, CreateFreesThePreviousDeviceAndLinksTheNewOne) {
    EXPECT_EQ(eval("var first = pc.PcDevice.create(); first.getSelectFilePath(); 1"), "1");
    EXPECT_EQ(eval("var second = pc.PcDevice.create(); second === first"), "false");
    // Rooted so that the collector keeps the object alive and the value up to date if it moves the
    // object.
    JS::RootedValue second(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "second", &second));
    // The native device must lead back to the very object the script holds, not to another wrapper
    // for the same device.
    EXPECT_EQ(jsb::objectForNative(pc::PcDevice::current()), &second.toObject());
    EXPECT_EQ(eval("first.getSelectFilePath()"), kInvalidNative);
    EXPECT_EQ(eval("second.getSelectFilePath()"), "");
    // One call on first before it was cut off and one on second; the failed call on first must not
    // have opened the dialog.
    EXPECT_EQ(dialog->shown, 2);
}

// The trailing 1 makes the script's result a number, so neither a variable nor the result holds
// the new object and collect() may free it.
TEST_F(PcDeviceBindingTest, ScriptObjectOfACollectedCreateIsMadeAgain) {
    EXPECT_EQ(eval("pc.PcDevice.create(); 1"), "1");
    collect();
    // The link has to be cleared with the object, or this lookup would return a pointer to
    // collected memory.
    EXPECT_EQ(jsb::objectForNative(pc::PcDevice::current()), nullptr);
    EXPECT_EQ(eval("var d = pc.PcDevice.create(); d.getSelectFilePath()"), "");
}

TEST_F(PcDeviceBindingTest, DialogGetsTheTwoFiltersAndItsPathReachesTheScript) {
    // Each path is paired with a JavaScript literal. The bytes F0 9F 98 80 are U+1F600, which lies
    // outside the BMP and so must arrive as the surrogate pair d83d de00. The doubled backslashes
    // leave the escapes for the script engine to resolve.
    const std::vector<std::pair<std::string, const char*>> paths = {
        {"", "''"},
        {"/tmp/a b/file.TXT", "'/tmp/a b/file.TXT'"},
        {"/tmp/\xE4\xB8\xAD\xE6\x96\x87/\xF0\x9F\x98\x80.txt", "'/tmp/\\u4e2d\\u6587/\\ud83d\\ude00.txt'"},
        {"/tmp/\xD6\xD0\xCE\xC4.txt", "null"},  // code page 936 bytes: not UTF-8
    };
    // Comparing inside the script with === keeps null apart from the string 'null', which would
    // look alike once converted to text.
    for (const auto& [path, literal] : paths) {
        dialog->answer = path;
        EXPECT_EQ(eval(std::string("pc.PcDevice.create().getSelectFilePath() === ") + literal), "true")
            << literal;
    }
    ASSERT_EQ(dialog->lastFilters.size(), 2u);
    EXPECT_EQ(dialog->lastFilters[0].name, "ALL");
    EXPECT_EQ(dialog->lastFilters[0].pattern, "*.*");
    EXPECT_EQ(dialog->lastFilters[1].name, "Text");
    EXPECT_EQ(dialog->lastFilters[1].pattern, "*.TXT");
}

TEST_F(PcDeviceBindingTest, InvalidNativeObjectIsLoggedWithTheBindingErrorLine) {
    EXPECT_EQ(eval("pc.PcDevice.prototype.getSelectFilePath()"), kInvalidNative);
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(logLines().size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test. File and line
    // number are checked loosely, so edits to the binding don't break it.
    EXPECT_EQ(logLines()[0].rfind("jsb: ERROR: File ", 0), 0u) << logLines()[0];
    EXPECT_NE(logLines()[0].find("jsb_pc_auto.cpp: Line: "), std::string::npos) << logLines()[0];
    EXPECT_NE(logLines()[0].find(", Function: js_cocos2dx_PcDevicegetSelectFilePath_getDescription"),
              std::string::npos);
    EXPECT_EQ(logLines()[1], "js_cocos2dx_PcDevicegetSelectFilePath_getDescription : Invalid Native Object");
    // The native object is checked before the dialog is opened.
    EXPECT_EQ(dialog->shown, 0);
}

// Both variables keep their script objects alive, so the calls below really run on objects whose
// links were dropped, one made by create and one by the constructor.
TEST_F(PcDeviceBindingTest, TeardownCutsEveryDeviceObjectOff) {
    EXPECT_EQ(eval("var made = pc.PcDevice.create(); var constructed = new pc.PcDevice(); 1"), "1");
    jsb::dropAllLinks(cx());
    EXPECT_EQ(eval("made.getSelectFilePath()"), kInvalidNative);
    EXPECT_EQ(eval("constructed.getSelectFilePath()"), kInvalidNative);
}

using PcRegistrationTest = JsTest;

// The plain JsTest fixture doesn't register the class, so the script can define pc before the hook
// runs. The kept extra property and the identity check show that the object is extended in place.
TEST_F(PcRegistrationTest, HookUsesAnExistingNamespaceObjectAndReplacesAnythingElse) {
    EXPECT_EQ(eval("var pc = { extra: 'kept' }; var before = pc; 1"), "1");
    register_all_pc(cx(), global());
    EXPECT_EQ(eval("pc === before && pc.extra + ' ' + typeof pc.PcDevice.create"), "kept function");
}

class PcNamespaceTable : public PcRegistrationTest, public ::testing::WithParamInterface<const char*> {};

// A script-declared "var pc" is a permanent property of the global: it is assigned, not redefined.
TEST_P(PcNamespaceTable, HookReplacesANamespaceThatIsNotAnObject) {
    // The appended 1 gives every declaration the same result, whatever its own value would be.
    EXPECT_EQ(eval(std::string(GetParam()) + " 1"), "1");
    register_all_pc(cx(), global());
    EXPECT_EQ(eval("typeof pc.PcDevice"), "function") << GetParam();
}

// The first row makes an ordinary, deletable property, the others permanent ones. null needs its
// own row because typeof null is "object", though it can hold no properties.
INSTANTIATE_TEST_SUITE_P(NotAnObject, PcNamespaceTable,
                         ::testing::Values("globalThis.pc = 3;", "var pc = 3;", "var pc;", "var pc = null;"));

}  // namespace
