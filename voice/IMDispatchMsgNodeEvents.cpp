// The voice event texts (see IMDispatchMsgNodeEvents.h). Each text is written from its pattern, so the
// patterns below read exactly as the scripts receive the texts: `%d` takes the next number, `%s` the next
// string (escaped, between the quotes that the pattern holds).
#include "voice/IMDispatchMsgNodeEvents.h"

#include <cstdint>
#include <initializer_list>

#include "voice/JsonText.h"

namespace IMDispatchMsgEvents {

namespace {

struct Item {
    Item(uint32_t member) : number(static_cast<int32_t>(member)) {}  // NOLINT: an item of a pattern
    Item(const std::string& member) : text(&member) {}               // NOLINT: an item of a pattern
    int32_t number = 0;
    const std::string* text = nullptr;
};

std::string formatEvent(const char* pattern, std::initializer_list<Item> items) {
    std::string out;
    out.reserve(160);
    const Item* next = items.begin();
    const char* run = pattern;  // the pattern text not yet copied
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (p[0] != '%' || (p[1] != 'd' && p[1] != 's') || next == items.end()) {
            continue;
        }
        out.append(run, static_cast<size_t>(p - run));
        if (p[1] == 'd') {
            out += std::to_string(next->number);
        } else {
            YVSDK::appendJsonEscaped(out, *next->text);
        }
        ++next;
        ++p;
        run = p + 1;
    }
    out.append(run);
    return out;
}

}  // namespace

std::string loginText(const YVSDK::CPLoginResponce& r) {
    return formatEvent(R"({"name":"YVSDK_LOGIN_COMPLETED","result":%d,"msg":"%s"})", {r.result, r.msg});
}

std::string stopRecordText(const YVSDK::RecordStopNotify& r) {
    return formatEvent(R"({"name":"YVSDK_STOP_RECORD","result":%d,"time":%d,"path":"%s","ext":"%s"})",
                       {r.result, r.time, r.path, r.ext});
}

std::string finishPlayText(const YVSDK::StartPlayVoiceRespond& r) {
    return formatEvent(R"({"name":"YVSDK_PLAY_COMPLETED","result":%d, "ext":"%s"})", {r.result, r.ext});
}

std::string upLoadFileText(const YVSDK::UpLoadFileRespond& r) {
    return formatEvent(
        R"({"name":"YVSDK_UPLOAD_COMPLETED","result":%d, "msg":"%s","ext":"%s", "url":"%s", "percent":%d})",
        {r.result, r.msg, r.ext, r.url, r.percent});
}

std::string downLoadFileText(const YVSDK::DownLoadFileRespond& r) {
    return formatEvent(
        R"({"name":"YVSDK_DOWNLOAD","result":%d, "msg":"%s","ext":"%s", "localpath":"%s", "percent":%d})",
        {r.result, r.msg, r.ext, r.localpath, r.percent});
}

std::string recordVoiceText(const YVSDK::RecordVoiceNotify& r) {
    return formatEvent(R"({"name":"YVSDK_VOICE_CHANGE","volume":%d})", {r.volume});
}

std::string finishSpeechText(const YVSDK::SpeechStopRespond& r) {
    // Built in pieces; the result is the one number written unsigned.
    std::string out = R"({"name":"YVSDK_SPEECH_FINISH","result":)";
    out += std::to_string(r.result);
    out += R"(,"url":")";
    YVSDK::appendJsonEscaped(out, r.url);
    if (r.result != 0) {
        out += R"(","err_msg":")";
        YVSDK::appendJsonEscaped(out, r.err_msg);
    } else {
        out += R"(","speech_msg":")";
        YVSDK::appendJsonEscaped(out, r.speech_msg);
    }
    out += R"(", "ext":")";
    YVSDK::appendJsonEscaped(out, r.ext);
    out += R"("})";
    return out;
}

std::string reConnectText(const YVSDK::ReconnectionNotify& r) {
    return formatEvent(R"({"name":"YVSDK_SDK_RECONNECT","userid":%d})", {r.userid});
}

std::string downloadVoiceText(const YVSDK::DownloadVoiceNotify& r) {
    return formatEvent(R"({"name":"YVSDK_VOICE_DOWNLOAD","percent":%d, "ext":"%s"})", {r.percent, r.ext});
}

}  // namespace IMDispatchMsgEvents
