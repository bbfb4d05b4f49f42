// The server message codec: zlib compression, byte substitution and a rolling XOR over the payload, applied
// in that order by Encode and undone in reverse by Decode, in place on the message's own bytes. The client
// socket's Encode and Decode forward here; the packet codec (MsgPacket.h) shares the payload transforms.
// Easy to get wrong: the flags 0x02/0x04/0x08 survive decoding (only the encoded flag is cleared), and the
// key in header byte 4 is the final rolling key, not the start key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Classes/Common/protocol/MsgHeader.h"

namespace msgcodec {

constexpr uint32_t kDecodeOk = 0;
constexpr uint32_t kDecodeFailed = 0x80000001u;
// The one scratch area that compression and decompression use.
constexpr size_t kScratchSize = 8192;

// Substitutes (kFlagSubstitution), then XORs (kFlagXor, rolling from startKey) n payload bytes in place.
// Returns the final rolling key, the value that travels in header byte 4.
uint8_t ScramblePayload(uint8_t* payload, size_t n, uint8_t flags, uint8_t startKey);
// Undoes ScramblePayload, given the final key read from header byte 4.
void UnscramblePayload(uint8_t* payload, size_t n, uint8_t flags, uint8_t finalKey);

// Encodes a message in place; the length field must already count the whole message. A message already
// carrying the encoded flag is left as it is (true). Refused (false, nothing changed): a length field below
// 8, or with the long-header flag a header length below 8 or above the length field. The XOR start key is
// drawn from rand().
[[nodiscard]] bool Encode(uint8_t* message);
// The same with a given XOR start key, so that peers and tests can reproduce exact bytes.
[[nodiscard]] bool EncodeWithKey(uint8_t* message, uint8_t startKey);

// Decodes a received message in place; storage is the number of bytes the message's buffer holds from its
// first byte (the socket's receive buffers hold kMaxReceivedMessage). Returns kDecodeOk when decoded or
// when the encoded flag is clear (nothing touched); kDecodeFailed when decompression fails or would not fit
// (earlier steps stay applied, the encoded flag stays set) and, with nothing changed, when an encoded
// message's header length is below 8 or its length field lies below the header length or beyond storage.
[[nodiscard]] uint32_t Decode(uint8_t* message, size_t storage = kMaxReceivedMessage);

}  // namespace msgcodec
