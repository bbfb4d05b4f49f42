// Fuzzes the socket decoder with arbitrary received bytes, in storage of exactly the input's size so that
// any read or write past it is caught, and checks the encoder/decoder round trip on the same bytes taken
// as a payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Classes/Common/protocol/MsgCodec.h"

using namespace msgcodec;

namespace {

void DecodeAsReceived(const uint8_t* data, size_t size) {
    if (size < kHeaderSize || size > kMaxReceivedMessage) {
        return;
    }
    std::vector<uint8_t> storage(data, data + size);
    if (Decode(storage.data(), storage.size()) == kDecodeOk && (MessageFlags(data) & kFlagEncoded)) {
        // A decoded message never claims more than its storage holds.
        if (MessageLength(storage.data()) > storage.size() || (MessageFlags(storage.data()) & kFlagEncoded)) {
            std::abort();
        }
    }
}

// First byte: flags; second: start key; the rest: the payload of an 8-byte-header message.
void RoundTrip(const uint8_t* data, size_t size) {
    if (size < 2 || size - 2 > kMaxReceivedMessage - kHeaderSize) {
        return;
    }
    const uint8_t flags =
        static_cast<uint8_t>(data[0] & (kFlagXor | kFlagSubstitution | kFlagCompression | 0x30));
    const size_t n = size - 2;
    std::vector<uint8_t> m(kHeaderSize + n);
    WriteU16(m.data(), static_cast<uint16_t>(m.size()));
    m[kFlagsOffset] = flags;
    std::memcpy(m.data() + kHeaderSize, data + 2, n);
    const std::vector<uint8_t> original = m;
    m.resize(kMaxReceivedMessage);
    if (!EncodeWithKey(m.data(), data[1]) || Decode(m.data(), m.size()) != kDecodeOk ||
        MessageLength(m.data()) != original.size() ||
        std::memcmp(m.data() + kHeaderSize, original.data() + kHeaderSize, n) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeAsReceived(data, size);
    RoundTrip(data, size);
    return 0;
}
