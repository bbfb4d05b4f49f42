// Layout of a game-server message: the little-endian header, the flag bits of its byte 5, and the id rule
// that selects which fragmented messages are put together again. A header is 8 bytes unless the long-header
// flag lets byte 7 name a longer one; the bytes between 8 and that length are carried but never read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace msgcodec {

constexpr size_t kHeaderSize = 8;
// The receiving side takes at most this many bytes per message; longer ones come fragmented.
constexpr size_t kMaxReceivedMessage = 8192;

// Byte offsets of the header fields.
constexpr size_t kLengthOffset = 0;        // u16: the whole message, header included
constexpr size_t kIdOffset = 2;            // u16: message id
constexpr size_t kKeyOffset = 4;           // u8: final rolling-XOR key, read only with kFlagXor
constexpr size_t kFlagsOffset = 5;         // u8: flag bits below
constexpr size_t kHeaderLengthOffset = 7;  // u8: offset of the payload

constexpr uint8_t kFlagFragment = 0x01;      // one piece of a larger message
constexpr uint8_t kFlagXor = 0x02;           // payload went through the rolling XOR
constexpr uint8_t kFlagSubstitution = 0x04;  // payload went through the encode table
constexpr uint8_t kFlagCompression = 0x08;   // payload is zlib-compressed
constexpr uint8_t kFlagEncoded = 0x40;       // the codec has run on this message
constexpr uint8_t kFlagLongHeader = 0x80;    // byte 7 as the sender set it is the header length

constexpr uint16_t kPingId = 0xFFFF;

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline uint16_t MessageLength(const uint8_t* message) { return ReadU16(message + kLengthOffset); }
inline uint16_t MessageId(const uint8_t* message) { return ReadU16(message + kIdOffset); }
inline uint8_t MessageFlags(const uint8_t* message) { return message[kFlagsOffset]; }
inline uint8_t MessageHeaderLength(const uint8_t* message) { return message[kHeaderLengthOffset]; }

// Fragments are put together only for the ping id and the ids whose highest hexadecimal digit is 2;
// a fragment of any other id reaches the scripts as it came.
inline bool IsReassembledId(uint16_t id) { return id == kPingId || (id >> 12) == 2; }

}  // namespace msgcodec
