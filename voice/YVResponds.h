// The voice answers: the ten responses and notifications that the SDK delivers, each reading its
// tagged fields from the parser it arrives in. Integer members hold the field's 32-bit value (0 when
// the field is missing), strings its text (empty when missing). Members marked "not read" are decoded
// but nothing in the host uses them. Two further records, Notify11016 and DownloadVoiceNotify, only
// type the listeners of answers that have no response type and so never arrive.
#pragma once

#include <cstdint>
#include <string>

#include "voice/ARef.h"
#include "voice/YVParser.h"

namespace YVSDK {

struct YaYaRespondBase : ARef {
    // Copies the parser's fields into the members (the base reads nothing).
    virtual void decode(ParserHandle parser);
};

struct CPLoginResponce : YaYaRespondBase {  // 0x11003
    void decode(ParserHandle parser) override;
    uint32_t result = 0;  // 0: the login succeeded
    std::string msg;
    uint32_t field3 = 0;  // not read
    std::string field4, field5, field6, field7;  // not read
};

struct ReconnectionNotify : YaYaRespondBase {  // 0x11013
    void decode(ParserHandle parser) override;
    uint32_t userid = 0;
};

struct GetCPUserInfoRespond : YaYaRespondBase {  // 0x11015, no member read
    void decode(ParserHandle parser) override;
    uint32_t field1 = 0;
    std::string field2;
    uint32_t field3 = 0;
    std::string field4, field5, field6, field7, field8;
};

struct RecordStopNotify : YaYaRespondBase {  // 0x19002
    void decode(ParserHandle parser) override;
    uint32_t time = 0;
    std::string path;
    std::string ext;
    uint32_t result = 0;
};

struct StartPlayVoiceRespond : YaYaRespondBase {  // 0x19004
    void decode(ParserHandle parser) override;
    uint32_t result = 0;
    std::string field2;  // not read
    std::string ext;
};

struct SpeechStopRespond : YaYaRespondBase {  // 0x19009
    void decode(ParserHandle parser) override;
    uint32_t result = 0;
    std::string err_msg;
    std::string speech_msg;
    std::string ext;
    std::string url;
};

struct UpLoadFileRespond : YaYaRespondBase {  // 0x19011
    void decode(ParserHandle parser) override;
    uint32_t result = 0;
    std::string msg;
    std::string ext;
    std::string url;
    uint32_t percent = 0;
};

struct DownLoadFileRespond : YaYaRespondBase {  // 0x19013
    void decode(ParserHandle parser) override;
    uint32_t result = 0;
    std::string msg;
    std::string localpath;
    std::string ext;
    uint32_t percent = 0;
};

struct RecordVoiceNotify : YaYaRespondBase {  // 0x19015
    void decode(ParserHandle parser) override;
    std::string field1;  // not read
    uint32_t volume = 0;  // one byte on the wire: 0 to 255
};

struct YunvaflowRespond : YaYaRespondBase {  // 0x19022
    void decode(ParserHandle parser) override;
    uint32_t field1 = 0;  // not read
    std::string field2;   // not read
    uint32_t upflow = 0;
    uint32_t downflow = 0;
    uint32_t allflow = 0;
};

// Answers without a response type (0x11016, 0x19016): the factory makes none, so these never arrive.
struct Notify11016 : YaYaRespondBase {};

struct DownloadVoiceNotify : YaYaRespondBase {
    uint32_t percent = 0;
    std::string ext;
};

}  // namespace YVSDK
