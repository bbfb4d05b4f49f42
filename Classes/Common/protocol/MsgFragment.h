// The fragment form of a long message: each piece travels as a message of its own, carrying the whole
// message's header (fragment and encoded flags set, the length field its own length), up to 6000 bytes of
// the encoded payload, and a 28-byte trailer: packet key (16), total encoded length (u32), assembled size
// (u32), piece index (u32). ParseFragment checks the framing only; whether a piece fits its packet is the
// packet's business (MsgPacket.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Classes/Common/protocol/MsgHeader.h"

namespace msgcodec {

constexpr uint32_t kPieceSize = 6000;
constexpr size_t kPacketKeySize = 16;
constexpr size_t kTrailerSize = 28;
constexpr size_t kMinFragmentLength = kHeaderSize + kTrailerSize;

struct FragmentView {
    const uint8_t* message = nullptr;  // the fragment's first byte: its header
    size_t length = 0;                 // the fragment's length field
    size_t headerLength = 0;           // byte 7: header length of the whole message
    const uint8_t* piece = nullptr;
    size_t pieceLength = 0;
    const uint8_t* key = nullptr;  // kPacketKeySize bytes
    uint32_t total = 0;            // whole encoded message, header included
    uint32_t assembled = 0;        // reassembly buffer size and delivered length
    uint32_t index = 0;
};

// True when the fragment's length field fits `available` and is at least kMinFragmentLength: its key can be
// read even if the rest is refused.
inline bool HasReadableKey(const uint8_t* message, size_t available) {
    if (available < kHeaderSize) {
        return false;
    }
    const size_t length = MessageLength(message);
    return length >= kMinFragmentLength && length <= available;
}

// Fills view when the message is a well-framed fragment: readable key, fragment flag, a header length of
// at least 8 and a length field that holds header and trailer.
[[nodiscard]] inline bool ParseFragment(const uint8_t* message, size_t available, FragmentView* view) {
    if (!HasReadableKey(message, available) || !(MessageFlags(message) & kFlagFragment)) {
        return false;
    }
    const size_t length = MessageLength(message);
    const size_t h = MessageHeaderLength(message);
    if (h < kHeaderSize || length < h + kTrailerSize) {
        return false;
    }
    const uint8_t* trailer = message + length - kTrailerSize;
    view->message = message;
    view->length = length;
    view->headerLength = h;
    view->piece = message + h;
    view->pieceLength = length - h - kTrailerSize;
    view->key = trailer;
    view->total = ReadU32(trailer + 16);
    view->assembled = ReadU32(trailer + 20);
    view->index = ReadU32(trailer + 24);
    return true;
}

}  // namespace msgcodec
