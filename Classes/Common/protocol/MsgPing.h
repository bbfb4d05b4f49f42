// The ping message (16 bytes, id 0xFFFF) and the rule that measures a reply. The socket builds a ping with
// the current tick and its last measured round trip, encodes and sends it; any received message with id
// 0xFFFF and no fragment flag is the reply, whose bytes 8..11 echo the tick it answers.
#pragma once

#include <cstdint>

#include "Classes/Common/protocol/MsgHeader.h"

namespace msgcodec {

constexpr size_t kPingSize = 16;
constexpr size_t kPingTickOffset = 8;
constexpr size_t kPingLastTimeOffset = 12;

// The unencoded ping: flags 0 (Encode adds only the encoded flag), header length 8, key and reserved 0.
inline void BuildPing(uint8_t (&ping)[kPingSize], uint32_t tick, uint32_t lastPingMs) {
    WriteU16(ping + kLengthOffset, static_cast<uint16_t>(kPingSize));
    WriteU16(ping + kIdOffset, kPingId);
    ping[kKeyOffset] = 0;
    ping[kFlagsOffset] = 0;
    ping[6] = 0;
    ping[kHeaderLengthOffset] = static_cast<uint8_t>(kHeaderSize);
    WriteU32(ping + kPingTickOffset, tick);
    WriteU32(ping + kPingLastTimeOffset, lastPingMs);
}

inline bool IsPingReply(const uint8_t* message) {
    return MessageId(message) == kPingId && !(MessageFlags(message) & kFlagFragment);
}

// The round trip in milliseconds of a decoded reply, modulo 2^32 so that a wrapped tick still measures
// right. False when the reply is too short to hold the echoed tick.
[[nodiscard]] inline bool PingTimeFromReply(const uint8_t* reply, uint32_t tickNow, uint32_t* pingMs) {
    if (MessageLength(reply) < kPingTickOffset + 4) {
        return false;
    }
    *pingMs = tickNow - ReadU32(reply + kPingTickOffset);
    return true;
}

}  // namespace msgcodec
