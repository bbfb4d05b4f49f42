// The voice pump through the real node and director on a headless view: the node, never added to a
// scene, delivers one queued answer per frame in arrival order, stays silent on an empty queue, and a
// second start schedules nothing more.
#include "platform/engine/cocos2d.h"
#include "tests/support/TempDirectory.h"
#include "tests/unit/voice/VoiceTestSupport.h"
#include "voice/DispatchMsgNode.h"

namespace {

using namespace voicetest;
using namespace YVSDK;

class FlowListener : public YVListern::YVRecordVoiceListern {
public:
    void onRecordVoiceListern(RecordVoiceNotify* notify) override { volumes += std::to_string(notify->volume) + ","; }
    std::string volumes;
};

class VoicePumpTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        voicesdk::control::useTestClock(true);
        director = cocos2d::Director::getInstance();
        director->setOpenGLView(cocos2d::HeadlessGLView::create("voice", cocos2d::Size(64, 64)));
        (void)stdoutOf([&] { YVTool::getInstance()->initSDK(7, data.path() + "/sdk", false, false); });
        ASSERT_TRUE(YVTool::getInstance()->isInit());
        YVTool::getInstance()->addRecordVoiceListern(&listener);
    }
    void TearDown() override {
        YVTool::getInstance()->delRecordVoiceListern(&listener);
        if (node != nullptr) node->release();
        cocos2d::Director::destroyInstance();
        cocos2d::AutoreleasePool::getCurrent()->clear();
        VoiceTest::TearDown();
    }
    std::string frame() {
        return stdoutOf([&] { director->mainLoop(1.0f / 60); });
    }
    // An answer as the SDK delivers it, on this thread.
    void arrive(uint32_t cmdId, const Fields& fields) {
        YV_PARSER parser = makeParser(fields);
        onSDKMessage(nullptr, cmdId, parser, 0);
        voicesdk::control::freeParser(parser);
    }

    testfs::TempDirectory data;
    cocos2d::Director* director = nullptr;
    DispatchMsgNode* node = nullptr;
    FlowListener listener;
};

TEST_F(VoicePumpTest, OneAnswerPerFrameInArrivalOrderThroughTheNode) {
    node = DispatchMsgNode::create();
    ASSERT_NE(node, nullptr);
    node->retain();
    EXPECT_EQ(stdoutOf([&] { node->startDispatch(); }), "[DispatchMsgNode::startDispatch]\n");
    EXPECT_EQ(stdoutOf([&] { node->startDispatch(); }), "");
    EXPECT_EQ(frame(), "");  // empty queue: silent

    arrive(0x19015, {Field::u8(2, 1)});
    std::string dropped = stdoutOf([&] { arrive(0x19016, {Field::u32(1, 50)}); });
    EXPECT_EQ(dropped, "YVRespondFactory not find: 0x19016 ");
    arrive(0x19015, {Field::u8(2, 2)});
    arrive(0x19022, {Field::u32(3, 9)});
    arrive(0x19015, {Field::u8(2, 3)});

    EXPECT_EQ(frame(), "");
    EXPECT_EQ(listener.volumes, "1,");
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(listener.volumes, "1,2,");
    EXPECT_EQ(frame(), "YunVa Yunvaflow upflow:9\nYunVa Yunvaflow downflow:0\nYunVa Yunvaflow allflow:0\n");
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(listener.volumes, "1,2,3,");
    EXPECT_EQ(frame(), "");  // one scheduling only: the second start added no second delivery
    EXPECT_EQ(director->getTotalFrames(), 6u);
}

TEST_F(VoicePumpTest, AnAnswerWithoutHandlerIsReportedAndReleasedAtDelivery) {
    node = DispatchMsgNode::create();
    node->retain();
    (void)stdoutOf([&] { node->startDispatch(); });
    const long live = ARef::liveCount();
    arrive(0x19015, {});
    YVTool::getInstance()->removeCallBack(0x19015, YVTool::getInstance());
    EXPECT_EQ(frame(), "CallBackFunc not find: 0x19015 ");
    EXPECT_EQ(ARef::liveCount(), live);
    EXPECT_EQ(listener.volumes, "");
}

}  // namespace
