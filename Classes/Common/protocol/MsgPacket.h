// CMsgPacket: one long message under reassembly (reader side) or being encoded for fragmenting (writer
// side). Its buffer is inline storage for up to 8192 bytes and a heap block beyond. The reader merges
// pieces by index and decodes the whole message once; it never hands out a byte that no piece or
// decompression wrote: every index counts once, each piece must have its exact length, and a message is
// ready only when its bytes (or the decompressed bytes) fill exactly the assembled size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes/Common/protocol/MsgFragment.h"
#include "Classes/Common/protocol/SerialStream.h"

enum class MergeResult { kRefused = -1, kPending = 0, kComplete = 1 };

class CMsgPacket : public CSerialStream {
  public:
    static constexpr uint32_t kInlineSize = 8192;

    // Reserves assembledSize bytes; a packet that got no buffer refuses its first merge.
    explicit CMsgPacket(uint32_t assembledSize);
    virtual ~CMsgPacket() = default;
    CMsgPacket(const CMsgPacket&) = delete;
    CMsgPacket& operator=(const CMsgPacket&) = delete;

    // Provides a buffer of at least n bytes (an existing one that is large enough stays) and resets the
    // stream: position 0, size and length n. False, leaving no buffer, when the packet has none and n is 0,
    // or when an allocation fails.
    [[nodiscard]] bool Reserve(uint32_t n);

    // Merges one piece. kRefused when the fragment cannot belong to this packet (the caller destroys the
    // packet); kPending when more pieces are expected, also for a repeated index, which changes nothing;
    // kComplete when the last missing piece arrived. nowMs is recorded as the time of the last new piece.
    [[nodiscard]] MergeResult MergeFragment(const msgcodec::FragmentView& fragment, uint64_t nowMs);
    // Whether a fragment can be the first one merged into a packet of its assembled size: its declared
    // total holds a payload and fits the assembled size, and its piece is the one its index names. A
    // fragment that fails this is refused by MergeFragment, so the map need not make a packet for it.
    [[nodiscard]] static bool CanStartWith(const msgcodec::FragmentView& fragment);

    // Undoes the codec on the whole message. On success the message occupies Length() bytes with the
    // encoded flag and the length field cleared, and flagsOut (if given) receives the flags that remain.
    // Fails when decompression fails or does not give exactly Length() bytes, or when, without
    // decompression, the merged bytes do not fill Length().
    [[nodiscard]] bool Decode(uint8_t* flagsOut = nullptr);

    // The writer's encoder over the message written into the stream (Write). flags are taken from the
    // caller, not from header byte 5; a caller's encoded flag means nothing is done. Adds the fragment
    // flag, records the unencoded length as Length(), keeps compression whenever zlib fits it in the
    // payload's own length, and creates a fresh random packet key. The XOR start key comes from rand().
    [[nodiscard]] bool Encode(uint8_t flags);
    [[nodiscard]] bool EncodeWithKey(uint8_t flags, uint8_t startKey);

    const uint8_t* Key() const { return _key; }
    uint32_t Length() const { return _length; }
    uint32_t Capacity() const { return _capacity; }
    uint32_t MissingCount() const { return _missing; }
    uint64_t LastPieceMs() const { return _lastPieceMs; }
    bool UsesInlineStorage() const { return _buffer == _inline; }

  private:
    void TakeBuffer(uint8_t* buffer, std::unique_ptr<uint8_t[]> owned, uint32_t capacity);
    bool MatchesFirstFragment(const msgcodec::FragmentView& fragment) const;
    static uint64_t DeclaredPieceCount(const msgcodec::FragmentView& fragment);
    static bool PieceFitsDeclaredTotal(const msgcodec::FragmentView& fragment);
    bool DecompressPayload(uint32_t h, uint32_t n);

    uint8_t _key[msgcodec::kPacketKeySize] = {};
    uint64_t _lastPieceMs = 0;
    uint32_t _length = 0;
    uint32_t _capacity = 0;
    uint32_t _missing = 0;
    // What the first merged fragment said; every later one must agree.
    bool _started = false;
    uint32_t _firstTotal = 0;
    uint16_t _firstId = 0;
    uint8_t _firstFlags = 0;
    uint8_t _firstHeaderLength = 0;
    uint32_t _pieceCount = 0;
    std::vector<bool> _received;
    std::unique_ptr<uint8_t[]> _heap;  // owns _buffer when it is not the inline storage
    uint8_t _inline[kInlineSize];
};
