// Message builders for the client socket's tests, fuzz target and benchmark: encoded wire messages,
// the peer's pattern payloads, ping replies, and the split of a sent byte stream back into messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Classes/Common/protocol/MsgCodec.h"
#include "Classes/Common/protocol/MsgHeader.h"
#include "Classes/Common/protocol/MsgPing.h"
#include "tests/unit/protocol/CodecTestSupport.h"

namespace sockettest {

using Bytes = std::vector<uint8_t>;

// The game-server peer's pattern payload: byte i is i % 251.
inline Bytes Pattern(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i % 251);
    return out;
}

// An unencoded message with an 8-byte header.
inline Bytes Plain(uint16_t id, uint8_t flags, const Bytes& payload) {
    codectest::HeaderSpec spec;
    spec.id = id;
    spec.flags = flags;
    spec.reserved = 0;
    return codectest::MakeMessage(spec, payload);
}

// The same message as it travels, encoded with a fixed XOR start key.
inline Bytes Wire(uint16_t id, uint8_t flags, const Bytes& payload) {
    Bytes m = Plain(id, flags, payload);
    if (!msgcodec::EncodeWithKey(m.data(), 0x5C)) m.clear();
    m.resize(msgcodec::MessageLength(m.data()));
    return m;
}

// What the scripts receive for Wire(id, flags, payload): decoded, the transform bits still in the flags.
inline Bytes Received(uint16_t id, uint8_t flags, const Bytes& payload) {
    Bytes m = Wire(id, flags, payload);
    m.resize(msgcodec::kMaxReceivedMessage);
    if (msgcodec::Decode(m.data(), m.size()) != msgcodec::kDecodeOk) return {};
    m.resize(msgcodec::MessageLength(m.data()));
    return m;
}

// A server's answer to a ping built at `tick`, as it travels.
inline Bytes PingReply(uint32_t tick, size_t length = msgcodec::kPingSize) {
    Bytes payload(length - msgcodec::kHeaderSize, 0);
    for (size_t i = 0; i < 4 && i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(tick >> (8 * i));
    return Wire(msgcodec::kPingId, 0, payload);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Cuts a sent stream into its messages and decodes each; a damaged stream ends the list.
inline std::vector<Bytes> DecodeStream(const Bytes& stream) {
    std::vector<Bytes> out;
    for (size_t at = 0; at + msgcodec::kHeaderSize <= stream.size();) {
        const size_t length = msgcodec::MessageLength(stream.data() + at);
        if (length < msgcodec::kHeaderSize || at + length > stream.size()) break;
        Bytes m(stream.begin() + static_cast<std::ptrdiff_t>(at),
                stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        m.resize(std::max(length, msgcodec::kMaxReceivedMessage));  // room to decompress into
        if (msgcodec::Decode(m.data(), m.size()) != msgcodec::kDecodeOk) break;
        m.resize(msgcodec::MessageLength(m.data()));
        out.push_back(m);
        at += length;
    }
    return out;
}

}  // namespace sockettest
