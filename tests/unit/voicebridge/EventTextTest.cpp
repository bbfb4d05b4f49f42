// The voice event texts, byte for byte: every event's pattern with its member order and stray spaces,
// `%d` items as signed 32-bit numbers and the speech result unsigned, the speech text's two forms, and
// the escaping of strings (quotation mark, reverse solidus, control characters; UTF-8 passed unchanged),
// with no length limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "voice/IMDispatchMsgNodeEvents.h"

namespace {

using namespace IMDispatchMsgEvents;

// Compares the JSON text built for each voice event with a literal, so any change in member order,
// spacing, number sign or escaping fails. One parameterised suite runs complete events, each row
// pairing a function that builds the text with the string expected. A second suite feeds one raw
// string through several event texts and expects the same escaped form in each place. A last test
// covers long strings. The small builders at the top prepare the responses used most often.
struct TextCase {
    // Becomes part of the test's name, so it must be unique within the table and use only letters
    // and digits.
    const char* name;
    // Deferred, so the response is built and formatted while the test runs and not while the table
    // is being registered.
    std::function<std::string()> build;
    std::string expected;
};

// The returned object is a temporary that lives until the end of the full expression, long enough
// for loginText(*login(...)) to read it.
std::unique_ptr<YVSDK::CPLoginResponce> login(uint32_t result, std::string msg) {
    auto r = std::make_unique<YVSDK::CPLoginResponce>();
    r->result = result;
    r->msg = std::move(msg);
    // A marker for a member that the text leaves out: if it were ever printed, the exact
    // comparison would fail.
    r->field4 = "not read";
    return r;
}

// Result and time have the same type, so swapping them compiles without complaint; the result
// comes first, as it does in the text.
std::unique_ptr<YVSDK::RecordStopNotify> stop(uint32_t result, uint32_t time, std::string path,
                                              std::string ext) {
    auto r = std::make_unique<YVSDK::RecordStopNotify>();
    r->result = result;
    r->time = time;
    r->path = std::move(path);
    r->ext = std::move(ext);
    return r;
}

// Takes both messages, although the text shows one of them: result 0 prints speech_msg, any other
// tested result prints err_msg. Rows put "unused" in the one that must not appear.
std::unique_ptr<YVSDK::SpeechStopRespond> speech(uint32_t result, std::string err, std::string text) {
    auto r = std::make_unique<YVSDK::SpeechStopRespond>();
    r->result = result;
    r->err_msg = std::move(err);
    r->speech_msg = std::move(text);
    // Extension and url are fixed here, so the expected strings of the speech rows have to repeat
    // these exact values.
    r->ext = "e";
    r->url = "http://127.0.0.1/v/1";
    return r;
}

class EventTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EventTextTest, IsExactlyThePattern) { EXPECT_EQ(GetParam().build(), GetParam().expected); }

// The expected texts are raw strings, so a backslash in them is a real character of the output,
// and a space after a comma is part of the pattern. Numbers above 0x7FFFFFFF show the sign rule:
// 0x80000000 prints as -2147483648 in the login text, while the speech result 0xFFFFFFFF prints as
// 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Events, EventTextTest,
    ::testing::Values(
        TextCase{"login", [] { return loginText(*login(0, "ok")); },
                 R"({"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":"ok"})"},
        TextCase{"loginFailedSigned", [] { return loginText(*login(0x80000000u, "")); },
                 R"({"name":"YVSDK_LOGIN_COMPLETED","result":-2147483648,"msg":""})"},
        TextCase{
            "stopRecordResultFirst",
            [] { return stopRecordText(*stop(7, 1240, "/w/imsdk/path/test.amr", "x")); },
            R"({"name":"YVSDK_STOP_RECORD","result":7,"time":1240,"path":"/w/imsdk/path/test.amr","ext":"x"})"},
        TextCase{"stopRecordWindowsPath",
                 [] { return stopRecordText(*stop(0, 0xFFFFFFFFu, "D:\\imsdk\\a.amr", "")); },
                 R"({"name":"YVSDK_STOP_RECORD","result":0,"time":-1,"path":"D:\\imsdk\\a.amr","ext":""})"},
        TextCase{"finishPlay",
                 [] {
                     YVSDK::StartPlayVoiceRespond r;
                     r.result = 3;
                     // Not part of the play text, which goes from the result straight to ext.
                     r.field2 = "not read";
                     r.ext = "p";
                     return finishPlayText(r);
                 },
                 R"({"name":"YVSDK_PLAY_COMPLETED","result":3, "ext":"p"})"},
        TextCase{
            "upLoad",
            [] {
                YVSDK::UpLoadFileRespond r;
                r.result = 0;
                r.msg = "m";
                r.ext = "e";
                r.url = "u";
                r.percent = 100;
                return upLoadFileText(r);
            },
            R"({"name":"YVSDK_UPLOAD_COMPLETED","result":0, "msg":"m","ext":"e", "url":"u", "percent":100})"},
        TextCase{
            "downLoadExtBeforeLocalpath",
            [] {
                // The members are filled in a different order from the text, which puts ext before
                // localpath.
                YVSDK::DownLoadFileRespond r;
                r.result = 2;
                r.msg = "m";
                r.localpath = "/l";
                r.ext = "e";
                r.percent = 25;
                return downLoadFileText(r);
            },
            R"({"name":"YVSDK_DOWNLOAD","result":2, "msg":"m","ext":"e", "localpath":"/l", "percent":25})"},
        TextCase{"volume",
                 [] {
                     YVSDK::RecordVoiceNotify r;
                     r.field1 = "not read";
                     r.volume = 255;
                     return recordVoiceText(r);
                 },
                 R"({"name":"YVSDK_VOICE_CHANGE","volume":255})"},
        TextCase{
            "speechRecognised", [] { return finishSpeechText(*speech(0, "unused", "hello")); },
            R"({"name":"YVSDK_SPEECH_FINISH","result":0,"url":"http://127.0.0.1/v/1","speech_msg":"hello", "ext":"e"})"},
        TextCase{
            "speechFailedUnsigned",
            [] { return finishSpeechText(*speech(0xFFFFFFFFu, "no \"speech\"", "unused")); },
            R"({"name":"YVSDK_SPEECH_FINISH","result":4294967295,"url":"http://127.0.0.1/v/1","err_msg":"no \"speech\"", "ext":"e"})"},
        TextCase{"reconnect",
                 [] {
                     YVSDK::ReconnectionNotify r;
                     // Printed as signed: 0x80000001 minus 2 to the power 32 is -2147483647.
                     r.userid = 0x80000001u;
                     return reConnectText(r);
                 },
                 R"({"name":"YVSDK_SDK_RECONNECT","userid":-2147483647})"},
        TextCase{"downloadVoice",
                 [] {
                     YVSDK::DownloadVoiceNotify r;
                     r.percent = 50;
                     // A value that looks like a format must come out literally, so member values
                     // may not be interpreted as part of the pattern.
                     r.ext = "%d%s";
                     return downloadVoiceText(r);
                 },
                 R"({"name":"YVSDK_VOICE_DOWNLOAD","percent":50, "ext":"%d%s"})"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct EscapeCase {
    const char* name;
    // May contain zero bytes, so a row with one has to give the length explicitly.
    std::string raw;
    // What must stand between the quotation marks in the JSON, without the marks themselves.
    std::string escaped;
};

class EventEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// The same escaping for every string item of every text.
TEST_P(EventEscapeTest, EscapesEveryStringItem) {
    const EscapeCase& row = GetParam();
    const std::string& s = row.raw;
    const std::string& e = row.escaped;
    // The expected text is glued together from raw pieces around the escaped value, so the fixed
    // quotation marks stay outside the part under test.
    EXPECT_EQ(loginText(*login(0, s)), R"({"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":")" + e + R"("})");
    EXPECT_EQ(
        stopRecordText(*stop(0, 1, s, s)),
        R"({"name":"YVSDK_STOP_RECORD","result":0,"time":1,"path":")" + e + R"(","ext":")" + e + R"("})");
    YVSDK::UpLoadFileRespond up;
    // The same string goes into each text member, so an item that missed the escaping would show
    // up. Result and percent are left unset, and the expected zeros rely on their initial values.
    up.msg = up.ext = up.url = s;
    EXPECT_EQ(upLoadFileText(up), R"({"name":"YVSDK_UPLOAD_COMPLETED","result":0, "msg":")" + e +
                                      R"(","ext":")" + e + R"(", "url":")" + e + R"(", "percent":0})");
    YVSDK::DownLoadFileRespond down;
    down.msg = down.ext = down.localpath = s;
    EXPECT_EQ(downLoadFileText(down), R"({"name":"YVSDK_DOWNLOAD","result":0, "msg":")" + e + R"(","ext":")" +
                                          e + R"(", "localpath":")" + e + R"(", "percent":0})");
    YVSDK::SpeechStopRespond sp;
    // A result other than 0 selects the form with err_msg, which is the member filled below.
    sp.result = 1;
    sp.err_msg = sp.url = sp.ext = s;
    EXPECT_EQ(finishSpeechText(sp), R"({"name":"YVSDK_SPEECH_FINISH","result":1,"url":")" + e +
                                        R"(","err_msg":")" + e + R"(", "ext":")" + e + R"("})");
}

INSTANTIATE_TEST_SUITE_P(
    Strings, EventEscapeTest,
    ::testing::Values(EscapeCase{"quote", "say \"hi\"", R"(say \"hi\")"},
                      EscapeCase{"backslash", "C:\\voice\\", R"(C:\\voice\\)"},
                      EscapeCase{"shortControls", "a\nb\rc\td\be\ff", R"(a\nb\rc\td\be\ff)"},
                      EscapeCase{"otherControls", std::string("\x01\x1f\x00z", 4), R"(\u0001\u001f\u0000z)"},
                      EscapeCase{"notEscaped", "/ \x7f '", "/ \x7f '"},
                      EscapeCase{"nonAscii", "\xE8\xAF\xAD\xE9\x9F\xB3", "\xE8\xAF\xAD\xE9\x9F\xB3"},
                      EscapeCase{"nonBmp", "\xF0\x9F\x80\x84", "\xF0\x9F\x80\x84"},
                      EscapeCase{"notUtf8", "\xB6\xC0", "\xB6\xC0"},
                      EscapeCase{"formatLike", "%s%d%n", "%s%d%n"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The original fixed buffers held 499 bytes: a long path must come through whole, not cut into broken JSON.
TEST(EventTextLength, LongTextsAreWhole) {
    // Comes to 622 characters: 13 before the filler, 600 of filler and 9 after it.
    const std::string path = "/home/player/" + std::string(600, 'p') + "/test.amr";
    const std::string text = stopRecordText(*stop(0, 20, path, "ext"));
    // Guards the test itself: if the path were shortened, the comparison below could pass without
    // exercising a long text.
    EXPECT_GT(text.size(), 499u);
    EXPECT_EQ(text,
              R"({"name":"YVSDK_STOP_RECORD","result":0,"time":20,"path":")" + path + R"(","ext":"ext"})");
    YVSDK::RecordVoiceNotify volume;
    // The largest unsigned value has all bits set, which reads as -1 once it is printed as signed.
    volume.volume = 0xFFFFFFFFu;
    EXPECT_EQ(recordVoiceText(volume), R"({"name":"YVSDK_VOICE_CHANGE","volume":-1})");
}

}  // namespace
