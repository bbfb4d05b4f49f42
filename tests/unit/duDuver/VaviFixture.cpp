// The "vavi" test fixture (see VaviFixture.h).
#include "tests/unit/duDuver/VaviFixture.h"

#include <js/PropertyAndElement.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "manual/duDuver/jsb_IMDispatchMsgNode_bindings.h"
#include "platform/jsb/Conversions.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "voice/YVTool.h"

namespace {

namespace control = voicesdk::control;

// Puts a script context on top of the simulated voice service and gives scripts native helpers to
// watch and drive it. Commands caused by a script come back as text through sent(), while answers
// go in through inject() and reach the listeners once pump() has dispatched them. The helpers get
// no fixture object, so logged() reads the log through g_lines, which is set in SetUp and cleared
// in TearDown. TearDown releases the nodes while the context can still run scripts, and only then
// the facade, the context and the service.
std::string describe(const control::Command& command) {
    std::ostringstream out;
    // The hex setting stays on the stream, so without std::dec a field value of 30 would print as
    // 1e.
    out << std::hex << "0x" << command.cmdId << std::dec;
    for (const control::Field& field : command.fields) {
        out << ' ' << int(field.tag) << '=';
        if (field.type == control::Field::Type::String) {
            out << '"' << field.text << '"';
        } else {
            out << field.number;
        }
    }
    return out.str();
}

// Waits until the service is idle, so a command just issued is not missed. Taking the commands
// empties the list, so a second call right after gives an empty text.
bool scriptSent(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    (void)control::waitIdle();
    std::string text;
    for (const control::Command& command : control::takeReceivedCommands()) {
        text += (text.empty() ? "" : "; ") + describe(command);
    }
    args.rval().set(jsb::std_string_to_jsval(cx, text));
    return true;
}

std::vector<std::string>* g_lines = nullptr;

bool scriptLogged(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string prefix;
    if (!jsb::jsval_to_std_string(cx, args.get(0), &prefix)) {
        return false;
    }
    std::string found;
    // Runs through all lines and overwrites found, so the last match wins and no match gives an
    // empty text.
    for (const std::string& line : *g_lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found = line;
    }
    args.rval().set(jsb::std_string_to_jsval(cx, found));
    return true;
}

// inject(cmdId, [tag, value], ...): numbers as uint32 fields, strings as string fields.
bool scriptInject(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint32_t cmdId = 0;
    if (!jsb::jsval_to_uint32(cx, args.get(0), &cmdId)) {
        return false;
    }
    control::Fields fields;
    // A tag without a value is dropped: with argc 4 the pair at 1 and 2 is read, and i = 3 ends
    // the loop.
    for (unsigned i = 1; i + 1 < argc; i += 2) {
        uint32_t tag = 0;
        if (!jsb::jsval_to_uint32(cx, args[i], &tag)) {
            return false;
        }
        // The script type decides the field type, so '5' is sent as text and 5 as a number.
        if (args[i + 1].isString()) {
            std::string text;
            if (!jsb::jsval_to_std_string(cx, args[i + 1], &text)) return false;
            fields.push_back(control::Field::str(uint8_t(tag), text));
        } else {
            uint32_t number = 0;
            if (!jsb::jsval_to_uint32(cx, args[i + 1], &number)) return false;
            fields.push_back(control::Field::u32(uint8_t(tag), number));
        }
    }
    args.rval().setBoolean(control::injectAnswer(cmdId, fields));
    return true;
}

// Calls the binding's release directly, so a test need not wait for a garbage collection.
bool scriptReleaseNode(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.get(0).isObject()) {
        js_IMDispatchMsgNode_release(&args[0].toObject());
    }
    args.rval().setUndefined();
    return true;
}

}  // namespace

void VaviTest::SetUp() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vavi-binding-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(setenv("XDG_DATA_HOME", folder_.c_str(), 1), 0);
    control::reset();
    control::useTestClock(true);
    JsTest::SetUp();
    g_lines = const_cast<std::vector<std::string>*>(&logLines());
    register_all_IMDispatchMsgNode(cx(), global());
    ASSERT_FALSE(JS_IsExceptionPending(cx()));
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "sent", scriptSent, 0, 0));
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "logged", scriptLogged, 1, 0));
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "inject", scriptInject, 1, 0));
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "__releaseNode", scriptReleaseNode, 1, 0));
    // Every node made in the test is remembered for TearDown.
    ASSERT_EQ(eval("var __made = []; (function () { var cls = vavi.IMDispatchMsgNode, make = cls.getInstance;"
                   " cls.getInstance = function () { var o = make.apply(cls, arguments); __made.push(o); "
                   "return o; };"
                   "})(); 'ok'"),
              "ok");
}

void VaviTest::TearDown() {
    // A test may already have released a node itself, so release has to accept the same object
    // twice.
    EXPECT_EQ(eval("__made.forEach(__releaseNode); 'released'"), "released");
    YVSDK::YVTool* tool = YVSDK::YVTool::getInstance();
    if (tool->isInit()) tool->releaseSDK();
    // A failed stop (the SDK is released) clears the recording and playback states for the next test.
    (void)tool->stopRecord();
    pump();
    JsTest::TearDown();
    g_lines = nullptr;
    control::reset();
    std::filesystem::remove_all(folder_);
}

void VaviTest::pump(int frames) {
    (void)voicesdk::control::waitIdle();
    for (int i = 0; i < frames; ++i) YVSDK::YVTool::getInstance()->dispatchMsg(1.0f / 60);
}

// Moving the clock only makes answers due; the pump delivers them.
void VaviTest::advance(unsigned milliseconds) {
    EXPECT_TRUE(voicesdk::control::advanceClock(milliseconds));
    pump();
}
