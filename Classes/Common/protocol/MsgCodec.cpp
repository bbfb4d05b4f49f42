// The socket message codec and the payload transforms it shares with the packet codec. Substitution and
// XOR are each one table-driven pass; the XOR's key walk becomes a lookup, so the backward walk of the
// decoder is the same forward pass from the start key it recovers.
#include "Classes/Common/protocol/MsgCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Classes/Common/protocol/MsgCodecTables.h"

namespace msgcodec {
namespace {

// A table-driven pass; four independent lookups per step let the loads overlap.
void Substitute(uint8_t* p, size_t n, const uint8_t* table) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8_t a = table[p[i]], b = table[p[i + 1]], c = table[p[i + 2]], d = table[p[i + 3]];
        p[i] = a;
        p[i + 1] = b;
        p[i + 2] = c;
        p[i + 3] = d;
    }
    for (; i < n; ++i) {
        p[i] = table[p[i]];
    }
}

// The rolling XOR as one pass: the key at position i is startKey ^ prefixXor[i % 256], so the key stream
// repeats every 256 bytes; it is laid out once and applied in blocks of a fixed length, which vectorise.
void ApplyKeyStream(uint8_t* p, size_t n, uint8_t startKey) {
    size_t i = 0;
    if (n >= 256) {
        uint8_t keys[256];
        for (size_t r = 0; r < 256; ++r) {
            keys[r] = static_cast<uint8_t>(startKey ^ kPrefixXorTable.at[r]);
        }
        for (; i + 256 <= n; i += 256) {
            for (size_t r = 0; r < 256; ++r) {
                p[i + r] = static_cast<uint8_t>(p[i + r] ^ keys[r]);
            }
        }
    }
    for (; i < n; ++i) {
        p[i] = static_cast<uint8_t>(p[i] ^ startKey ^ kPrefixXorTable.at[i % 256]);
    }
}

// The key after n steps, each of which XORs the key with its index modulo 256.
uint8_t FinalKey(uint8_t startKey, size_t n) {
    return static_cast<uint8_t>(startKey ^ kPrefixXorTable.at[n % 256]);
}

}  // namespace

uint8_t ScramblePayload(uint8_t* payload, size_t n, uint8_t flags, uint8_t startKey) {
    if (flags & kFlagSubstitution) {
        Substitute(payload, n, kSubstitutionTables.encode);
    }
    if (flags & kFlagXor) {
        ApplyKeyStream(payload, n, startKey);
    }
    return FinalKey(startKey, n);
}

void UnscramblePayload(uint8_t* payload, size_t n, uint8_t flags, uint8_t finalKey) {
    if (flags & kFlagXor) {
        ApplyKeyStream(payload, n, static_cast<uint8_t>(finalKey ^ kPrefixXorTable.at[n % 256]));
    }
    if (flags & kFlagSubstitution) {
        Substitute(payload, n, kRestoreTable.at);  // NOT decode[b], the complement folded into the table
    }
}

bool Encode(uint8_t* message) { return EncodeWithKey(message, static_cast<uint8_t>(std::rand() & 0xFF)); }

bool EncodeWithKey(uint8_t* message, uint8_t startKey) {
    const size_t length = MessageLength(message);
    uint8_t flags = MessageFlags(message);
    const size_t h = (flags & kFlagLongHeader) ? MessageHeaderLength(message) : kHeaderSize;
    // Checked before anything is written: a header length past the message would run the transforms
    // outside it.
    if (length < kHeaderSize || h < kHeaderSize || h > length) {
        return false;
    }
    if (flags & kFlagEncoded) {
        return true;  // sending the same buffer twice sends the same bytes twice
    }
    message[kHeaderLengthOffset] = static_cast<uint8_t>(h);
    size_t n = length - h;
    uint8_t* payload = message + h;
    if (n != 0) {
        if (flags & kFlagCompression) {
            uint8_t scratch[kScratchSize];
            uLongf packed = sizeof scratch;
            // Compression is kept only when it strictly shrinks the payload; otherwise the payload goes
            // out as it is and the flag tells the receiver so.
            if (compress(scratch, &packed, payload, static_cast<uLong>(n)) == Z_OK && packed < n) {
                std::memcpy(payload, scratch, packed);
                n = packed;
                WriteU16(message + kLengthOffset, static_cast<uint16_t>(h + n));
            } else {
                flags = static_cast<uint8_t>(flags & ~kFlagCompression);
            }
        }
        const uint8_t finalKey = ScramblePayload(payload, n, flags, startKey);
        if (flags & kFlagXor) {
            message[kKeyOffset] = finalKey;
        }
    }
    message[kFlagsOffset] = static_cast<uint8_t>(flags | kFlagEncoded);
    return true;
}

uint32_t Decode(uint8_t* message, size_t storage) {
    if (storage < kHeaderSize) {
        return kDecodeFailed;
    }
    const uint8_t flags = MessageFlags(message);
    if (!(flags & kFlagEncoded)) {
        return kDecodeOk;
    }
    const size_t length = MessageLength(message);
    const size_t h = MessageHeaderLength(message);
    if (h < kHeaderSize || length < h || length > storage) {
        return kDecodeFailed;
    }
    const size_t n = length - h;
    uint8_t* payload = message + h;
    if (n != 0) {
        UnscramblePayload(payload, n, flags, message[kKeyOffset]);
        if (flags & kFlagCompression) {
            uint8_t scratch[kScratchSize];
            // Never more than the message's storage holds behind the header: a payload that would need
            // more is a failure, not an overflow.
            uLongf unpacked = static_cast<uLongf>(std::min(kScratchSize, storage - h));
            if (uncompress(scratch, &unpacked, payload, static_cast<uLong>(n)) != Z_OK) {
                return kDecodeFailed;
            }
            std::memcpy(payload, scratch, unpacked);
            WriteU16(message + kLengthOffset, static_cast<uint16_t>(h + unpacked));
        }
    }
    message[kFlagsOffset] = static_cast<uint8_t>(flags & ~kFlagEncoded);
    return kDecodeOk;
}

}  // namespace msgcodec
