// Message builders and payload generators shared by the codec's tests, fuzzers, benchmarks and the
// cross-check tool: deterministic text-like and random payloads, and messages built from a header
// description and a payload.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Classes/Common/protocol/FragmentWriter.h"
#include "Classes/Common/protocol/MsgCodec.h"
#include "Classes/Common/protocol/MsgHeader.h"
#include "Classes/Common/protocol/MsgPacket.h"

namespace codectest {

using Bytes = std::vector<uint8_t>;

// Words and punctuation in the proportions of a game's JSON-like traffic: compresses about 3 to 5 times.
inline Bytes TextLike(size_t n, uint32_t seed = 1) {
    static const char* const kWords[] = {"\"player\":", "\"seat\":", "\"card\":", "\"score\":", "true",
                                         "false",       "null",      "{",         "}",          "[",
                                         "]",           ",",         "\"room\":", "\"hand\":"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < n) {
        text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        if (rng() % 3 == 0) {
            text += std::to_string(rng() % 1000);
        }
    }
    return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

inline Bytes RandomBytes(size_t n, uint32_t seed = 2) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

struct HeaderSpec {
    uint16_t id = 0x2001;
    uint8_t flags = 0;
    uint8_t headerLength = 8;  // > 8 with kFlagLongHeader: the extra bytes are filled with 0xE0, 0xE1, ...
    uint8_t reserved = 0x5A;
};

// A whole unencoded message: header (length field counting everything) then payload.
inline Bytes MakeMessage(const HeaderSpec& spec, const Bytes& payload) {
    Bytes m(spec.headerLength + payload.size());
    msgcodec::WriteU16(m.data() + msgcodec::kLengthOffset,
                       static_cast<uint16_t>(spec.headerLength + payload.size()));
    msgcodec::WriteU16(m.data() + msgcodec::kIdOffset, spec.id);
    m[msgcodec::kFlagsOffset] = spec.flags;
    m[6] = spec.reserved;
    m[msgcodec::kHeaderLengthOffset] = spec.headerLength;
    for (size_t i = msgcodec::kHeaderSize; i < spec.headerLength; ++i) {
        m[i] = static_cast<uint8_t>(0xE0 + i);
    }
    std::copy(payload.begin(), payload.end(), m.begin() + spec.headerLength);
    return m;
}

// Encodes message as one packet with the given flags and start key and cuts it; empty on failure.
inline std::vector<Bytes> Fragment(const Bytes& message, uint8_t flags, uint8_t startKey = 0x3C) {
    CMsgPacket packet(static_cast<uint32_t>(message.size()));
    std::vector<Bytes> fragments;
    if (!packet.Write(message.data(), static_cast<uint32_t>(message.size())) ||
        !packet.EncodeWithKey(flags, startKey) || !msgcodec::CutFragments(packet, &fragments)) {
        fragments.clear();
    }
    return fragments;
}

// What the scripts receive for a reassembled message: its length field 0, fragment and encoded flags
// cleared (compression too when the writer could not use it), and byte 4 the final XOR key.
inline Bytes Delivered(Bytes message, uint8_t flagsAfter, uint8_t key) {
    msgcodec::WriteU16(message.data(), 0);
    message[msgcodec::kFlagsOffset] = flagsAfter;
    message[msgcodec::kKeyOffset] = key;
    return message;
}

// Names the instances of a TEST_P table by the `name` field of their case.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

}  // namespace codectest
