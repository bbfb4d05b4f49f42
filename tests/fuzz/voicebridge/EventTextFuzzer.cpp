// Fills one voice event's record with arbitrary bytes and integers, builds its text, and checks with a
// strict JSON reader that the text is exactly one JSON object whose members come in the event's order,
// whose numbers are the record's integers (signed 32-bit; the speech result unsigned) and whose strings
// give back the record's bytes, byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "voice/IMDispatchMsgNodeEvents.h"

namespace {

// Serves both sides of the comparison: what the reader parsed and what an event should give.
// isString tells which of text and number counts; the other keeps its default. The number is a
// long long so that one field holds signed and unsigned 32-bit values alike.
struct Member {
    std::string name;
    bool isString = false;
    std::string text;
    long long number = 0;
};

// Aborts instead of using assert, so the check also holds in builds with NDEBUG, and libFuzzer
// reports the input as a crash.
void check(bool condition) {
    if (!condition) std::abort();
}

// One forward pass over the text with the cursor i_: a helper that succeeds leaves it just behind
// what it accepted, one that fails does not restore it. So a Reader is good for a single object()
// call.
class Reader {
  public:
    explicit Reader(const std::string& text) : s_(text) {}

    // The whole text must be one object; false when it is not valid JSON of that shape.
    bool object(std::vector<Member>* members) {
        space();
        if (!take('{')) return false;
        space();
        // Empty braces are accepted only here. After a comma the loop insists on a name, so a
        // trailing comma as in {"a":1,} fails.
        if (take('}')) return atEnd();
        for (;;) {
            Member member;
            space();
            if (!string(&member.name)) return false;
            space();
            if (!take(':')) return false;
            space();
            // A quote means a string and anything else must be an integer, so nested objects,
            // arrays, true and null are refused by number().
            if (peek() == '"') {
                member.isString = true;
                if (!string(&member.text)) return false;
            } else if (!number(&member.number)) {
                return false;
            }
            // Members are kept in text order and repeated names are not merged, so a swapped or
            // doubled member shows in expectText.
            members->push_back(member);
            space();
            if (take('}')) return atEnd();
            if (!take(',')) return false;
        }
    }

  private:
    // The end of the text reads as '\0', which matches no character the grammar looks for, so
    // callers can peek without a bounds test.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool take(char c) {
        if (peek() != c || i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool atEnd() {
        space();
        return i_ == s_.size();
    }
    // Integers only. A leading zero ends the number: for 007 the cursor stops before the second 0,
    // and object() then finds neither '}' nor ','. The fraction of 1.5 fails the same way. strtoll
    // clamps a value that is too large, which then cannot equal a 32-bit expected one.
    bool number(long long* out) {
        size_t start = i_;
        // The sign is optional, so the result is ignored; start lies before it, so the converted
        // substring includes it.
        take('-');
        if (!(peek() >= '0' && peek() <= '9')) return false;
        if (peek() == '0') {
            ++i_;
        } else {
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        *out = std::strtoll(s_.substr(start, i_ - start).c_str(), nullptr, 10);
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The string's bytes: escapes decoded, everything else as it stands (the escaper only writes \u
    // escapes below 0x20, which become that byte).
    bool string(std::string* out) {
        // Appends to out without clearing it, so the caller passes an empty string; object() uses
        // a fresh Member for each round.
        if (!take('"')) return false;
        for (;;) {
            if (i_ >= s_.size()) return false;
            // Unsigned, because with a signed char a byte such as 0xC3 would be negative and be
            // refused below as a control character. Bytes from 0x80 up pass unchanged, with no
            // UTF-8 check.
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;  // raw control characters are not allowed in JSON strings
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '/':
                    out->push_back('/');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return false;
                    int value = 0;
                    for (int k = 0; k < 4; ++k) {
                        int h = hex(s_[i_++]);
                        if (h < 0) return false;
                        value = value * 16 + h;
                    }
                    if (value >= 0x20) return false;  // never written by the escaper
                    out->push_back(static_cast<char>(value));
                    break;
                }
                default:
                    return false;
            }
        }
    }

    // A reference, not a copy: the text must outlive the Reader.
    const std::string& s_;
    size_t i_ = 0;
};

Member str(const char* name, const std::string& text) {
    Member m;
    m.name = name;
    m.isString = true;
    m.text = text;
    return m;
}
Member num(const char* name, uint32_t member) {
    Member m;
    m.name = name;
    // Reinterprets the 32 bits as signed: 0xFFFFFFFF is expected as -1.
    m.number = static_cast<int32_t>(member);
    return m;
}
Member unsignedNum(const char* name, uint32_t member) {
    Member m;
    m.name = name;
    // Widened without a sign: 0xFFFFFFFF is expected as 4294967295.
    m.number = member;
    return m;
}

void expectText(const std::string& text, const std::vector<Member>& expected) {
    std::vector<Member> members;
    check(Reader(text).object(&members));
    // Equal counts make the indexing below valid and catch extra or missing members; comparing by
    // index then fixes their order.
    check(members.size() == expected.size());
    for (size_t i = 0; i < members.size(); ++i) {
        check(members[i].name == expected[i].name);
        check(members[i].isString == expected[i].isString);
        check(members[i].isString ? members[i].text == expected[i].text
                                  : members[i].number == expected[i].number);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // When the input runs out, the provider returns zeros and empty strings, so even an empty
    // input fills a whole record.
    FuzzedDataProvider in(data, size);
    const int event = in.ConsumeIntegralInRange(0, 8);
    // Each call consumes input, so changing the order of the assignments below changes what a
    // saved input means.
    auto text = [&in] { return in.ConsumeRandomLengthString(700); };
    auto integer = [&in] { return in.ConsumeIntegral<uint32_t>(); };
    using namespace IMDispatchMsgEvents;
    switch (event) {
        case 0: {
            YVSDK::CPLoginResponce r;
            r.result = integer();
            r.msg = text();
            expectText(loginText(r),
                       {str("name", "YVSDK_LOGIN_COMPLETED"), num("result", r.result), str("msg", r.msg)});
            break;
        }
        case 1: {
            YVSDK::RecordStopNotify r;
            r.time = integer();
            r.path = text();
            r.ext = text();
            r.result = integer();
            // The expected list follows the order in the text, not the order in which the fields
            // were filled.
            expectText(stopRecordText(r), {str("name", "YVSDK_STOP_RECORD"), num("result", r.result),
                                           num("time", r.time), str("path", r.path), str("ext", r.ext)});
            break;
        }
        case 2: {
            YVSDK::StartPlayVoiceRespond r;
            r.result = integer();
            // Filled but not expected in the text: if it appeared there as a member, the count
            // would differ.
            r.field2 = text();
            r.ext = text();
            expectText(finishPlayText(r),
                       {str("name", "YVSDK_PLAY_COMPLETED"), num("result", r.result), str("ext", r.ext)});
            break;
        }
        case 3: {
            YVSDK::UpLoadFileRespond r;
            r.result = integer();
            r.msg = text();
            r.ext = text();
            r.url = text();
            r.percent = integer();
            expectText(upLoadFileText(r),
                       {str("name", "YVSDK_UPLOAD_COMPLETED"), num("result", r.result), str("msg", r.msg),
                        str("ext", r.ext), str("url", r.url), num("percent", r.percent)});
            break;
        }
        case 4: {
            YVSDK::DownLoadFileRespond r;
            r.result = integer();
            r.msg = text();
            r.localpath = text();
            r.ext = text();
            r.percent = integer();
            expectText(downLoadFileText(r),
                       {str("name", "YVSDK_DOWNLOAD"), num("result", r.result), str("msg", r.msg),
                        str("ext", r.ext), str("localpath", r.localpath), num("percent", r.percent)});
            break;
        }
        case 5: {
            YVSDK::RecordVoiceNotify r;
            r.field1 = text();
            r.volume = integer();
            expectText(recordVoiceText(r), {str("name", "YVSDK_VOICE_CHANGE"), num("volume", r.volume)});
            break;
        }
        case 6: {
            YVSDK::SpeechStopRespond r;
            // Makes zero frequent, since a random 32-bit value would seldom reach the success
            // branch: a first draw of 9 gives 0, while 10 takes a second draw.
            r.result = integer() % 3 == 0 ? 0 : integer();
            r.err_msg = text();
            r.speech_msg = text();
            r.ext = text();
            r.url = text();
            // Both messages are filled, but only one may appear: err_msg for a nonzero result,
            // speech_msg for zero. The text has five members either way.
            expectText(
                finishSpeechText(r),
                {str("name", "YVSDK_SPEECH_FINISH"), unsignedNum("result", r.result), str("url", r.url),
                 r.result != 0 ? str("err_msg", r.err_msg) : str("speech_msg", r.speech_msg),
                 str("ext", r.ext)});
            break;
        }
        case 7: {
            YVSDK::ReconnectionNotify r;
            r.userid = integer();
            expectText(reConnectText(r), {str("name", "YVSDK_SDK_RECONNECT"), num("userid", r.userid)});
            break;
        }
        // Reached only by event 8, the top of the range drawn above.
        default: {
            YVSDK::DownloadVoiceNotify r;
            r.percent = integer();
            r.ext = text();
            expectText(downloadVoiceText(r),
                       {str("name", "YVSDK_VOICE_DOWNLOAD"), num("percent", r.percent), str("ext", r.ext)});
            break;
        }
    }
    return 0;
}
