// Fuzzes the decoding of voice answers: the input becomes the contents of a parser (any tags, field
// types and repeats, fields missing or of the wrong type), which every response type decodes, and which
// the SDK callback takes under a command id from the input (queued answers are released again).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/yvpacket.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVRespondFactory.h"
#include "voice/YVResponds.h"

namespace {

// The ten ids with a response type, then two without.
const int32_t kAnswerIds[] = {0x11003, 0x11013, 0x11015, 0x19002, 0x19004, 0x19009,
                              0x19011, 0x19013, 0x19015, 0x19022, 0x11016, 0x19016};

// Records of [tag][type][value]: type 0 a byte, 1 four bytes, 2 a length byte and that many bytes.
YV_PARSER parserFrom(const uint8_t* data, size_t size, size_t pos) {
    YV_PARSER parser = yvpacket_get_parser();
    while (pos + 2 <= size) {
        const uint8_t tag = data[pos];
        const uint8_t type = data[pos + 1] % 3;
        pos += 2;
        if (type == 0 && pos < size) {
            parser_set_uint8(parser, tag, data[pos]);
            pos += 1;
        } else if (type == 1 && pos + 4 <= size) {
            parser_set_uint32(parser, tag, static_cast<uint32_t>(data[pos]) | data[pos + 1] << 8 |
                                               data[pos + 2] << 16 | static_cast<uint32_t>(data[pos + 3]) << 24);
            pos += 4;
        } else if (type == 2 && pos < size) {
            const size_t length = std::min<size_t>(data[pos], size - pos - 1);
            const std::string text(reinterpret_cast<const char*>(data + pos + 1), length);
            parser_set_string(parser, tag, text.c_str());
            pos += 1 + length;
        } else {
            break;
        }
    }
    return parser;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    YV_PARSER parser = parserFrom(data, size, 1);
    for (int32_t id : kAnswerIds) {
        YVSDK::YaYaRespondBase* respond = YVSDK::YVRespondFactory::getInstance()->create(id);
        if (respond != nullptr) {
            respond->decode(parser);
            respond->release();
        }
    }
    // The callback under one of the ten ids, chosen by the input; what it queued is released.
    const uint32_t id = static_cast<uint32_t>(kAnswerIds[data[0] % 10]);
    YVSDK::onSDKMessage(nullptr, id, parser, 0);
    YVSDK::YVMsgData message;
    while (g_yvMsgQueue.pop(message)) {
        message.respond->release();
    }
    voicesdk::control::freeParser(parser);
    return 0;
}
