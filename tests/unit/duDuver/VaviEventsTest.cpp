// Event delivery to the script listener: the callback's `this` and argument, texts that parse, several
// nodes (each text once per node, in init order), setListener(null, t), a throwing callback, events
// before any setListener, bytes that are not UTF-8, destroy from inside the callback (the SDK released
// for all, later events reach no node), destroy twice, initSDK after destroy, and the finalizer-shaped
// release, after which the facade never calls the node again.
#include <js/PropertyAndElement.h>

#include "manual/duDuver/IMDispatchMsgListener.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "tests/unit/duDuver/VaviFixture.h"
#include "voice/YVTool.h"

namespace {

const char* const kLoginOk = R"({"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":"ok"})";

class VaviEvents : public VaviTest {
  protected:
    void SetUp() override {
        VaviTest::SetUp();
        ASSERT_EQ(eval("var seen = [];"
                       "function record(text) { 'use strict'; seen.push({self: this, text: text}); }"
                       "function texts() { return seen.map(function (s) { return s.text; }).join('\\n'); }"
                       "var n = vavi.IMDispatchMsgNode.getInstance(); n.initSDK(7); 'ready'"),
                  "ready");
    }
    // A login answer with this result and msg, delivered.
    void login(const std::string& resultAndMsg) {
        ASSERT_EQ(eval("inject(0x11003, " + resultAndMsg + ")"), "true");
        pump();
    }
};

TEST_F(VaviEvents, CallbackGetsTheTextWithTargetAsThis) {
    ASSERT_EQ(eval("var target = {name: 't'}; n.setListener(record, target); 'set'"), "set");
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("texts()"), kLoginOk);
    EXPECT_EQ(eval("seen[0].self === target && typeof seen[0].text"), "string");
    EXPECT_EQ(eval("var o = JSON.parse(seen[0].text); o.name + ' ' + o.result + ' ' + o.msg"),
              "YVSDK_LOGIN_COMPLETED 0 ok");
}

TEST_F(VaviEvents, TargetThatIsNoObjectGivesNullThis) {
    ASSERT_EQ(eval("n.setListener(record, 5); 'set'"), "set");
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length + ' ' + (seen[0].self === null)"), "1 true");
}

// The two setters without a caller in the host replace one value each and keep the other.
TEST_F(VaviEvents, CallbackAndTargetSetOneByOne) {
    ASSERT_EQ(eval("var t2 = {id: 2}; 'ok'"), "ok");
    JS::RootedValue target(cx());
    JS::RootedValue callback(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "t2", &target));
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "record", &callback));
    IMDispatchMsgListener* listener = IMDispatchMsgListener::getInstance();
    listener->setCallbackTarget(cx(), target);
    listener->setCallbackFunction(cx(), callback);
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length + ' ' + (seen[0].self === t2)"), "1 true");
    JS::RootedValue none(cx(), JS::NullValue());
    listener->setCallbackTarget(cx(), none);
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length + ' ' + (seen[1].self === null)"), "2 true");
}

TEST_F(VaviEvents, EventsBeforeSetListenerOrAfterNullReachNoScript) {
    login("1, 0, 2, 'early'");
    ASSERT_EQ(eval("n.setListener(record, null); 'set'"), "set");
    login("1, 0, 2, 'ok'");
    ASSERT_EQ(eval("n.setListener(null, {}); 'cleared'"), "cleared");
    login("1, 0, 2, 'late'");
    EXPECT_EQ(eval("texts()"), kLoginOk);
}

TEST_F(VaviEvents, EachNodeDeliversEachTextInInitOrder) {
    ASSERT_EQ(eval("var second = vavi.IMDispatchMsgNode.getInstance();"
                   "n.setListener(function (t) { seen.push({text: 'n ' + t}); }, null);"
                   "'set'"),
              "set");
    login("1, 0, 2, 'ok'");
    // One callback for all nodes: it cannot tell them apart, so both texts are the same.
    EXPECT_EQ(eval("texts()"), std::string("n ") + kLoginOk + "\nn " + kLoginOk);
    ASSERT_EQ(eval("inject(0x19015, 1, 'e', 2, 200)"), "true");
    pump();
    EXPECT_EQ(eval("seen.length"), "4");
}

TEST_F(VaviEvents, ThrowingCallbackIsReportedAndLeavesNothingPending) {
    ASSERT_EQ(eval("var calls = 0; n.setListener(function (t) { calls++; throw new Error('listener broke'); "
                   "}, null);"
                   "'set'"),
              "set");
    login("1, 0, 2, 'ok'");
    login("1, 5, 2, 'again'");
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    EXPECT_EQ(eval("calls"), "2");
    int reported = 0;
    for (const std::string& line : logLines()) reported += line.find("listener broke") != std::string::npos;
    EXPECT_EQ(reported, 2);
}

TEST_F(VaviEvents, TextWithBytesThatAreNotUtf8ArrivesAsAString) {
    ASSERT_EQ(eval("n.setListener(record, null); 'set'"), "set");
    ASSERT_EQ(eval("inject(0x19002, 1, 40, 2, '/w/x', 3, 'e', 4, 0)"), "true");  // a valid one first
    pump();
    // Injected through the seam as raw bytes: the service is told the path in a code page, not UTF-8.
    voicesdk::control::Fields fields = {
        voicesdk::control::Field::u32(1, 40), voicesdk::control::Field::str(2, "/w/\xD3\xEF\xD2\xF4.amr"),
        voicesdk::control::Field::str(3, "e"), voicesdk::control::Field::u32(4, 0)};
    ASSERT_TRUE(voicesdk::control::injectAnswer(0x19002, fields));
    pump();
    EXPECT_EQ(eval("seen.length"), "2");
    EXPECT_EQ(eval("JSON.parse(seen[1].text).path"),
              "/w/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.amr");
}

TEST_F(VaviEvents, DestroyInsideTheCallbackReleasesTheSdkForAllNodes) {
    ASSERT_EQ(
        eval("var second = vavi.IMDispatchMsgNode.getInstance(); second.initSDK(7); var destroyed = false;"
             "n.setListener(function (t) { seen.push({text: t});"
             " if (!destroyed) { destroyed = true; n.destroy(); } }, null); 'set'"),
        "set");
    login("1, 0, 2, 'ok'");
    // n was first on the list and destroyed itself; second, after it, still heard this answer.
    EXPECT_EQ(eval("seen.length"), "2");
    EXPECT_FALSE(YVSDK::YVTool::getInstance()->isInit());
    // Released for all: nothing arrives, and second's requests reach a facade that refuses them.
    EXPECT_EQ(eval("inject(0x11003, 1, 0, 2, 'late')"), "false");
    EXPECT_EQ(eval("second.startRecord()"), "false");
    // A new node starts the SDK again; n never hears anything again.
    ASSERT_EQ(eval("var third = vavi.IMDispatchMsgNode.getInstance(); third.initSDK(7); 'again'"), "again");
    EXPECT_TRUE(YVSDK::YVTool::getInstance()->isInit());
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length"), "4");
}

TEST_F(VaviEvents, DestroyTwiceThenInitSdkAgainBringsNoEvents) {
    ASSERT_EQ(eval("sent(); n.destroy(); sent()"), "0x11004");
    EXPECT_EQ(eval("n.destroy(); sent()"), "");  // the logout is tried again; the released facade refuses it
    ASSERT_EQ(eval("n.initSDK(7); 'again'"), "again");
    EXPECT_TRUE(YVSDK::YVTool::getInstance()->isInit());
    int inited = 0;
    for (const std::string& line : logLines())
        inited += line == "[IMDispatchMsgNode::initSDK] _sdk_inited ===== 1";
    EXPECT_EQ(inited, 2);
    EXPECT_EQ(eval("n.initSDK(7); logged('[IMDispatchMsgNode::initSDK]')"),
              "[IMDispatchMsgNode::initSDK] appid ===== 7");
    ASSERT_EQ(eval("var m = vavi.IMDispatchMsgNode.getInstance(); m.setListener(record, null); 'set'"),
              "set");
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length"), "1");  // from m only
}

TEST_F(VaviEvents, ReleasedNodeIsUnlinkedAndNeverCalled) {
    ASSERT_EQ(
        eval("var r = vavi.IMDispatchMsgNode.getInstance(); n.setListener(record, null); __releaseNode(r);"
             "'released'"),
        "released");
    EXPECT_EQ(eval("r.initSDK(1)"), "throws: Error: js_IMDispatchMsgNode_initSDK : Invalid Native Object");
    login("1, 0, 2, 'ok'");
    EXPECT_EQ(eval("seen.length"), "1");  // from n only
}

}  // namespace
