// The voice road of a script through the real host: getInstance, setListener, initSDK, a failed and a
// good login, a recording with its volume texts and its stop text (the file under the writable path),
// local playback ending after the recording's length, stopPlay, upload with its progress up to the URL,
// playback of that URL, download up to its local path (the file there), and speech recognition with
// result 0 and not 0. Each text is compared byte for byte with its pattern and read with JSON.parse.
#include <filesystem>

#include "platform/engine/FileUtils.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "tests/integration/voicebridge/VoiceHostFixture.h"

namespace {

namespace control = voicesdk::control;
namespace fs = std::filesystem;

const char* const kLogin = R"({"name":"YVSDK_LOGIN_COMPLETED","result":%d,"msg":"%s"})";
const char* const kStop = R"({"name":"YVSDK_STOP_RECORD","result":%d,"time":%d,"path":"%s","ext":"%s"})";
const char* const kPlay = R"({"name":"YVSDK_PLAY_COMPLETED","result":%d, "ext":"%s"})";
const char* const kUpload =
    R"({"name":"YVSDK_UPLOAD_COMPLETED","result":%d, "msg":"%s","ext":"%s", "url":"%s", "percent":%d})";
const char* const kDownload =
    R"({"name":"YVSDK_DOWNLOAD","result":%d, "msg":"%s","ext":"%s", "localpath":"%s", "percent":%d})";
const char* const kVolume = R"({"name":"YVSDK_VOICE_CHANGE","volume":%d})";

// A script expression that checks every text taken now against pattern with items computed per text
// (`o` is the parsed text) and gives "ok" per text, joined by spaces.
std::string checkAll(const std::string& pattern, const std::string& items) {
    return "take().split('\\n').filter(String).map(function (t) { var o = JSON.parse(t); return same(t, '" +
           pattern + "', " + items + "); }).join(' ')";
}

class VoiceBridgeHost : public VoiceHostTest {};

TEST_F(VoiceBridgeHost, ScriptRoadThroughTheHost) {
    ASSERT_TRUE(launch());
    const std::string dataDir = cocos2d::FileUtils::getInstance()->getWritablePath() + "imsdk/path/";
    const std::string recordFile = dataDir + "test.amr";

    ASSERT_EQ(eval("listen(); node.initSDK(1001, 0); 'ok'"), "ok");
    EXPECT_TRUE(fs::is_directory(dataDir));

    // A failed login, then a good one with a nickname that needs escaping.
    control::failNext(control::Operation::Login, 5, "wrong \"token\"");
    ASSERT_EQ(eval("node.cpLogin('player', 'u1'); 'sent'"), "sent");
    advance(20);
    EXPECT_EQ(eval(checkAll(kLogin, "[5, 'wrong \"token\"']")), "ok");
    ASSERT_EQ(eval("node.cpLogin('pl\"ayer\\\\', 'u1'); 'sent'"), "sent");
    advance(20);
    EXPECT_EQ(eval("var t = texts[0]; same(t, '" + std::string(kLogin) + "', [0, JSON.parse(t).msg])"), "ok");
    EXPECT_EQ(eval("JSON.parse(take()).result"), "0");

    // Recording: volume texts while it runs, then the stop text with the file under the writable path.
    ASSERT_EQ(eval("node.startRecord(0, 'rec')"), "true");
    advance(1000);
    const std::string volumes = eval(checkAll(kVolume, "[0]"));
    EXPECT_GE(volumes.size(), 2u * 9);
    EXPECT_EQ(volumes.find_first_not_of("ok "), std::string::npos) << volumes;
    ASSERT_EQ(eval("node.stopRecord(); 'stopped'"), "stopped");
    advance(20);
    ASSERT_EQ(eval("var stop = JSON.parse(texts[0]); stop.time + ' ' + stop.path"), "1000 " + recordFile);
    EXPECT_EQ(eval(checkAll(kStop, "[0, 1000, '" + recordFile + "', 'rec']")), "ok");
    EXPECT_TRUE(fs::is_regular_file(recordFile));

    // Local playback ends after the recording's length.
    ASSERT_EQ(eval("node.playLocalRecord(stop.path, 'play')"), "true");
    advance(980);
    EXPECT_EQ(eval("texts.length"), "0");
    advance(20);
    EXPECT_EQ(eval(checkAll(kPlay, "[0, 'play']")), "ok");
    ASSERT_EQ(eval("node.playLocalRecord(stop.path, 'cut') + ' ' + node.playLocalRecord(stop.path, 'no')"),
              "true false");
    advance(100);
    ASSERT_EQ(eval("node.stopPlay(); 'stopped'"), "stopped");
    advance(20);
    EXPECT_EQ(eval(checkAll(kPlay, "[0, 'cut']")), "ok");

    // Upload: progress texts, the last with the URL.
    ASSERT_EQ(eval("node.upLoadFile(stop.path, 'up'); 'sent'"), "sent");
    advance(500);
    ASSERT_EQ(eval("var ups = texts.map(JSON.parse); ups.map(function (u) { return u.percent; }).join()"),
              "25,50,75,100");
    EXPECT_EQ(eval(checkAll(kUpload, "[0, o.msg, 'up', o.url, o.percent]")), "ok ok ok ok");
    ASSERT_EQ(eval("var url = ups[3].url; url.length > 0"), "true");

    ASSERT_EQ(eval("node.playUrlRecord(url, 'url')"), "true");
    advance(1020);
    EXPECT_EQ(eval(checkAll(kPlay, "[0, 'url']")), "ok");

    // Download of that URL: progress texts, the last with the local path, and the file there.
    const std::string savePath = dataDir + "saved.amr";
    ASSERT_EQ(eval("node.downLoadFile(url, '" + savePath + "', 'down'); 'sent'"), "sent");
    advance(500);
    ASSERT_EQ(eval("var downs = texts.map(JSON.parse); downs[3].percent + ' ' + downs[3].localpath"),
              "100 " + savePath);
    EXPECT_EQ(eval(checkAll(kDownload, "[0, o.msg, 'down', o.localpath, o.percent]")), "ok ok ok ok");
    EXPECT_EQ(fs::file_size(savePath), fs::file_size(recordFile));

    // Speech recognition after a recording with option 1: speech_msg on result 0, err_msg otherwise.
    auto recognise = [this](const std::string& recognised, const std::string& ext) {
        control::setRecognitionText(recognised);
        EXPECT_EQ(eval("node.startRecord(1, '" + ext + "')"), "true");
        advance(200);
        EXPECT_EQ(eval("node.stopRecord(); 'stopped'"), "stopped");
        advance(400);
        return eval(
            "var sp = texts.filter(function (t) { return JSON.parse(t).name === 'YVSDK_SPEECH_FINISH'; });"
            "take(); var o = JSON.parse(sp[0]); sp.length");
    };
    const char* const kSpeech =
        R"({"name":"YVSDK_SPEECH_FINISH","result":%d,"url":"%s","speech_msg":"%s", "ext":"%s"})";
    const char* const kSpeechFailed =
        R"({"name":"YVSDK_SPEECH_FINISH","result":%d,"url":"%s","err_msg":"%s", "ext":"%s"})";
    ASSERT_EQ(recognise("\xE4\xBD\xA0\xE5\xA5\xBD \"world\"", "sp"), "1");
    EXPECT_EQ(eval("same(sp[0], '" + std::string(kSpeech) +
                   "', [0, o.url, '\xE4\xBD\xA0\xE5\xA5\xBD \"world\"', 'sp'])"),
              "ok");
    ASSERT_EQ(recognise("", "sp2"), "1");
    EXPECT_EQ(eval("same(sp[0], '" + std::string(kSpeechFailed) +
                   "', [o.result, o.url, o.err_msg, 'sp2']) + ' ' + "
                   "(o.result !== 0) + ' ' + ('speech_msg' in o)"),
              "ok true false");
    EXPECT_EQ(eval("failures.length"), "0");
}

}  // namespace
