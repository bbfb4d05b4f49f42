// The voice layer's view of the packet library: the parser handle and the four thin wrappers that pass
// the tag as one byte and, for reads, index 0 (the voice messages never use repeats).
#pragma once

#include <cstdint>

#include "platform/voicesdk/yvpacket.h"

namespace YVSDK {

using ParserHandle = YV_PARSER;

inline uint8_t parserGetUint8(ParserHandle parser, uint8_t tag) { return parser_get_uint8(parser, tag, 0); }
inline uint32_t parserGetUint32(ParserHandle parser, uint8_t tag) { return parser_get_uint32(parser, tag, 0); }
// Null when the parser holds no text under the tag.
inline const char* parserGetString(ParserHandle parser, uint8_t tag) { return parser_get_string(parser, tag, 0); }
inline void parserSetString(ParserHandle parser, uint8_t tag, const char* text) {
    (void)parser_set_string(parser, tag, text);
}

}  // namespace YVSDK
