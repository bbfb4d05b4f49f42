// The twelve voice requests. Each is made on the stack by a facade operation, filled from its
// arguments, and written into a fresh parser of the packet library by encode(); the send operation
// consumes the parser. Members sent as one byte are held as 32-bit integers and only their low 8 bits
// are sent.
#pragma once

#include <cstdint>
#include <string>

#include "voice/ARef.h"
#include "voice/YVParser.h"

namespace YVSDK {

struct YaYaRequestBase : ARef {
    YaYaRequestBase(uint32_t module, uint32_t cmd) : moduleType(module), cmdId(cmd) {}
    // A parser holding the request's fields (the base sets none).
    virtual ParserHandle encode();

    const uint32_t moduleType;
    const uint32_t cmdId;
};

struct CPLoginRequest : YaYaRequestBase {
    CPLoginRequest() : YaYaRequestBase(1, 0x11002) {}
    ParserHandle encode() override;
    std::string loginText;
};

struct CPLogoutRequest : YaYaRequestBase {
    CPLogoutRequest() : YaYaRequestBase(1, 0x11004) {}
};

struct GetCPUserInfoRequest : YaYaRequestBase {
    GetCPUserInfoRequest() : YaYaRequestBase(1, 0x11014) {}
    ParserHandle encode() override;
    int32_t number = 0;
    std::string text;
};

struct StartRecordRequest : YaYaRequestBase {
    StartRecordRequest() : YaYaRequestBase(9, 0x19000) {}
    ParserHandle encode() override;
    std::string path;
    std::string ext;
    int32_t option = 0;  // sent as one byte
};

struct StopRecordRequest : YaYaRequestBase {
    StopRecordRequest() : YaYaRequestBase(9, 0x19001) {}
};

struct StartPlayVoiceRequest : YaYaRequestBase {
    StartPlayVoiceRequest() : YaYaRequestBase(9, 0x19003) {}
    ParserHandle encode() override;
    std::string url;
    std::string path;
    std::string ext;
};

struct StopPlayVoiceRequest : YaYaRequestBase {
    StopPlayVoiceRequest() : YaYaRequestBase(9, 0x19005) {}
};

struct SpeechSetRequest : YaYaRequestBase {
    SpeechSetRequest() : YaYaRequestBase(9, 0x19008) {}
    ParserHandle encode() override;
    int32_t type = 0;  // sent as one byte
    int32_t flag = 0;  // sent as one byte
};

struct UpLoadFileRequest : YaYaRequestBase {
    UpLoadFileRequest() : YaYaRequestBase(9, 0x19010) {}
    ParserHandle encode() override;
    std::string path;
    std::string ext;
};

struct DownLoadFileRequest : YaYaRequestBase {
    DownLoadFileRequest() : YaYaRequestBase(9, 0x19012) {}
    ParserHandle encode() override;
    std::string url;
    std::string savePath;
    std::string ext;
};

struct SetRecordRequest : YaYaRequestBase {
    SetRecordRequest() : YaYaRequestBase(9, 0x19014) {}
    ParserHandle encode() override;
    int32_t time = 0;
    int32_t flag = 0;  // 0 or 1, sent as one byte
};

struct YunvaflowRequest : YaYaRequestBase {
    YunvaflowRequest() : YaYaRequestBase(9, 0x19021) {}
};

}  // namespace YVSDK
