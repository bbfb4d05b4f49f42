// The packet under reassembly and the writer's packet encoder. The reader trusts nothing in a fragment:
// index and offsets are checked in 64-bit arithmetic before a byte is copied, and every fragment of one
// packet must agree with the first on header length, id, flags and sizes.
#include "Classes/Common/protocol/MsgPacket.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "Classes/Common/protocol/MsgCodec.h"

using namespace msgcodec;

namespace {

// A random (version 4) GUID. random_device reports an unavailable entropy source by throwing; that is
// turned into the false result that the writer reports.
bool CreatePacketKey(uint8_t (&key)[kPacketKeySize]) {
    try {
        std::random_device source;
        for (size_t i = 0; i < kPacketKeySize; i += 4) {
            WriteU32(key + i, static_cast<uint32_t>(source()));
        }
    } catch (...) {
        return false;
    }
    key[6] = static_cast<uint8_t>((key[6] & 0x0F) | 0x40);
    key[8] = static_cast<uint8_t>((key[8] & 0x3F) | 0x80);
    return true;
}

}  // namespace

CMsgPacket::CMsgPacket(uint32_t assembledSize) : CSerialStream(nullptr, 0) {
    // A failed reservation leaves size 0, which the first merge refuses.
    (void)Reserve(assembledSize);
}

void CMsgPacket::TakeBuffer(uint8_t* buffer, std::unique_ptr<uint8_t[]> owned, uint32_t capacity) {
    _heap = std::move(owned);
    _buffer = buffer;
    _capacity = buffer != nullptr ? capacity : 0;
}

bool CMsgPacket::Reserve(uint32_t n) {
    if ((_buffer != nullptr && _capacity < n) || (_buffer == nullptr && n != 0)) {
        TakeBuffer(nullptr, nullptr, 0);
        if (n <= kInlineSize) {
            TakeBuffer(_inline, nullptr, n);
        } else {
            std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[n]);
            uint8_t* raw = block.get();
            TakeBuffer(raw, std::move(block), n);
        }
    }
    _position = 0;
    if (_buffer != nullptr) {
        _length = n;
        _size = n;
        return true;
    }
    _length = 0;
    _capacity = 0;
    _size = 0;
    return false;
}

bool CMsgPacket::MatchesFirstFragment(const FragmentView& fragment) const {
    return fragment.headerLength == _firstHeaderLength && fragment.total == _firstTotal &&
           MessageId(fragment.message) == _firstId && MessageFlags(fragment.message) == _firstFlags;
}

uint64_t CMsgPacket::DeclaredPieceCount(const FragmentView& fragment) {
    return (static_cast<uint64_t>(fragment.total) - fragment.headerLength + kPieceSize - 1) / kPieceSize;
}

bool CMsgPacket::PieceFitsDeclaredTotal(const FragmentView& fragment) {
    const uint64_t payload = static_cast<uint64_t>(fragment.total) - fragment.headerLength;
    // 64-bit: index * 6000 passes 2^32 for indices above 715827.
    const uint64_t offset = static_cast<uint64_t>(fragment.index) * kPieceSize;
    return fragment.index < DeclaredPieceCount(fragment) &&
           fragment.pieceLength == std::min<uint64_t>(kPieceSize, payload - offset);
}

bool CMsgPacket::CanStartWith(const FragmentView& fragment) {
    return fragment.total > fragment.headerLength && fragment.total <= fragment.assembled &&
           PieceFitsDeclaredTotal(fragment);
}

MergeResult CMsgPacket::MergeFragment(const FragmentView& fragment, uint64_t nowMs) {
    if (fragment.assembled != _size) {
        return MergeResult::kRefused;
    }
    if (_started ? !(MatchesFirstFragment(fragment) && PieceFitsDeclaredTotal(fragment))
                 : !CanStartWith(fragment)) {
        return MergeResult::kRefused;
    }
    const uint64_t h = fragment.headerLength;
    const uint64_t offset = static_cast<uint64_t>(fragment.index) * kPieceSize;
    if (!_started) {
        // Whichever fragment comes first gives the header, whatever its index.
        if (!Reserve(fragment.assembled)) {
            return MergeResult::kRefused;
        }
        std::memcpy(_buffer, fragment.message, h);
        _position = static_cast<uint32_t>(h);
        _firstHeaderLength = static_cast<uint8_t>(h);
        _firstTotal = fragment.total;
        _firstId = MessageId(fragment.message);
        _firstFlags = MessageFlags(fragment.message);
        _pieceCount = static_cast<uint32_t>(DeclaredPieceCount(fragment));
        _missing = _pieceCount;
        _received.assign(_pieceCount, false);
        _started = true;
    }
    if (_received[fragment.index]) {
        return MergeResult::kPending;  // a repeated piece is not a new arrival
    }
    std::memcpy(_buffer + h + offset, fragment.piece, fragment.pieceLength);
    _received[fragment.index] = true;
    _position += static_cast<uint32_t>(fragment.pieceLength);
    _lastPieceMs = nowMs;
    --_missing;
    return _missing == 0 ? MergeResult::kComplete : MergeResult::kPending;
}

bool CMsgPacket::DecompressPayload(uint32_t h, uint32_t n) {
    if (_length < h) {
        return false;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[_length]);
    if (!block) {
        return false;
    }
    const uLongf room = _length - h;
    uLongf unpacked = room;
    // Only an output of exactly the assembled size is a message: anything shorter would hand out bytes
    // that nothing wrote.
    if (uncompress(block.get() + h, &unpacked, _buffer + h, n) != Z_OK || unpacked != room) {
        return false;
    }
    std::memcpy(block.get(), _buffer, h);
    uint8_t* raw = block.get();
    TakeBuffer(raw, std::move(block), _length);
    _size = _length;
    return true;
}

bool CMsgPacket::Decode(uint8_t* flagsOut) {
    if (_size < kHeaderSize) {
        return false;
    }
    uint8_t flags = _buffer[kFlagsOffset];
    if (!(flags & kFlagEncoded)) {
        return _position == _length;  // delivered as merged, so the merged bytes must fill the message
    }
    const uint32_t h = _buffer[kHeaderLengthOffset];
    if (h < kHeaderSize || h > _position) {
        return false;
    }
    const uint32_t n = _position - h;
    const bool decompress = n > 0 && (flags & kFlagCompression);
    if (!decompress && _position != _length) {
        return false;
    }
    if (n > 0) {
        UnscramblePayload(_buffer + h, n, flags, _buffer[kKeyOffset]);
        if (decompress && !DecompressPayload(h, n)) {
            return false;
        }
    }
    flags = static_cast<uint8_t>(flags & ~kFlagEncoded);
    _buffer[kFlagsOffset] = flags;
    _position = 0;
    if (flagsOut != nullptr) {
        *flagsOut = flags;
    }
    WriteU16(_buffer + kLengthOffset, 0);
    return true;
}

bool CMsgPacket::Encode(uint8_t flags) {
    return EncodeWithKey(flags, static_cast<uint8_t>(std::rand() % 256));
}

bool CMsgPacket::EncodeWithKey(uint8_t flags, uint8_t startKey) {
    if (_position < kHeaderSize) {
        return false;
    }
    if (flags & kFlagEncoded) {
        return true;
    }
    flags = static_cast<uint8_t>(flags | kFlagFragment);
    const uint32_t h = (flags & kFlagLongHeader) ? _buffer[kHeaderLengthOffset] : kHeaderSize;
    if (h < kHeaderSize || h > _position) {
        return false;
    }
    _buffer[kHeaderLengthOffset] = static_cast<uint8_t>(h);
    _length = _position;
    uint32_t n = _position - h;
    if (n != 0) {
        if (flags & kFlagCompression) {
            std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[n]);
            if (!block) {
                return false;
            }
            // Kept whenever it fits the payload's own length, so the pieces always fit the reader's buffer.
            uLongf packed = n;
            if (compress(block.get(), &packed, _buffer + h, n) == Z_OK) {
                std::memcpy(_buffer + h, block.get(), packed);
                n = static_cast<uint32_t>(packed);
                _position = h + n;
                _size = _position;
            } else {
                flags = static_cast<uint8_t>(flags & ~kFlagCompression);
            }
        }
        const uint8_t finalKey = ScramblePayload(_buffer + h, n, flags, startKey);
        if (flags & kFlagXor) {
            _buffer[kKeyOffset] = finalKey;
        }
    }
    _buffer[kFlagsOffset] = static_cast<uint8_t>(flags | kFlagEncoded);
    return CreatePacketKey(_key);
}
