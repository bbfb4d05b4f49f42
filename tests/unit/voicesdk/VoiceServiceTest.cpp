// The simulated voice service's roads, driven through the C API on the test clock: login and the commands
// that need one, recording with volume notices and the file, playback, recognition, transfers through the
// store, flow counters, and each failure on demand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/voicesdk/AmrFile.h"
#include "tests/unit/voicesdk/ServiceFixture.h"

namespace voicesdktest {
namespace {

namespace control = voicesdk::control;

// A file that cannot be opened reads as an empty string, so comparing with expected bytes also
// fails when the file is missing.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the bytes are written out
// before the next command is sent. The parent directory must exist; the test's root does, since
// Init made the data directory below it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Directory iteration has no fixed order, so the result can be compared directly only where one
// name is expected.
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

using VoiceService = ServiceTest;

TEST_F(VoiceService, LoginAnswersWithTheUserOrAFailure) {
    // The nickname contains an escaped quote, so the answer shows whether it was decoded or merely
    // copied from the JSON.
    auto answers = exchange(0x11002, {Field::str(1, R"({"nickname":"n\"ick","uid":"42"})")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x11003u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(2), "");
    EXPECT_NE(answers[0].number(3), 0u);
    EXPECT_EQ(answers[0].text(4), "n\"ick");
    EXPECT_EQ(answers[0].text(5), "42");

    struct Case {
        const char* what;
        Fields fields;
        uint32_t result;
    } cases[] = {
        {"no login text", {}, control::kResultBadRequest},
        {"not an object", {Field::str(1, "nick,42")}, control::kResultBadRequest},
        {"empty uid", {Field::str(1, R"({"nickname":"n","uid":""})")}, control::kResultBadRequest},
    };
    // Every refused login still gets exactly one answer, with a text under tag 2 that explains it.
    for (const Case& c : cases) {
        answers = exchange(0x11002, c.fields);
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(answers[0].number(1), c.result) << c.what;
        EXPECT_FALSE(answers[0].text(2).empty()) << c.what;
    }

    // The code and the text ordered here come back unchanged under tags 1 and 2, although the
    // login text itself is valid.
    control::failNext(control::Operation::Login, 7, "account locked");
    answers = exchange(0x11002, {Field::str(1, R"({"nickname":"n","uid":"42"})")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 7u);
    EXPECT_EQ(answers[0].text(2), "account locked");
}

TEST_F(VoiceService, CommandsThatNeedALoginFailBeforeOne) {
    // The file exists and is valid, so the upload below can fail only for want of a login.
    writeFile(path("voice.amr"), voicesdk::amr::silentFile(5));
    struct Case {
        uint32_t cmdId;
        Fields fields;
        uint32_t answerId;
    } cases[] = {
        {0x11014, {Field::u32(1, 0), Field::str(2, "")}, 0x11015},
        {0x19010, {Field::str(1, path("voice.amr")), Field::str(2, "e")}, 0x19011},
        {0x19012, {Field::str(1, "voicestore://0123456789abcdef"), Field::str(2, path("out")), Field::str(3, "e")},
         0x19013},
        {0x19003, {Field::str(1, "voicestore://0123456789abcdef"), Field::str(2, ""), Field::str(3, "e")}, 0x19004},
    };
    // The clock does not move here, so these refusals come at once. Playing a URL needs a login,
    // while playing a local file does not: the playback test further down never logs in.
    for (const Case& c : cases) {
        auto answers = exchange(c.cmdId, c.fields);
        ASSERT_EQ(answers.size(), 1u) << std::hex << c.cmdId;
        EXPECT_EQ(answers[0].cmdId, c.answerId);
        EXPECT_EQ(answers[0].number(1), control::kResultNotLoggedIn) << std::hex << c.cmdId;
    }

    // Recording works without a login; the recognition it asks for does not.
    control::setRecognitionText("hello");
    exchange(0x19000, {Field::str(1, path("r.amr")), Field::str(2, "x"), Field::u8(3, 1)});
    // Moves the recording on and drops its volume notices, so that they are not counted among the
    // answers checked below.
    advance(200);
    exchange(0x19001);
    // The stop notice was already taken by the exchange before. What is left is the recognition's
    // answer, which comes within the delay even when it is a refusal.
    auto answers = advance(control::kRecognitionDelayMs);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19009u);
    EXPECT_EQ(answers[0].number(1), control::kResultNotLoggedIn);

    login();
    answers = exchange(0x11014, {Field::u32(1, 0), Field::str(2, "")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(5), "u1");
    EXPECT_TRUE(exchange(0x11004).empty()) << "logout has no answer";
    // Logout is silent, so its effect is proved by sending the command that had just succeeded and
    // seeing it refused again.
    answers = exchange(0x11014, {Field::u32(1, 0), Field::str(2, "")});
    EXPECT_EQ(answers.at(0).number(1), control::kResultNotLoggedIn);
}

TEST_F(VoiceService, RecordingSendsVolumeNoticesAndWritesSilenceAsLongAsItRan) {
    std::string file = path("rec/test.amr");
    // The recording does not create its directory: a later test expects a file error when it is
    // missing.
    std::filesystem::create_directories(path("rec"));
    EXPECT_TRUE(exchange(0x19000, {Field::str(1, file), Field::str(2, "ext1"), Field::u8(3, 0)}).empty());

    // Ten notices fall into this span. The odd 10 ms are there to leave the last frame unfinished:
    // 1010 / 20 gives 50 whole frames, hence the 1000 ms reported after the stop.
    auto answers = advance(1010);
    ASSERT_EQ(answers.size(), 10u);
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.cmdId, 0x19015u);
        EXPECT_EQ(answer.text(1), "ext1");
        EXPECT_EQ(answer.number(2), 0u);
    }
    // Nothing appears under the final name while the recording runs; the file is there once the
    // stop has been answered.
    EXPECT_FALSE(std::filesystem::exists(file));

    answers = exchange(0x19001);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19002u);
    EXPECT_EQ(answers[0].number(1), 1000u) << "whole 20 ms frames";
    EXPECT_EQ(answers[0].text(2), file);
    EXPECT_EQ(answers[0].text(3), "ext1");
    EXPECT_EQ(answers[0].number(4), 0u);

    std::string bytes = readFile(file);
    EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
    // Six bytes of magic and one byte for each of the 50 silent frames.
    EXPECT_EQ(bytes.size(), 6u + 50u);
    EXPECT_EQ(voicesdk::amr::durationMs(bytes), 1000u);
    EXPECT_EQ(namesIn(path("rec")), std::vector<std::string>{"test.amr"}) << "no temporary file left";
    EXPECT_TRUE(advance(1000).empty()) << "no volume notice after the stop";
}

TEST_F(VoiceService, RecordSettingsTurnOffVolumeAndLimitTheLength) {
    // Tag 1 limits the length in seconds, here 2, and tag 2 with 0 turns the volume notices off.
    // With those gone, the only answer left to come is the stop notice.
    exchange(0x19014, {Field::u32(1, 2), Field::u8(2, 0)});
    exchange(0x19000, {Field::str(1, path("a.amr")), Field::str(2, "e"), Field::u8(3, 0)});
    // One millisecond short of the limit nothing has happened. The next one ends the recording
    // without a stop command: 2000 ms are 100 frames of one byte.
    EXPECT_TRUE(advance(1999).empty());
    auto answers = advance(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19002u);
    EXPECT_EQ(answers[0].number(1), 2000u);
    EXPECT_EQ(readFile(path("a.amr")).size(), 6u + 100u);

    // A stop with nothing running is still answered, with the failure under tag 4, unlike a stop
    // of playback, which stays silent.
    answers = exchange(0x19001);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(4), control::kResultNotRecording) << "the limit already stopped it";
}

TEST_F(VoiceService, RecordingFailuresAreNoticed) {
    writeFile(path("good.amr"), "keep me");
    struct Case {
        const char* what;
        std::string file;
        uint32_t result;
    } cases[] = {
        {"empty path", "", control::kResultBadRequest},
        {"no such directory", path("missing/dir/x.amr"), control::kResultFileError},
    };
    for (const Case& c : cases) {
        // A failure may be reported at the start, while recording or at the stop. The answers of
        // all three steps are joined in order and only the first is checked, so the test does not
        // fix the moment.
        auto answers = exchange(0x19000, {Field::str(1, c.file), Field::str(2, "e"), Field::u8(3, 0)});
        auto more = advance(50);
        answers.insert(answers.end(), more.begin(), more.end());
        more = exchange(0x19001);
        answers.insert(answers.end(), more.begin(), more.end());
        ASSERT_FALSE(answers.empty()) << c.what;
        EXPECT_EQ(answers[0].cmdId, 0x19002u) << c.what;
        EXPECT_EQ(answers[0].number(4), c.result) << c.what;
        EXPECT_EQ(answers[0].number(1), 0u) << c.what;
    }

    // With the volume notices off, the exchanges below return only the answers to starting and
    // stopping.
    exchange(0x19014, {Field::u32(1, 0), Field::u8(2, 0)});
    exchange(0x19000, {Field::str(1, path("good.amr")), Field::str(2, "first"), Field::u8(3, 0)});
    // The refused start is answered with its own text "second" and leaves the first recording
    // alone, so the stop at the end reports "first".
    auto answers = exchange(0x19000, {Field::str(1, path("other.amr")), Field::str(2, "second"), Field::u8(3, 0)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(4), control::kResultBusy);
    EXPECT_EQ(answers[0].text(3), "second");
    EXPECT_EQ(readFile(path("good.amr")), "keep me") << "the running recording has not stopped";
    answers = exchange(0x19001);
    EXPECT_EQ(answers.at(0).text(3), "first");
}

TEST_F(VoiceService, PlaybackEndsAfterTheFilesLengthOrWhenStopped) {
    writeFile(path("one-second.amr"), voicesdk::amr::silentFile(50));
    // The URL is empty, so the local file is played. A successful start has no answer of its own;
    // the single answer comes when playback ends.
    EXPECT_TRUE(exchange(0x19003, {Field::str(1, ""), Field::str(2, path("one-second.amr")), Field::str(3, "p")}).empty());
    // 50 frames of 20 ms last 1000 ms: still silent after 999, finished at the next millisecond.
    EXPECT_TRUE(advance(999).empty());
    auto answers = advance(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19004u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(3), "p");

    EXPECT_TRUE(exchange(0x19005).empty()) << "nothing plays: no answer";

    exchange(0x19003, {Field::str(1, ""), Field::str(2, path("one-second.amr")), Field::str(3, "q")});
    advance(300);
    // A stop gives result 0 just like a natural end. Only the text "stopped" under tag 2 tells the
    // two apart here.
    answers = exchange(0x19005);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(2), "stopped");
    EXPECT_EQ(answers[0].text(3), "q");
    // The stopped playback had 700 ms left. Moving on by 1000 passes its old end, so a timer still
    // pending would show.
    EXPECT_TRUE(advance(1000).empty()) << "a stopped playback does not finish again";
}

TEST_F(VoiceService, PlaybackFailuresAnswerAtOnce) {
    writeFile(path("noise.bin"), "not a voice file");
    writeFile(path("ok.amr"), voicesdk::amr::silentFile(10));
    std::filesystem::create_directories(path("a-directory"));
    // Needed for the URL rows: without a login they would be refused for that reason before the
    // URL is judged.
    login();
    struct Case {
        const char* what;
        std::string url;
        std::string file;
        uint32_t result;
    } cases[] = {
        {"missing file", "", path("missing.amr"), control::kResultFileError},
        {"a directory", "", path("a-directory"), control::kResultFileError},
        {"not AMR", "", path("noise.bin"), control::kResultFileError},
        {"nothing to play", "", "", control::kResultBadRequest},
        {"a URL never issued", "voicestore://0123456789abcdef", "", control::kResultUnknownUrl},
        {"a path as URL", "voicestore://../../ok.amr", "", control::kResultUnknownUrl},
        {"a file URL", "file://" + path("ok.amr"), "", control::kResultUnknownUrl},
    };
    // Each failure has to arrive without moving the clock. The file ok.amr exists, and
    // "../../ok.amr" seen from the store directory would lead to it, so the path rows are refused
    // for the form of the URL and not because a file is missing.
    for (const Case& c : cases) {
        auto answers = exchange(0x19003, {Field::str(1, c.url), Field::str(2, c.file), Field::str(3, "e")});
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(answers[0].number(1), c.result) << c.what;
        EXPECT_FALSE(answers[0].text(2).empty()) << c.what;
    }

    // The ordered failure strikes a file that could be played, and it leaves nothing playing: the
    // start after it is accepted.
    control::failNext(control::Operation::Playback, 9, "device busy");
    auto answers = exchange(0x19003, {Field::str(1, ""), Field::str(2, path("ok.amr")), Field::str(3, "e")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 9u);
    EXPECT_EQ(answers[0].text(2), "device busy");

    // Two starts in a row: the second is refused as busy, while the first ends on time after 10
    // frames, which is 200 ms.
    exchange(0x19003, {Field::str(1, ""), Field::str(2, path("ok.amr")), Field::str(3, "e")});
    answers = exchange(0x19003, {Field::str(1, ""), Field::str(2, path("ok.amr")), Field::str(3, "e")});
    EXPECT_EQ(answers.at(0).number(1), control::kResultBusy);
    answers = advance(200);
    EXPECT_EQ(answers.at(0).number(1), 0u) << "the first playback still ends";
}

TEST_F(VoiceService, RecognitionAfterARecordingWhenAsked) {
    login();
    // Records 100 ms, stops, and returns only what arrives in the last millisecond of the
    // recognition delay. The check before it proves that nothing came earlier, so an empty result
    // means no recognition at all.
    auto record = [&](uint8_t option) {
        exchange(0x19000, {Field::str(1, path("r.amr")), Field::str(2, "x"), Field::u8(3, option)});
        advance(100);
        take();
        auto answers = exchange(0x19001);
        EXPECT_EQ(answers.at(0).cmdId, 0x19002u);
        EXPECT_TRUE(advance(control::kRecognitionDelayMs - 1).empty());
        return advance(1);
    };

    EXPECT_TRUE(record(0).empty()) << "option 0 asks for no recognition";

    auto answers = record(1);
    // The recording holds silence, so without a set text there is nothing to recognise. The
    // request is still answered, with a failure and an explanation.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19009u);
    EXPECT_EQ(answers[0].number(1), control::kResultNoSpeech) << "silence without a text set";
    EXPECT_FALSE(answers[0].text(2).empty());

    // The text replaces real recognition and has to come back byte for byte, non-ASCII characters
    // included.
    control::setRecognitionText("你好 world");
    answers = record(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(3), "你好 world");
    EXPECT_EQ(answers[0].text(4), "x");
    EXPECT_EQ(answers[0].text(5), "");

    // The ordered failure wins over the text that is still set.
    control::failNext(control::Operation::Recognition, 12, "recogniser down");
    answers = record(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 12u);
    EXPECT_EQ(answers[0].text(2), "recogniser down");

    // With the speech flag set the answer carries the recording's URL, which plays.
    exchange(0x19008, {Field::u8(1, 1), Field::u8(2, 1)});
    answers = record(1);
    ASSERT_EQ(answers.size(), 1u);
    // Tag 5 was empty in the earlier success, when the flag was not yet set.
    std::string url = answers[0].text(5);
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(url.rfind("voicestore://", 0), 0u) << url;
    exchange(0x19003, {Field::str(1, url), Field::str(2, ""), Field::str(3, "u")});
    // The URL plays exactly as long as the recording lasted, 100 ms, which shows that it leads to
    // those bytes.
    answers = advance(100);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 0u);
}

TEST_F(VoiceService, UploadAndDownloadReportProgressAndMoveTheBytes) {
    login();
    // The extra bytes are silent frames too, so the file stays valid. It is 6 + 25 + 1000 = 1031
    // bytes long.
    std::string content = voicesdk::amr::silentFile(25) + std::string(1000, '\x7C');
    writeFile(path("voice.amr"), content);

    EXPECT_TRUE(exchange(0x19010, {Field::str(1, path("voice.amr")), Field::str(2, "up")}).empty());
    // Covers the whole transfer: one answer per step, at 25, 50, 75 and 100 percent. The URL is
    // present only in the last, so a caller must not expect it before progress reaches 100.
    auto answers = advance(control::kTransferSteps * control::kTransferStepMs);
    ASSERT_EQ(answers.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].cmdId, 0x19011u);
        EXPECT_EQ(answers[i].number(1), 0u);
        EXPECT_EQ(answers[i].number(5), 25u * (i + 1));
        EXPECT_EQ(answers[i].text(4), "");
    }
    EXPECT_EQ(answers[3].number(5), 100u);
    EXPECT_EQ(answers[3].text(3), "up");
    std::string url = answers[3].text(4);
    EXPECT_EQ(url.rfind("voicestore://", 0), 0u) << url;
    // After the prefix comes an id of 16 characters, which also names the file in the store, as
    // the end of this test shows.
    EXPECT_EQ(url.size(), std::string("voicestore://").size() + 16);

    std::string saved = path("saved/copy.amr");
    std::filesystem::create_directories(path("saved"));
    // An older file stands at the target, so the test can see exactly when it is replaced.
    writeFile(saved, "old content");
    exchange(0x19012, {Field::str(1, url), Field::str(2, saved), Field::str(3, "down")});
    // Stops one millisecond before the end: three of the four answers have come and the fourth
    // step is still open.
    answers = advance(control::kTransferSteps * control::kTransferStepMs - 1);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].number(5), 75u);
    EXPECT_EQ(readFile(saved), "old content") << "replaced only when complete";
    answers = advance(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19013u);
    EXPECT_EQ(answers[0].number(1), 0u);
    EXPECT_EQ(answers[0].text(3), saved);
    EXPECT_EQ(answers[0].text(4), "down");
    EXPECT_EQ(answers[0].number(5), 100u);
    EXPECT_EQ(readFile(saved), content);
    // The finished copy is alone in its directory, so nothing used on the way was left behind.
    EXPECT_EQ(namesIn(path("saved")), std::vector<std::string>{"copy.amr"});

    answers = exchange(0x19021);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].cmdId, 0x19022u);
    // Tag 3 counts uploaded bytes, tag 4 downloaded ones and tag 5 their sum: 1031 + 1031 = 2062.
    // Both transfers of this test are complete, so each adds the file's full size.
    EXPECT_EQ(answers[0].number(3), content.size());
    EXPECT_EQ(answers[0].number(4), content.size());
    EXPECT_EQ(answers[0].number(5), 2 * content.size());

    // The file lives in the store under the data directory, by its id.
    std::string id = url.substr(url.size() - 16);
    EXPECT_EQ(readFile(m_data + "/store/" + id), content);
}

TEST_F(VoiceService, TransferFailuresAnswerAtOnceWithAFinalAnswer) {
    login();
    writeFile(path("voice.amr"), "bytes");
    struct Case {
        const char* what;
        uint32_t cmdId;
        Fields fields;
        uint32_t result;
    } cases[] = {
        {"upload of a missing file", 0x19010, {Field::str(1, path("none")), Field::str(2, "e")},
         control::kResultFileError},
        {"download of an unknown URL", 0x19012,
         {Field::str(1, "voicestore://ffffffffffffffff"), Field::str(2, path("x")), Field::str(3, "e")},
         control::kResultUnknownUrl},
        {"download of a path", 0x19012, {Field::str(1, path("voice.amr")), Field::str(2, path("x")), Field::str(3, "e")},
         control::kResultUnknownUrl},
        {"download without savePath", 0x19012,
         {Field::str(1, "voicestore://ffffffffffffffff"), Field::str(2, ""), Field::str(3, "e")},
         control::kResultBadRequest},
    };
    // A request that fails at once gets a single answer with progress 0 and no steps after it. The
    // last row has an unknown URL as well as an empty path, and its result shows that the
    // arguments are checked before the URL.
    for (const Case& c : cases) {
        auto answers = exchange(c.cmdId, c.fields);
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(answers[0].number(1), c.result) << c.what;
        EXPECT_EQ(answers[0].number(5), 0u) << c.what;
    }
    // None of the refused downloads may create their target.
    EXPECT_FALSE(std::filesystem::exists(path("x")));

    control::failNext(control::Operation::Upload, 21, "quota");
    auto answers = exchange(0x19010, {Field::str(1, path("voice.amr")), Field::str(2, "e")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 21u);
    EXPECT_EQ(answers[0].text(2), "quota");

    // The ordered failure is used up, so the same upload now succeeds and supplies a real URL.
    exchange(0x19010, {Field::str(1, path("voice.amr")), Field::str(2, "e")});
    // The last of the four answers carries the URL; at() throws if fewer came.
    std::string url = advance(control::kTransferSteps * control::kTransferStepMs).at(3).text(4);
    control::failNext(control::Operation::Download, 22, "gone");
    // The URL is valid this time, so the failure can come only from the order given just before.
    answers = exchange(0x19012, {Field::str(1, url), Field::str(2, path("x")), Field::str(3, "e")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].number(1), 22u);
    EXPECT_EQ(answers[0].text(2), "gone");

    // A target that cannot be written shows only at the end: three progress answers arrive first,
    // and the fourth reports the file error with an empty path under tag 3.
    exchange(0x19012, {Field::str(1, url), Field::str(2, path("no/such/dir/x")), Field::str(3, "e")});
    answers = advance(control::kTransferSteps * control::kTransferStepMs);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3].number(1), control::kResultFileError);
    EXPECT_EQ(answers[3].text(3), "");

    // The last download went through all its steps and failed only on writing, yet it too must not
    // be counted.
    answers = exchange(0x19021);
    EXPECT_EQ(answers.at(0).number(4), 0u) << "failed downloads move no bytes";
}

}  // namespace
}  // namespace voicesdktest
