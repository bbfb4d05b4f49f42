// Every road of the simulated voice service through the facade, on the service's test clock: login,
// recording with volume notices and the file it writes, playback lasting the recording's length, stop
// play, recognition, upload and download with progress, flow counters, each failure on demand, and an
// Init whose data directory cannot be made. Events are collected by a listener on every list, in the
// order the facade delivers them.
#include "tests/support/TempDirectory.h"
#include "tests/unit/voice/VoiceTestSupport.h"

namespace {

using namespace voicetest;
using namespace YVSDK;
namespace control = voicesdk::control;

// One object sits on all seven lists, so events of different kinds land in a single string in
// delivery order. Each is bracketed: result 7 with the message "account locked" reads "[login 7
// account locked]", and an empty message still leaves its space, as in "[login 0 ]". Volume
// notices are only counted.
class EventLog : public YVListern::YVLoginListern,
                 public YVListern::YVStopRecordListern,
                 public YVListern::YVFinishSpeechListern,
                 public YVListern::YVFinishPlayListern,
                 public YVListern::YVUpLoadFileListern,
                 public YVListern::YVDownLoadFileListern,
                 public YVListern::YVRecordVoiceListern {
public:
    void onLoginListern(CPLoginResponce* r) override { add("login " + n(r->result) + " " + r->msg); }
    // Time and path stay out of the event text, since the path changes with the temporary
    // directory; tests compare them through the two fields.
    void onStopRecordListern(RecordStopNotify* r) override {
        stopTime = r->time;
        stopPath = r->path;
        add("stop " + n(r->result) + " " + r->ext);
    }
    // The text comes from speech_msg on result 0 and from err_msg on any other result.
    void onFinishSpeechListern(SpeechStopRespond* r) override {
        add("speech " + n(r->result) + " " + (r->result == 0 ? r->speech_msg : r->err_msg) + " " + r->ext);
    }
    void onFinishPlayListern(StartPlayVoiceRespond* r) override { add("play " + n(r->result) + " " + r->ext); }
    // Only an answer at 100 percent sets the URL. A failed upload reports 0 percent and so leaves
    // the URL of the last complete one usable.
    void onUpLoadFileListern(UpLoadFileRespond* r) override {
        if (r->percent == 100) uploadUrl = r->url;
        add("upload " + n(r->result) + " " + n(r->percent) + " " + r->msg);
    }
    void onDownLoadFileListern(DownLoadFileRespond* r) override {
        add("download " + n(r->result) + " " + n(r->percent) + " " + r->msg);
    }
    void onRecordVoiceListern(RecordVoiceNotify*) override { ++volumes; }

    // The swap empties the event string, so each check sees just what came since the previous
    // take. The counter, time, path and URL are not reset by it.
    std::string take() {
        std::string out;
        out.swap(events);
        return out;
    }
    uint32_t stopTime = 0;
    std::string stopPath;
    std::string uploadUrl;
    int volumes = 0;

private:
    static std::string n(uint32_t value) { return std::to_string(value); }
    void add(const std::string& event) { events += "[" + event + "]"; }
    std::string events;
};

class VoiceServiceRoadsTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        control::useTestClock(true);
        tool = YVTool::getInstance();
        tool->addLoginListern(&log);
        tool->addStopRecordListern(&log);
        tool->addFinishSpeechListern(&log);
        tool->addFinishPlayListern(&log);
        tool->addUpLoadFileListern(&log);
        tool->addDownLoadFileListern(&log);
        tool->addRecordVoiceListern(&log);
        (void)stdoutOf([&] { tool->initSDK(3, data / "sdk", false, false); });
        ASSERT_TRUE(tool->isInit());
    }
    // Lets the clock run on, then delivers every answer that came, one per frame (each queued answer is
    // a live message until its frame releases it); the facade's log lines are returned.
    std::string run(uint64_t milliseconds = 0) {
        // The clock moves first, so that answers falling due are queued before the frames below
        // deliver them. With the default of 0 the call serves to deliver what is already waiting.
        EXPECT_TRUE(control::advanceClock(milliseconds));
        return stdoutOf([&] {
            // The loop ends once no message is alive. The cap keeps a message that is never
            // released from hanging the test.
            for (int frames = 0; frames < 100000 && ARef::liveCount() > 0; ++frames) {
                tool->dispatchMsg(0);
            }
        });
    }
    // Speech settings the facade sent since the last call.
    int sentSpeechSettings() {
        int count = 0;
        for (const control::Command& command : control::takeReceivedCommands()) {
            count += command.cmdId == 0x19008 ? 1 : 0;
        }
        return count;
    }
    // Also empties the event log, so a test starts its own checks from nothing. A failing ASSERT
    // here leaves this helper only; the calling test goes on.
    void login() {
        tool->cpLogin("player", "42");
        run();
        ASSERT_EQ(log.take(), "[login 0 ]");
    }
    // Records for the given time and returns the record-stop notice's events.
    std::string record(const std::string& path, int option, uint64_t ms) {
        // The result is everything in the log, including events a test had not taken before. With
        // option 1 the recognition answer is not part of it, because that needs a further
        // kRecognitionDelayMs on the clock.
        EXPECT_TRUE(tool->startRecord(path, option, "rec"));
        run(ms);
        EXPECT_TRUE(tool->stopRecord());
        run();
        return log.take();
    }

    testfs::TempDirectory data;
    YVTool* tool = nullptr;
    EventLog log;
};

TEST_F(VoiceServiceRoadsTest, LoginSucceedsOrFailsOnDemandAndTransfersNeedIt) {
    // The file does not exist either, yet the answer is 101: the login is checked before the file.
    tool->upLoadFile(data / "none.amr", "x");
    run();
    EXPECT_EQ(log.take(), "[upload 101 0 not logged in]");

    // The forced failure is used up by one login, which is why the same call further down succeeds
    // without a reset.
    control::failNext(control::Operation::Login, 7, "account locked");
    tool->cpLogin("player", "42");
    EXPECT_EQ(run(), "YunVa CP Login Failed:account locked");
    EXPECT_EQ(log.take(), "[login 7 account locked]");
    // Counting also takes the received commands away, so the count of 1 at the end belongs to the
    // second login alone.
    EXPECT_EQ(sentSpeechSettings(), 0);

    tool->cpLogin("player", "42");
    EXPECT_EQ(run(), "YunVa CP Login Success.YVIM_SendCmd: 0x19008 Success.");
    EXPECT_EQ(log.take(), "[login 0 ]");
    EXPECT_EQ(sentSpeechSettings(), 1);
}

TEST_F(VoiceServiceRoadsTest, RecordingSendsVolumeNoticesAndWritesASilentAmrFileOfItsLength) {
    const std::string path = data / "a.amr";
    EXPECT_TRUE(tool->startRecord(path, 0, "rec"));
    // 1010 ms is deliberately uneven: notices fall at 100, 200 and so on up to 1000 ms, and the
    // last 10 ms do not fill a 20 ms frame, so the recording counts as 1000 ms.
    run(1010);
    EXPECT_EQ(log.volumes, 10);  // one per 100 ms
    EXPECT_TRUE(tool->stopRecord());
    EXPECT_TRUE(tool->isRecording());  // until the notice is delivered
    run();
    EXPECT_FALSE(tool->isRecording());
    EXPECT_EQ(log.take(), "[stop 0 rec]");
    EXPECT_EQ(log.stopTime, 1000u);  // whole 20 ms frames
    EXPECT_EQ(log.stopPath, path);
    const std::string bytes = testfs::readFile(path);
    // Six bytes of file header, then 1000 / 20 = 50 frames of one byte each, as a NO_DATA frame
    // has a header byte and no speech data.
    ASSERT_EQ(bytes.size(), 6u + 50u);
    EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
    for (size_t i = 6; i < bytes.size(); ++i) {
        // The frame type sits in bits 3 to 6 of the frame's header byte: 0x7C shifted right by 3
        // gives 15.
        ASSERT_EQ((static_cast<unsigned char>(bytes[i]) >> 3) & 0xF, 15) << "frame " << i - 6;  // NO_DATA
    }

    tool->stopRecord();  // nothing records: a failed notice
    run();
    EXPECT_EQ(log.take(), "[stop 103 ]");

    tool->setRecord(0, false);  // no volume notices from now on
    // take() leaves this counter alone, so the ten notices of the first recording have to be
    // cleared by hand.
    log.volumes = 0;
    EXPECT_EQ(record(data / "b.amr", 0, 500), "[stop 0 rec]");
    EXPECT_EQ(log.volumes, 0);
}

TEST_F(VoiceServiceRoadsTest, PlaybackEndsAfterTheRecordingsLengthOrWhenStopped) {
    const std::string path = data / "a.amr";
    ASSERT_EQ(record(path, 0, 600), "[stop 0 rec]");
    ASSERT_TRUE(tool->playRecord("", path, "p1"));
    // 599 ms is one short of the 600 ms recording, so the pair of runs pins the end of playback to
    // the exact millisecond.
    run(599);
    EXPECT_EQ(log.take(), "");
    EXPECT_TRUE(tool->isPlaying());
    run(1);
    EXPECT_EQ(log.take(), "[play 0 p1]");
    EXPECT_FALSE(tool->isPlaying());

    ASSERT_TRUE(tool->playRecord("", path, "p2"));
    run(100);
    // Stopping 500 ms early still gives a finish event with result 0 and the ext of the stopped
    // playback, so a listener cannot tell it from a natural end by the result.
    tool->stopPlay();
    run();
    EXPECT_EQ(log.take(), "[play 0 p2]");
    EXPECT_FALSE(tool->isPlaying());

    // The call itself returns true; the missing file shows only in the result of the finish event.
    ASSERT_TRUE(tool->playRecord("", data / "missing.amr", "p3"));  // fails at once
    run();
    EXPECT_EQ(log.take(), "[play 104 p3]");
    control::failNext(control::Operation::Playback, 9, "no device");
    ASSERT_TRUE(tool->playRecord("", path, "p4"));
    run();
    EXPECT_EQ(log.take(), "[play 9 p4]");
    EXPECT_FALSE(tool->isPlaying());
}

TEST_F(VoiceServiceRoadsTest, RecognitionAfterARecordingGivesTheTextOrTheFailure) {
    login();
    control::setRecognitionText("你好，世界");
    EXPECT_EQ(record(data / "a.amr", 1, 400), "[stop 0 rec]");
    // The stop notice came alone; the text follows once the whole recognition delay has passed on
    // the clock.
    run(control::kRecognitionDelayMs);
    EXPECT_EQ(log.take(), "[speech 0 你好，世界 rec]");

    control::failNext(control::Operation::Recognition, 8, "too noisy");
    EXPECT_EQ(record(data / "b.amr", 1, 400), "[stop 0 rec]");
    run(control::kRecognitionDelayMs);
    EXPECT_EQ(log.take(), "[speech 8 too noisy rec]");

    // Option 0 asks for no recognition. The full delay is still run, so that an unwanted answer
    // would have time to show up.
    EXPECT_EQ(record(data / "c.amr", 0, 400), "[stop 0 rec]");  // not asked for
    run(control::kRecognitionDelayMs);
    EXPECT_EQ(log.take(), "");
}

TEST_F(VoiceServiceRoadsTest, UploadAndDownloadReportProgressAndMoveTheBytesCountedByFlow) {
    login();
    const std::string path = data / "a.amr";
    ASSERT_EQ(record(path, 0, 200), "[stop 0 rec]");
    const std::string original = testfs::readFile(path);

    ASSERT_TRUE(tool->upLoadFile(path, "up"));
    // Each step of the clock brings one quarter of the file, and every run delivers that step's
    // answer.
    for (int step = 0; step < 4; ++step) run(control::kTransferStepMs);
    EXPECT_EQ(log.take(), "[upload 0 25 ][upload 0 50 ][upload 0 75 ][upload 0 100 ]");
    ASSERT_FALSE(log.uploadUrl.empty());
    EXPECT_FALSE(testfs::exists(log.uploadUrl));  // a URL only the service resolves, never a path

    const std::string saved = data / "b-down.amr";
    ASSERT_TRUE(tool->downLoadFile(log.uploadUrl, saved, "down"));
    // All four steps pass in one jump here, and the four progress events must still come
    // separately and in order.
    run(4 * control::kTransferStepMs);
    EXPECT_EQ(log.take(), "[download 0 25 ][download 0 50 ][download 0 75 ][download 0 100 ]");
    EXPECT_EQ(testfs::readFile(saved), original);

    tool->queryFlow();
    // The 200 ms recording has 6 + 10 = 16 bytes, so the flow reads 16 up, 16 down and 32 in all.
    // The query comes before the forced failures, while exactly one transfer each way has been
    // made.
    const std::string size = std::to_string(original.size());
    EXPECT_EQ(run(), "YunVa Yunvaflow upflow:" + size +
                         "\nYunVa Yunvaflow downflow:" + size + "\nYunVa Yunvaflow allflow:" +
                         std::to_string(2 * original.size()) + "\n");

    control::failNext(control::Operation::Upload, 11, "store full");
    tool->upLoadFile(path, "up");
    run();
    EXPECT_EQ(log.take(), "[upload 11 0 store full]");
    control::failNext(control::Operation::Download, 12, "link down");
    // The URL is still that of the first upload, so result 12 can come only from the forced
    // failure.
    tool->downLoadFile(log.uploadUrl, saved, "down");
    run();
    EXPECT_EQ(log.take(), "[download 12 0 link down]");
    tool->downLoadFile(data / "a.amr", saved, "down");  // a path is no URL of the service
    run();
    EXPECT_EQ(log.take(), "[download 105 0 unknown url " + path + "]");
}

TEST(VoiceServiceInit, FailsWhereNoDataDirectoryCanBeMade) {
    testfs::TempDirectory data;
    // A regular file stands where the parent directory would have to be, so "file/sdk" cannot be
    // created.
    testfs::writeFile(data / "file", "x");
    YVTool* tool = YVTool::getInstance();
    EXPECT_EQ(stdoutOf([&] { tool->initSDK(1, data / "file/sdk", false, false); }), "YVIM_Init: Fail.");
    EXPECT_FALSE(tool->isInit());
    // This test runs without the fixture, so it deletes the instance itself.
    delete tool;
}

}  // namespace
