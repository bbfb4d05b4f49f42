// Cutting an encoded packet into fragments. Each fragment's length field is its own length; the header's
// other bytes (id, key, flags with the fragment and encoded flags, header length) are the packet's.
#include "Classes/Common/protocol/FragmentWriter.h"

#include <algorithm>
#include <cstring>

namespace msgcodec {

bool CutFragments(const CMsgPacket& packet, std::vector<std::vector<uint8_t>>* out) {
    const uint8_t* message = packet.Buffer();
    if (message == nullptr || packet.Position() < kHeaderSize || !(MessageFlags(message) & kFlagEncoded) ||
        !(MessageFlags(message) & kFlagFragment)) {
        return false;
    }
    const uint32_t total = packet.Position();
    const uint32_t h = MessageHeaderLength(message);
    if (total <= h) {
        return false;
    }
    uint32_t index = 0;
    for (uint64_t offset = h; offset < total; offset += kPieceSize, ++index) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kPieceSize, total - offset));
        std::vector<uint8_t> fragment(h + piece + kTrailerSize);
        uint8_t* f = fragment.data();
        std::memcpy(f, message, h);
        WriteU16(f + kLengthOffset, static_cast<uint16_t>(fragment.size()));
        std::memcpy(f + h, message + offset, piece);
        uint8_t* trailer = f + h + piece;
        std::memcpy(trailer, packet.Key(), kPacketKeySize);
        WriteU32(trailer + 16, total);
        WriteU32(trailer + 20, packet.Length());
        WriteU32(trailer + 24, index);
        out->push_back(std::move(fragment));
    }
    return true;
}

}  // namespace msgcodec
