// The bridge node on the real facade: every kind of answer reaches each listening node in the order the
// nodes ran init, the reconnect answer reaches none, initSDK once per node (also when the facade's start
// failed), and a deleted node is off the facade's lists (also when it stood on them twice).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/YVIM.h"
#include "voice/IMDispatchMsgNode.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVResponds.h"
#include "voice/YVTool.h"

namespace {

struct RecordingDelegate : IMDispatchMsgNode::Delegate {
    void onMessage(IMDispatchMsgNode* node, const std::string& text) override {
        got.emplace_back(node, text);
    }
    std::vector<std::pair<IMDispatchMsgNode*, std::string>> got;
};

class NodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/voice-node-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(setenv("XDG_DATA_HOME", folder_.c_str(), 1), 0);
        voicesdk::control::reset();
        cocos2d::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        YVSDK::YVTool* tool = YVSDK::YVTool::getInstance();
        if (tool->isInit()) tool->releaseSDK();
        cocos2d::setLogSink(nullptr);
        voicesdk::control::reset();
        std::filesystem::remove_all(folder_);
    }
    // Queues an answer as the SDK callback would and delivers it, handlers registered for the time.
    static void deliver(int32_t cmdId, YVSDK::YaYaRespondBase* respond) {
        YVSDK::YVTool* tool = YVSDK::YVTool::getInstance();
        tool->registerHandlers();
        g_yvMsgQueue.push(YVSDK::YVMsgData{cmdId, respond});
        tool->dispatchMsg(0);
        tool->removeHandlers();
    }
    int linesEqual(const std::string& text) const {
        int count = 0;
        for (const std::string& line : lines_) count += line == text;
        return count;
    }

    std::string folder_;
    std::vector<std::string> lines_;
};

TEST_F(NodeTest, EveryAnswerReachesEachNodeInInitOrder) {
    RecordingDelegate delegate;
    IMDispatchMsgNode* first = new IMDispatchMsgNode();
    IMDispatchMsgNode* second = new IMDispatchMsgNode();
    ASSERT_TRUE(second->init(&delegate));  // second runs init first
    ASSERT_TRUE(first->init(&delegate));

    auto* stop = new YVSDK::RecordStopNotify();
    stop->time = 60;
    stop->path = "/p";
    deliver(0x19002, stop);
    deliver(0x19004, new YVSDK::StartPlayVoiceRespond());
    deliver(0x19009, new YVSDK::SpeechStopRespond());
    deliver(0x19011, new YVSDK::UpLoadFileRespond());
    deliver(0x19013, new YVSDK::DownLoadFileRespond());
    deliver(0x19015, new YVSDK::RecordVoiceNotify());
    auto* login = new YVSDK::CPLoginResponce();
    login->result = 9;
    deliver(0x11003, login);
    deliver(0x11013, new YVSDK::ReconnectionNotify());  // no node listens for reconnects

    ASSERT_EQ(delegate.got.size(), 14u);
    const char* const names[] = {"YVSDK_STOP_RECORD",      "YVSDK_PLAY_COMPLETED", "YVSDK_SPEECH_FINISH",
                                 "YVSDK_UPLOAD_COMPLETED", "YVSDK_DOWNLOAD",       "YVSDK_VOICE_CHANGE",
                                 "YVSDK_LOGIN_COMPLETED"};
    for (size_t i = 0; i < delegate.got.size(); i += 2) {
        EXPECT_EQ(delegate.got[i].first, second);
        EXPECT_EQ(delegate.got[i + 1].first, first);
        EXPECT_EQ(delegate.got[i].second, delegate.got[i + 1].second);
        EXPECT_NE(delegate.got[i].second.find(names[i / 2]), std::string::npos) << delegate.got[i].second;
    }
    EXPECT_EQ(delegate.got[0].second,
              R"({"name":"YVSDK_STOP_RECORD","result":0,"time":60,"path":"/p","ext":""})");
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::onStopRecordListern] Time:60, Path:/p Ext:"), 2);
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::onReConnectListern] ReConnect CallBack."), 0);
    first->release();
    second->release();
}

TEST_F(NodeTest, DeletedNodeIsOffTheListsEvenWhenItStoodTwice) {
    RecordingDelegate delegate;
    IMDispatchMsgNode* node = new IMDispatchMsgNode();
    ASSERT_TRUE(node->init(&delegate));
    ASSERT_TRUE(node->init(&delegate));
    deliver(0x19015, new YVSDK::RecordVoiceNotify());
    EXPECT_EQ(delegate.got.size(), 2u);
    node->release();  // deleted: the facade must not call it (ASan would see it)
    deliver(0x19015, new YVSDK::RecordVoiceNotify());
    deliver(0x11003, new YVSDK::CPLoginResponce());
    EXPECT_EQ(delegate.got.size(), 2u);
}

TEST_F(NodeTest, InitSdkOncePerNodeAlsoWhenTheStartFailed) {
    voicesdk::control::failNextInit(YVIM_ERR_DIRECTORY);
    IMDispatchMsgNode* node = new IMDispatchMsgNode();
    node->initSDK(5, true);
    EXPECT_TRUE(node->isSdkInited());
    EXPECT_FALSE(YVSDK::YVTool::getInstance()->isInit());
    node->initSDK(5, true);  // the flag is set: the start is not tried again
    EXPECT_FALSE(YVSDK::YVTool::getInstance()->isInit());
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::initSDK] appid ===== 5"), 2);
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::initSDK] _sdk_inited ===== 1"), 1);
    // Its requests reach the facade, which refuses them while it is not initialised.
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::startRecord] has init"), 0);
    EXPECT_FALSE(node->startRecord(0, ""));
    EXPECT_EQ(linesEqual("[IMDispatchMsgNode::startRecord] has init"), 1);
    EXPECT_EQ(IMDispatchMsgNode::recordFile(), IMDispatchMsgNode::dataDirectory() + "test.amr");
    node->release();
}

}  // namespace
