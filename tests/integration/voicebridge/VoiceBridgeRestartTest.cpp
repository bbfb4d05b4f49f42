// The script listener across the host's error forwarding and a restart: a throwing callback reaches
// "__load_script_failed_callback" and leaves the next delivery working; after a restart the old runtime's
// callback is never called, nothing is delivered until a new setListener, and then the nodes of both
// runtimes deliver to the new callback.
#include "platform/voicesdk/VoiceServiceControl.h"
#include "tests/integration/voicebridge/VoiceHostFixture.h"

namespace {

namespace control = voicesdk::control;

void injectLogin(const std::string& msg) {
    ASSERT_TRUE(control::injectAnswer(0x11003, {control::Field::u32(1, 0), control::Field::str(2, msg)}));
}

class VoiceBridgeRestart : public VoiceHostTest {};

TEST_F(VoiceBridgeRestart, ThrowingCallbackAndRestart) {
    ASSERT_TRUE(launch());
    ASSERT_EQ(eval("node.setListener(function (t) { throw new Error('voice listener broke'); }, null);"
                   "node.initSDK(1); 'ok'"),
              "ok");
    injectLogin("first");
    frames(4);
    EXPECT_EQ(eval("failures.length + ' ' + /voice listener broke/.test(failures[0])"), "1 true");
    ASSERT_EQ(eval("listen(); 'ok'"), "ok");
    injectLogin("second");
    frames(4);
    EXPECT_EQ(eval("take()"), R"({"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":"second"})");

    ASSERT_EQ(
        eval("node.setListener(function (t) { cc.log('old callback ' + t); }, null); __restartVM(); 'asked'"),
        "asked");
    frames(2);  // the restart runs at the start of a frame; main.js runs again and makes a new node
    ASSERT_EQ(linesWith("voice fixture ready").size(), 2u);
    injectLogin("before listener");
    frames(4);
    EXPECT_EQ(eval("texts.length"), "0");
    ASSERT_EQ(eval("listen(); 'ok'"), "ok");
    injectLogin("after");
    frames(4);
    const std::string text = R"({"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":"after"})";
    EXPECT_EQ(eval("take()"), text + "\n" + text);  // the old runtime's node, then the new one
    EXPECT_TRUE(linesWith("old callback").empty());
}

}  // namespace
