// The voice facade's state rules, log lines and delivery, with the simulated service under it on the
// test clock. Answers are queued through the SDK callback on the test's own thread, so every frame's
// delivery is known in advance; what the service answers by itself is drained first.
#include <chrono>
#include <map>
#include <thread>

#include <unistd.h>

#include "tests/support/TempDirectory.h"
#include "tests/unit/voice/JsonReader.h"
#include "tests/unit/voice/VoiceTestSupport.h"

namespace {

using namespace voicetest;
using namespace YVSDK;
namespace control = voicesdk::control;

// Queues one answer as the SDK would deliver it.
void queueAnswer(uint32_t cmdId, const Fields& fields) {
    YV_PARSER parser = makeParser(fields);
    onSDKMessage(nullptr, cmdId, parser, 0);
    control::freeParser(parser);
}

class VoiceFacadeTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        control::useTestClock(true);
        tool = YVTool::getInstance();
    }
    void init() {
        const std::string out = stdoutOf([&] { tool->initSDK(1001, data.path() + "/sdk", false, true); });
        ASSERT_EQ(out, "YVIM_Init: Success.");
        ASSERT_TRUE(tool->isInit());
    }
    // The commands the service accepted since the last call; the service's own answers are dropped.
    std::vector<control::Command> sent() {
        EXPECT_TRUE(control::waitIdle());
        drainQueue();
        return control::takeReceivedCommands();
    }
    std::string sentIds() {
        std::string ids;
        for (const control::Command& command : sent()) {
            char text[16];
            std::snprintf(text, sizeof text, "%x ", command.cmdId);
            ids += text;
        }
        return ids;
    }
    std::string frame() {
        return stdoutOf([&] { tool->dispatchMsg(1.0f / 60); });
    }

    testfs::TempDirectory data;
    YVTool* tool = nullptr;
};

TEST_F(VoiceFacadeTest, BeforeInitEverySendIsRefusedAndNoStateSticks) {
    const struct {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"startRecord", [&] { return tool->startRecord("/r.amr", 0, "e"); }},
        {"stopRecord", [&] { return tool->stopRecord(); }},
        {"playRecord", [&] { return tool->playRecord("", "/p.amr", "e"); }},
        {"playFromUrl", [&] { return tool->playFromUrl("u", "e"); }},
        {"upLoadFile", [&] { return tool->upLoadFile("/p", "e"); }},
        {"downLoadFile", [&] { return tool->downLoadFile("u", "/s", "e"); }},
        {"speechSet", [&] { tool->speechSet(1, 0); return false; }},
        {"setRecord", [&] { tool->setRecord(10, true); return false; }},
        {"queryFlow", [&] { tool->queryFlow(); return false; }},
        {"getCPUserInfo", [&] { tool->getCPUserInfo(1, "t"); return false; }},
        {"cpLogin", [&] { tool->cpLogin("n", "u"); return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool result = true;
        EXPECT_EQ(stdoutOf([&] { result = c.call(); }), "YVSDK not Init.");
        EXPECT_FALSE(result);
        EXPECT_FALSE(tool->isRecording());
        EXPECT_FALSE(tool->isPlaying());
    }
    EXPECT_EQ(stdoutOf([&] { tool->cpLogout(); }), "request cp logout.YVSDK not Init.");
    EXPECT_EQ(stdoutOf([&] { tool->stopPlay(); }), "");  // nothing plays: nothing is even tried
}

TEST_F(VoiceFacadeTest, InitOnceReleaseAndInitAgainRegistersTheHandlersOnce) {
    control::failNextInit(YVIM_ERR_FAILED);
    EXPECT_EQ(stdoutOf([&] { tool->initSDK(1, data.path() + "/sdk", false, false); }), "YVIM_Init: Fail.");
    EXPECT_FALSE(tool->isInit());
    init();
    EXPECT_EQ(stdoutOf([&] { tool->initSDK(1, data.path() + "/other", false, false); }), "");
    EXPECT_EQ(stdoutOf([&] { tool->releaseSDK(); }), "");
    EXPECT_FALSE(tool->isInit());
    init();

    queueAnswer(0x19022, {Field::u32(3, 1), Field::u32(4, 2), Field::u32(5, 3)});
    EXPECT_EQ(frame(),
              "YunVa Yunvaflow upflow:1\nYunVa Yunvaflow downflow:2\nYunVa Yunvaflow allflow:3\n");

    tool->releaseSDK();
    queueAnswer(0x19022, {});
    EXPECT_EQ(frame(), "CallBackFunc not find: 0x19022 ");
}

TEST_F(VoiceFacadeTest, SendLinesNameTheCommand) {
    init();
    EXPECT_EQ(stdoutOf([&] { tool->queryFlow(); }), "YVIM_SendCmd: 0x19021 Success.");
    control::refuseCommand(0x19021, YVIM_ERR_REFUSED);
    EXPECT_EQ(stdoutOf([&] { tool->queryFlow(); }), "YVIM_SendCmd: 0x19021Fail.");
    EXPECT_EQ(sentIds(), "19021 ");
}

TEST_F(VoiceFacadeTest, RecordingIsRefusedUntilItsStopNoticeArrives) {
    init();
    EXPECT_TRUE(tool->startRecord(data / "a.amr", 0, "e"));
    bool second = true;
    EXPECT_EQ(stdoutOf([&] { second = tool->startRecord(data / "b.amr", 0, "e"); }), "isRecording");
    EXPECT_FALSE(second);
    EXPECT_TRUE(tool->stopRecord());
    EXPECT_TRUE(tool->isRecording());  // until the notice
    EXPECT_EQ(sentIds(), "19000 19001 ");
    queueAnswer(0x19002, {Field::u32(1, 20), Field::u32(4, 0)});
    (void)frame();
    EXPECT_FALSE(tool->isRecording());

    control::refuseCommand(0x19000, YVIM_ERR_REFUSED);
    EXPECT_FALSE(tool->startRecord(data / "c.amr", 0, "e"));
    EXPECT_FALSE(tool->isRecording());
}

TEST_F(VoiceFacadeTest, AFailedStopRecordAlsoForgetsThePlayback) {
    init();
    ASSERT_TRUE(tool->playRecord("", data / "missing.amr", "e"));
    EXPECT_FALSE(tool->playRecord("", data / "missing.amr", "e"));
    (void)sent();  // the service's failed play answer is dropped: the state stays set
    EXPECT_TRUE(tool->isPlaying());
    control::refuseCommand(0x19001, YVIM_ERR_REFUSED);
    EXPECT_FALSE(tool->stopRecord());
    EXPECT_FALSE(tool->isPlaying());
    EXPECT_TRUE(tool->playRecord("", data / "missing.amr", "e"));
    EXPECT_EQ(sentIds(), "19003 ");
}

TEST_F(VoiceFacadeTest, PlayFromUrlStopPlayAndTheirSendResults) {
    init();
    EXPECT_EQ(stdoutOf([&] { tool->stopPlay(); }), "");  // nothing plays: nothing sent
    control::refuseCommand(0x19003, YVIM_ERR_REFUSED);
    EXPECT_FALSE(tool->playFromUrl("u", "e"));  // a refused send is reported, not hidden
    EXPECT_FALSE(tool->isPlaying());
    EXPECT_TRUE(tool->playFromUrl("u", "e"));
    EXPECT_TRUE(tool->isPlaying());
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(tool->playFromUrl("v", "e")); }), "");  // playing: true, nothing sent
    tool->stopPlay();
    EXPECT_TRUE(tool->isPlaying());  // until the play-finished answer
    const std::vector<control::Command> commands = sent();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(describe(commands[0].fields), describe({Field::str(1, "u"), Field::str(2, ""), Field::str(3, "e")}));
    EXPECT_EQ(commands[1].cmdId, 0x19005u);
    queueAnswer(0x19004, {Field::u32(1, 0)});
    (void)frame();
    EXPECT_FALSE(tool->isPlaying());
    tool->releaseSDK();  // keeps both states
    EXPECT_FALSE(tool->isPlaying());
}

TEST_F(VoiceFacadeTest, LoginTextIsAJsonObjectOfTheTwoMembers) {
    init();
    const std::string nickname = std::string("a\"b\\c\n\x01 名字", 13);
    const std::string uid = "u\"}{\"x\":\"";
    tool->cpLogin(nickname, uid);
    const std::vector<control::Command> commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_EQ(commands[0].fields.size(), 1u);
    const std::string& text = commands[0].fields[0].text;
    std::map<std::string, std::string> members;
    std::string order;
    ASSERT_TRUE(readFlatJsonObject(text, members, &order)) << text;
    EXPECT_EQ(order, "nickname,uid,");
    EXPECT_EQ(members["nickname"], nickname);
    EXPECT_EQ(members["uid"], uid);
    EXPECT_EQ(text.rfind("{\"nickname\":\"", 0), 0u);  // written without spaces
}

class LoginRecorder : public YVListern::YVLoginListern {
public:
    void onLoginListern(CPLoginResponce* respond) override {
        // Stdout written by the facade before the listener runs would show up here.
        journal += "[listener " + std::to_string(respond->result) + "]";
        if (onCall) onCall();
    }
    std::string journal;
    std::function<void()> onCall;
};

TEST_F(VoiceFacadeTest, LoginAnswerNotifiesFirstThenLogsAndSetsSpeechOnSuccessOnly) {
    init();
    LoginRecorder listener;
    tool->addLoginListern(&listener);
    queueAnswer(0x11003, {Field::u32(1, 0), Field::str(2, "")});
    std::string out;
    listener.onCall = [&] { out += "{" + std::to_string(sent().size()) + " sent}"; };
    out += frame();
    EXPECT_EQ(out, "{0 sent}YunVa CP Login Success.YVIM_SendCmd: 0x19008 Success.");
    std::vector<control::Command> commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(describe(commands[0].fields), describe({Field::u8(1, 1), Field::u8(2, 0)}));

    queueAnswer(0x11003, {Field::u32(1, 5), Field::str(2, "bad uid")});
    listener.onCall = nullptr;
    EXPECT_EQ(frame(), "YunVa CP Login Failed:bad uid");
    EXPECT_EQ(listener.journal, "[listener 0][listener 5]");
    EXPECT_TRUE(sent().empty());
    tool->delLoginListern(&listener);
}

TEST_F(VoiceFacadeTest, OneAnswerPerFrameInArrivalOrderAndSilentWhenEmpty) {
    init();
    EXPECT_EQ(frame(), "");
    queueAnswer(0x19022, {Field::u32(3, 1)});
    EXPECT_EQ(stdoutOf([] { queueAnswer(0x19016, {}); }), "YVRespondFactory not find: 0x19016 ");  // dropped
    queueAnswer(0x19022, {Field::u32(3, 2)});
    queueAnswer(0x19022, {Field::u32(3, 3)});
    EXPECT_EQ(frame().substr(0, 24), "YunVa Yunvaflow upflow:1");
    EXPECT_EQ(frame().substr(0, 24), "YunVa Yunvaflow upflow:2");
    EXPECT_EQ(frame().substr(0, 24), "YunVa Yunvaflow upflow:3");
    EXPECT_EQ(frame(), "");
}

TEST_F(VoiceFacadeTest, RemoveCallBackTakesOneMatchingSlotAndErasesAnEmptyId) {
    init();
    YVTool other;  // a second object only to bind slots to; the process-wide facade stays tool
    ASSERT_EQ(YVTool::getInstance(), tool);
    tool->removeCallBack(0x12345, tool);  // no entry: nothing
    tool->removeCallBack(0x19022, &other);  // no slot bound to it: nothing
    queueAnswer(0x19022, {});
    EXPECT_NE(frame().find("allflow"), std::string::npos);
    tool->removeCallBack(0x19022, tool);
    queueAnswer(0x19022, {});
    EXPECT_EQ(frame(), "CallBackFunc not find: 0x19022 ");
}

class FlowCounter : public YVListern::YVStopRecordListern {
public:
    void onStopRecordListern(RecordStopNotify*) override {
        ++calls;
        if (onCall) onCall();
    }
    int calls = 0;
    std::function<void()> onCall;
};

TEST_F(VoiceFacadeTest, ListenersRemovedDuringANotificationAreNotCalledAndAddedOnesWait) {
    init();
    FlowCounter first, second, third, late;
    tool->addStopRecordListern(&first);
    tool->addStopRecordListern(&second);
    tool->addStopRecordListern(&third);
    first.onCall = [&] {
        tool->delStopRecordListern(&first);   // itself
        tool->delStopRecordListern(&second);  // one not yet called
        tool->addStopRecordListern(&late);    // waits for the next answer
    };
    queueAnswer(0x19002, {});
    (void)frame();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(late.calls, 0);
    queueAnswer(0x19002, {});
    (void)frame();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(third.calls, 2);
    EXPECT_EQ(late.calls, 1);
    tool->delStopRecordListern(&third);
    tool->delStopRecordListern(&late);
}

TEST_F(VoiceFacadeTest, ReleasingOrReinitialisingDuringADispatchTouchesNoRemovedSlot) {
    init();
    // A second login slot on the facade, so that a removed one would still be walked to.
    tool->addCallBack(0x11003, tool, &YVTool::onCPLoginResponce);
    LoginRecorder listener;
    tool->addLoginListern(&listener);
    listener.onCall = [&] {
        tool->releaseSDK();                   // removes one of the two login slots
        tool->removeCallBack(0x11003, tool);  // and the other
        listener.onCall = nullptr;
    };
    queueAnswer(0x11003, {Field::u32(1, 0)});
    EXPECT_EQ(frame(), "YunVa CP Login Success.YVSDK not Init.");
    EXPECT_EQ(listener.journal, "[listener 0]");  // the second slot was never called

    init();
    listener.journal.clear();
    listener.onCall = [&] {
        tool->releaseSDK();
        tool->initSDK(1001, data.path() + "/sdk", false, true);  // new handlers wait for the next answer
        listener.onCall = nullptr;
    };
    queueAnswer(0x11003, {Field::u32(1, 7)});
    (void)frame();
    EXPECT_EQ(listener.journal, "[listener 7]");
    queueAnswer(0x11003, {Field::u32(1, 8)});
    (void)frame();
    EXPECT_EQ(listener.journal, "[listener 7][listener 8]");  // once: one set of handlers
    tool->delLoginListern(&listener);
}

}  // namespace

namespace {

TEST_F(VoiceFacadeTest, ReleaseAtExitStopsTheServiceSoNoAnswerArrivesAfterIt) {
    init();
    EXPECT_TRUE(control::injectAnswer(0x19015, {}));
    YVTool::releaseAtExit();
    EXPECT_FALSE(tool->isInit());
    EXPECT_FALSE(control::injectAnswer(0x19015, {}));
    YVTool::releaseAtExit();  // nothing to release: nothing happens
    EXPECT_EQ(frame(), "CallBackFunc not find: 0x19015 ");  // queued before the release: still released
}

TEST(VoiceSyncQueue, PopsInOrderLeavesTheOutElementOnEmptyAndReleasesWhatIsLeft) {
    const long live = ARef::liveCount();
    {
        CYVSyncQueue<YVMsgData> queue;
        YVMsgData out{77, nullptr};
        EXPECT_FALSE(queue.pop(out));
        EXPECT_EQ(out.cmdId, 77);
        queue.push({1, new RecordVoiceNotify()});
        queue.push({2, new RecordVoiceNotify()});
        queue.push({3, new RecordVoiceNotify()});
        ASSERT_TRUE(queue.pop(out));
        EXPECT_EQ(out.cmdId, 1);
        out.respond->release();
        EXPECT_EQ(ARef::liveCount(), live + 2);
    }
    EXPECT_EQ(ARef::liveCount(), live);  // the two still queued went with the queue
}

}  // namespace

namespace {

// A process that ends through exit() while answers keep arriving: the SDK is released before the queue
// is destroyed, so no answer is pushed into freed storage (ASan would abort the child).
TEST(VoiceExitDeathTest, ExitWithAnswersArrivingReleasesTheSdkFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testfs::TempDirectory data;
    EXPECT_EXIT(
        {
            std::fclose(stdout);  // the facade's lines are of no interest here
            YVTool::getInstance()->initSDK(1, data / "sdk", false, false);
            std::thread injector([] {
                for (;;) (void)control::injectAnswer(0x19015, {Field::u8(2, 9)});
            });
            injector.detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            alarm(10);  // a teardown that hangs on a live SDK thread ends the child by signal
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
