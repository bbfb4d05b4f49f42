// Encoding of the voice requests into the packet library's tagged fields, in tag order.
#include "voice/YVRequests.h"

namespace YVSDK {

namespace {
// The cast to unsigned makes the masking well defined for negative values: -1 becomes 0xFFFFFFFF
// and is sent as 255. Values above 255 wrap without notice, so 256 is sent as 0.
uint8_t lowByte(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu); }
}  // namespace

// Requests without fields inherit this, so sendCmd can treat each request alike and still has a
// parser to hand to the SDK.
ParserHandle YaYaRequestBase::encode() { return yvpacket_get_parser(); }

ParserHandle CPLoginRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    // c_str() passes no length, so a zero character inside the text ends it early.
    parserSetString(parser, 1, loginText.c_str());
    return parser;
}

ParserHandle GetCPUserInfoRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    // A negative number keeps its bit pattern: -1 travels as 4294967295.
    parser_set_uint32(parser, 1, static_cast<uint32_t>(number));
    parserSetString(parser, 2, text.c_str());
    return parser;
}

ParserHandle StartRecordRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    parserSetString(parser, 1, path.c_str());
    parserSetString(parser, 2, ext.c_str());
    parser_set_uint8(parser, 3, lowByte(option));
    return parser;
}

ParserHandle StartPlayVoiceRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    parserSetString(parser, 1, url.c_str());
    // playFromUrl leaves path empty, so tag 2 is then set to an empty text rather than skipped.
    parserSetString(parser, 2, path.c_str());
    parserSetString(parser, 3, ext.c_str());
    return parser;
}

ParserHandle SpeechSetRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    parser_set_uint8(parser, 1, lowByte(type));
    parser_set_uint8(parser, 2, lowByte(flag));
    return parser;
}

ParserHandle UpLoadFileRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    parserSetString(parser, 1, path.c_str());
    parserSetString(parser, 2, ext.c_str());
    return parser;
}

ParserHandle DownLoadFileRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    parserSetString(parser, 1, url.c_str());
    parserSetString(parser, 2, savePath.c_str());
    parserSetString(parser, 3, ext.c_str());
    return parser;
}

ParserHandle SetRecordRequest::encode() {
    ParserHandle parser = yvpacket_get_parser();
    // Sent as a full 32-bit field, unlike the flag after it, which keeps only its low byte.
    parser_set_uint32(parser, 1, static_cast<uint32_t>(time));
    parser_set_uint8(parser, 2, lowByte(flag));
    return parser;
}

}  // namespace YVSDK
