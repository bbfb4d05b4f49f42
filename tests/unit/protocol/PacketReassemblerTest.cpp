// Reassembly through the per-socket packet map: delivery in any order, interleaved messages, and every way
// a fragment sequence can be wrong (missing, repeated, inconsistent, out of range, over the caps, stale,
// undecodable). A fragment sequence is made by the writer and then reordered or patched by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "Classes/Common/protocol/PacketReassembler.h"
#include "tests/unit/protocol/CodecTestSupport.h"

using namespace msgcodec;
using codectest::Bytes;
using codectest::HeaderSpec;

namespace {

// Feeds fragments to a packet map and checks each outcome, the delivered message and the bytes
// still held. Most fragments come from the writer's encoder and are then reordered, repeated or
// patched; one helper builds unencoded ones by hand. Fragments with the same key collect in one
// packet, which leaves the map when it is delivered, refused, expired or found undecodable. The
// fixture owns the clock and the limits, so a test moves time forward itself and rebuilds the map
// when it needs other limits.
constexpr uint8_t kScrambled = kFlagXor | kFlagSubstitution;
constexpr uint8_t kAll = kScrambled | kFlagCompression;

Bytes Message(size_t size, bool text, uint16_t id = 0x2345) {
    // The size includes the 8-byte header and must not be below 8, or the subtraction would wrap
    // around.
    const Bytes payload = text ? codectest::TextLike(size - 8, static_cast<uint32_t>(size))
                               : codectest::RandomBytes(size - 8, static_cast<uint32_t>(size));
    return codectest::MakeMessage(HeaderSpec{id, 0, 8, 0x11}, payload);
}

void PatchTrailer(Bytes* fragment, size_t fieldOffset, uint32_t value) {
    // The trailer is found from the end of the fragment, so patching still works after bytes were
    // inserted or removed in front of it.
    WriteU32(fragment->data() + fragment->size() - kTrailerSize + fieldOffset, value);
}
// The trailer starts with the 16-byte packet key, followed by three 32-bit fields. The total is
// the size of the merged message as sent, and the assembled size is what it must have once
// decoded; they differ when compression shrank the payload.
constexpr size_t kTotalField = 16, kAssembledField = 20, kIndexField = 24;

class Reassembly : public ::testing::Test {
  protected:
    std::unique_ptr<CMsgPacket> Add(const Bytes& f, FragmentOutcome* outcome = nullptr) {
        return map.Add(f.data(), f.size(), outcome);
    }
    // Also replaces delivered, so a packet from an earlier call is destroyed by the next one.
    FragmentOutcome Outcome(const Bytes& f) {
        FragmentOutcome outcome;
        delivered = Add(f, &outcome);
        return outcome;
    }
    // Feeds all fragments; every one but the last must leave the packet waiting.
    std::unique_ptr<CMsgPacket> AddAll(const std::vector<Bytes>& fragments) {
        // Writing i + 1 < size avoids an underflow, but the list must still not be empty because
        // of back() below.
        for (size_t i = 0; i + 1 < fragments.size(); ++i) {
            EXPECT_EQ(Outcome(fragments[i]), FragmentOutcome::kPending) << "fragment " << i;
        }
        return Add(fragments.back());
    }
    static Bytes Contents(const CMsgPacket& p) { return Bytes(p.Buffer(), p.Buffer() + p.Length()); }

    uint64_t now = 1000;
    // Must be declared before map, whose initializer reads it.
    ReassemblyLimits limits;
    // The lambda reads now at each call, so a test moves the map's time by changing that member.
    PacketReassembler map{limits, [this] { return now; }};
    std::unique_ptr<CMsgPacket> delivered;
};

enum class Order { kInOrder, kReversed, kShuffled };

struct OrderCase {
    const char* name;
    size_t size;
    bool text;
    uint8_t flags;
    Order order;
    // Whether the delivered packet, after any decompression, is expected to use its inline
    // storage.
    bool inlineStorage;
};

class ReassemblyOrders : public Reassembly, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ReassemblyOrders, DeliversTheOriginalMessage) {
    const OrderCase& c = GetParam();
    const Bytes message = Message(c.size, c.text);
    std::vector<Bytes> fragments = codectest::Fragment(message, c.flags);
    ASSERT_FALSE(fragments.empty());
    if (c.order == Order::kReversed) {
        std::reverse(fragments.begin(), fragments.end());
    } else if (c.order == Order::kShuffled) {
        // The fixed seed gives the same order on each run with the same library.
        std::shuffle(fragments.begin(), fragments.end(), std::mt19937(7));
    }
    std::unique_ptr<CMsgPacket> packet = AddAll(fragments);
    ASSERT_NE(packet, nullptr);
    // Read from the fragments and not from the case, because the writer drops the compression flag
    // when the payload does not shrink.
    const bool compressed = (MessageFlags(fragments[0].data()) & kFlagCompression) != 0;
    EXPECT_EQ(compressed, c.text && (c.flags & kFlagCompression)) << "random bytes do not compress";
    const uint8_t flags = MessageFlags(fragments[0].data()) & ~(kFlagFragment | kFlagEncoded);
    // After reordering, fragments[0] is the first one fed, and that is the fragment whose header
    // the packet keeps.
    EXPECT_EQ(Contents(*packet), codectest::Delivered(message, flags, fragments[0][kKeyOffset]));
    EXPECT_EQ(packet->UsesInlineStorage(), c.inlineStorage);
    EXPECT_EQ(map.PacketCount(), 0u);
    EXPECT_EQ(map.BufferedBytes(), 0u);
}

// 8192 and 8193 lie on either side of the inline limit. 8 + 2 * 6000 splits into exactly two full
// pieces, so there is no shorter last piece.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ReassemblyOrders,
    ::testing::Values(
        OrderCase{"InOrderPlainInline", 8000, false, 0, Order::kInOrder, true},
        OrderCase{"ReversedScrambledInline", 8192, false, kScrambled, Order::kReversed, true},
        OrderCase{"InlineLimitPlusOneUsesHeap", 8193, false, kScrambled, Order::kInOrder, false},
        OrderCase{"ShuffledScrambledHeap", 100000, false, kScrambled, Order::kShuffled, false},
        OrderCase{"ReversedRandomCompressionDropped", 30000, false, kAll, Order::kReversed, false},
        // Decompression always goes into a fresh heap block, even for a small message.
        OrderCase{"CompressedSmall", 7000, true, kAll, Order::kInOrder, false},
        OrderCase{"ShuffledCompressedLarge", 600000, true, kAll, Order::kShuffled, false},
        OrderCase{"ExactPieceMultiple", 8 + 2 * 6000, false, 0, Order::kShuffled, false}),
    codectest::CaseName());

TEST_F(Reassembly, HeaderComesFromWhicheverFragmentCameFirst) {
    std::vector<Bytes> f = codectest::Fragment(Message(20000, false), kScrambled);
    // The 19992 payload bytes make three pieces of 6000 and one of 1992.
    ASSERT_EQ(f.size(), 4u);
    for (size_t i = 0; i < f.size(); ++i) {
        f[i][6] = static_cast<uint8_t>(0xA0 + i);  // the reserved byte: carried, never compared
    }
    EXPECT_EQ(Outcome(f[1]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(f[0]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(f[3]), FragmentOutcome::kPending);
    ASSERT_EQ(Outcome(f[2]), FragmentOutcome::kComplete);
    // f[1] arrived first, so its reserved byte 0xA1 is the one delivered, although f[0] holds the
    // first piece.
    EXPECT_EQ(delivered->Buffer()[6], 0xA1);
    EXPECT_EQ(MessageLength(delivered->Buffer()), 0);
    EXPECT_EQ(MessageFlags(delivered->Buffer()), kScrambled);
}

TEST_F(Reassembly, InterleavedMessagesEachComeWhole) {
    const Bytes a = Message(40000, true, 0xFFFF), b = Message(25000, false, 0x2001);
    const std::vector<Bytes> fa = codectest::Fragment(a, kAll), fb = codectest::Fragment(b, kScrambled);
    std::vector<Bytes> mixed;
    for (size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
        // One message runs backwards while the other runs forwards, so both packets are open at
        // the same time and grow in different orders.
        if (i < fb.size()) mixed.push_back(fb[fb.size() - 1 - i]);
        if (i < fa.size()) mixed.push_back(fa[i]);
    }
    std::map<uint16_t, Bytes> got;
    for (const Bytes& f : mixed) {
        if (std::unique_ptr<CMsgPacket> p = Add(f)) {
            // Keyed by message id, because the test does not depend on which message completes
            // first. Id 0xFFFF is also the ping id, but as fragments it is reassembled like any
            // other.
            got[MessageId(p->Buffer())] = Contents(*p);
        }
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0x2001], codectest::Delivered(b, kScrambled, fb[0][kKeyOffset]));
    EXPECT_EQ(got[0xFFFF], codectest::Delivered(a, kAll, fa[0][kKeyOffset]));
}

TEST_F(Reassembly, RepeatedPieceIsNotANewArrival) {
    const Bytes message = Message(17000, false);
    const std::vector<Bytes> f = codectest::Fragment(message, kScrambled);
    ASSERT_EQ(f.size(), 3u);
    // Four arrivals of only two different pieces. Counting arrivals instead of pieces would reach
    // three and deliver a message with a hole in it.
    for (const Bytes* piece : {&f[0], &f[0], &f[1], &f[1]}) {
        EXPECT_EQ(Outcome(*piece), FragmentOutcome::kPending);
    }
    ASSERT_EQ(Outcome(f[2]), FragmentOutcome::kComplete);
    EXPECT_EQ(Contents(*delivered), codectest::Delivered(message, kScrambled, f[0][kKeyOffset]));
}

TEST_F(Reassembly, MissingPieceWaitsThenExpiresAfterSixtySecondsWithoutANewOne) {
    const std::vector<Bytes> f = codectest::Fragment(Message(20000, false), 0);
    EXPECT_EQ(Outcome(f[0]), FragmentOutcome::kPending);
    // The new piece arrives at 60000 and restarts the wait. Counted from the first piece at 1000,
    // the packet would already expire at 61000.
    now += 59000;
    EXPECT_EQ(Outcome(f[1]), FragmentOutcome::kPending);
    // The time is now 119999, which is 59999 ms after the last new piece and one short of the
    // limit.
    now += 59999;
    EXPECT_EQ(Outcome(f[1]), FragmentOutcome::kPending) << "a repeated piece does not keep it alive";
    map.DropExpired();
    EXPECT_EQ(map.PacketCount(), 1u);
    // At 120000 the idle time is exactly 60000 ms, which already counts as expired.
    now += 1;
    map.DropExpired();
    EXPECT_EQ(map.PacketCount(), 0u);
    EXPECT_EQ(map.BufferedBytes(), 0u);
    // What is left starts a new packet, which again waits for the rest.
    EXPECT_EQ(Outcome(f[3]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(f[2]), FragmentOutcome::kPending);
    // Pieces 0 and 1 were lost with the expired packet, so the two late ones can only wait.
    EXPECT_EQ(map.PacketCount(), 1u);
}

// A refusal destroys the packet with what it had merged; the refused fragment's key starts afresh.
struct RefusalCase {
    const char* name;
    void (*patch)(Bytes* second);  // applied to the second fragment of a three-fragment message
};

class ReassemblyRefuses : public Reassembly, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReassemblyRefuses, DestroysThePacket) {
    const Bytes message = Message(17000, false);
    std::vector<Bytes> f = codectest::Fragment(message, kScrambled);
    ASSERT_EQ(f.size(), 3u);
    // The first fragment stays valid and sets the values that the patched one is compared with.
    GetParam().patch(&f[1]);
    EXPECT_EQ(Outcome(f[0]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(f[1]), FragmentOutcome::kRefused);
    EXPECT_EQ(map.PacketCount(), 0u);
    EXPECT_EQ(map.BufferedBytes(), 0u);
    EXPECT_EQ(Outcome(f[2]), FragmentOutcome::kPending) << "a later fragment of the key starts a new packet";
}

// Needed after a patch adds or removes bytes; otherwise the fragment would fail over its length
// field and the intended check would not be reached.
void SetLength(Bytes* f) { WriteU16(f->data(), static_cast<uint16_t>(f->size())); }

// Three pieces have the indexes 0 to 2, so 3 is the first one out of range. Each of these patches
// must end in a refusal that destroys the packet, not in a drop that leaves it waiting.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ReassemblyRefuses,
    ::testing::Values(
        RefusalCase{"AssembledSizeDiffers", [](Bytes* f) { PatchTrailer(f, kAssembledField, 17001); }},
        RefusalCase{"TotalDiffers", [](Bytes* f) { PatchTrailer(f, kTotalField, 17008); }},
        RefusalCase{"IdDiffers", [](Bytes* f) { WriteU16(f->data() + kIdOffset, 0x2346); }},
        RefusalCase{"FlagsDiffer", [](Bytes* f) { (*f)[kFlagsOffset] ^= kFlagSubstitution; }},
        RefusalCase{"HeaderLengthDiffers",
                    [](Bytes* f) {
                        // The extra byte becomes part of a 9-byte header, so the piece keeps its
                        // full 6000 bytes and only the header length disagrees.
                        f->insert(f->begin() + 8, 0);
                        (*f)[kHeaderLengthOffset] = 9;
                        SetLength(f);
                    }},
        RefusalCase{"IndexPastTheLastPiece", [](Bytes* f) { PatchTrailer(f, kIndexField, 3); }},
        // 715828 * 6000 wraps to 704 in 32 bits, which would land inside the buffer.
        RefusalCase{"IndexTimesPieceSizeWraps32Bits", [](Bytes* f) { PatchTrailer(f, kIndexField, 715828); }},
        RefusalCase{"IndexHuge", [](Bytes* f) { PatchTrailer(f, kIndexField, 0xFFFFFFFF); }},
        RefusalCase{"ShortMiddlePiece",
                    [](Bytes* f) {
                        // This leaves a piece of 5999 bytes, and only the last piece of a message
                        // may be shorter than 6000.
                        f->erase(f->begin() + 8);
                        SetLength(f);
                    }},
        RefusalCase{"FragmentFlagClear", [](Bytes* f) { (*f)[kFlagsOffset] &= ~kFlagFragment; }},
        RefusalCase{"HeaderLengthBelowEight", [](Bytes* f) { (*f)[kHeaderLengthOffset] = 7; }},
        RefusalCase{"TrailerPastHeader", [](Bytes* f) { (*f)[kHeaderLengthOffset] = 200; }}),
    codectest::CaseName());

TEST_F(Reassembly, FirstFragmentThatCannotStartAPacketIsRefused) {
    struct {
        const char* name;
        uint32_t total, assembled;
    } cases[] = {
        {"total equal to header length", 8, 17008},
        {"total below header length", 3, 17008},
        {"total beyond assembled size", 17009, 17008},
        {"assembled size zero", 17008, 0},
    };
    for (const auto& c : cases) {
        // Only the first fragment is used, so no packet exists for its key and the values are
        // judged on their own.
        Bytes f = codectest::Fragment(Message(17008, false), 0)[0];
        PatchTrailer(&f, kTotalField, c.total);
        PatchTrailer(&f, kAssembledField, c.assembled);
        EXPECT_EQ(Outcome(f), FragmentOutcome::kRefused) << c.name;
        EXPECT_EQ(map.PacketCount(), 0u) << c.name;
    }
}

TEST_F(Reassembly, FragmentsTooShortOrPastTheirBytesLeaveNoTrace) {
    const std::vector<Bytes> f = codectest::Fragment(Message(17000, false), 0);
    EXPECT_EQ(Outcome(f[0]), FragmentOutcome::kPending);
    // One byte less than the smallest fragment, which is an 8-byte header plus the 28-byte
    // trailer. Its length field matches its size, so shortness is the only reason to drop it.
    Bytes tiny(35, 0);
    WriteU16(tiny.data(), 35);
    tiny[kFlagsOffset] = kFlagFragment;
    tiny[kHeaderLengthOffset] = 8;
    EXPECT_EQ(Outcome(tiny), FragmentOutcome::kDropped);
    EXPECT_EQ(map.Add(f[1].data(), f[1].size() - 1), nullptr);  // length field beyond the bytes given
    // Seven bytes do not even hold a full header.
    EXPECT_EQ(map.Add(f[1].data(), 7), nullptr);
    // Unlike a refusal, a dropped fragment leaves the waiting packet alone, and the two good
    // fragments below still complete it.
    EXPECT_EQ(map.PacketCount(), 1u);
    EXPECT_EQ(Outcome(f[1]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(f[2]), FragmentOutcome::kComplete);
}

TEST_F(Reassembly, CapsRefuseNewPacketsButKeepThoseWaiting) {
    limits.maxPackets = 2;
    limits.maxAssembledSize = 50000;
    limits.maxBufferedBytes = 70000;
    // The fixture built its map with the default limits, so a new one has to be made after
    // changing them.
    map = PacketReassembler(limits, [this] { return now; });
    // Returns all fragments of the message; the tests below pick the first one by index.
    const auto first = [](size_t size) { return codectest::Fragment(Message(size, false), 0); };
    const std::vector<Bytes> a = first(30000), b = first(30000), c = first(20000), big = first(50001);
    EXPECT_EQ(Outcome(big[0]), FragmentOutcome::kOverLimit) << "assembled size above the cap";
    EXPECT_EQ(Outcome(a[0]), FragmentOutcome::kPending);
    EXPECT_EQ(Outcome(b[0]), FragmentOutcome::kPending);
    // A packet counts with its full assembled size as soon as its first piece arrives: 30000 +
    // 30000, although only two pieces are held.
    EXPECT_EQ(map.BufferedBytes(), 60000u);
    // A third packet would make three where two are allowed, and 80000 bytes where 70000 are.
    EXPECT_EQ(Outcome(c[0]), FragmentOutcome::kOverLimit) << "packet count and bytes at their caps";
    // Completes a, which gives back its 30000 bytes. The 30000 of b plus 20000 for c then stay
    // under the cap.
    for (size_t i = 1; i < a.size(); ++i) {
        Add(a[i]);
    }
    EXPECT_EQ(map.PacketCount(), 1u);
    EXPECT_EQ(Outcome(c[0]), FragmentOutcome::kPending) << "room again once one is delivered";
}

TEST_F(Reassembly, UndecodableMessagesAreDroppedNotDelivered) {
    const Bytes message = Message(20000, true);
    struct {
        const char* name;
        void (*patch)(std::vector<Bytes>*);
    } cases[] = {
        {"corrupt compressed piece", [](std::vector<Bytes>* f) { (*f)[0][20] ^= 0xFF; }},
        {"decompresses short of the assembled size",
         [](std::vector<Bytes>* f) {
             // All fragments get the same value, because one that disagreed would be refused
             // before decoding. The message unpacks to 20000 bytes, one short of the size claimed
             // here.
             for (Bytes& x : *f) PatchTrailer(&x, kAssembledField, 20001);
         }},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> f = codectest::Fragment(message, kAll);
        // Both cases rely on decompression failing, so the writer must really have compressed the
        // message.
        ASSERT_TRUE(MessageFlags(f[0].data()) & kFlagCompression);
        c.patch(&f);
        for (size_t i = 0; i + 1 < f.size(); ++i) {
            Add(f[i]);
        }
        EXPECT_EQ(Outcome(f.back()), FragmentOutcome::kDecodeFailed) << c.name;
        EXPECT_EQ(delivered, nullptr);
        // A packet that fails to decode is removed too, so it does not hold its place until it
        // expires.
        EXPECT_EQ(map.PacketCount(), 0u);
    }
}

// Fragments of a message that was never encoded, as a server may send them.
std::vector<Bytes> UnencodedFragments(const Bytes& message, uint32_t assembled) {
    std::vector<Bytes> out;
    // The remaining key bytes are zero. Two sets made here share this key, so the first must be
    // finished before the second is fed.
    const uint8_t key[kPacketKeySize] = {9, 8, 7};
    // The offset starts at 8 because each fragment carries its own copy of the header, added
    // separately.
    for (uint32_t index = 0, offset = 8; offset < message.size(); ++index, offset += kPieceSize) {
        const size_t piece = std::min<size_t>(kPieceSize, message.size() - offset);
        Bytes f(message.begin(), message.begin() + 8);
        // Replaces the flags of the message: a fragment, but without the encoded flag, so nothing
        // is to be decoded after merging.
        f[kFlagsOffset] = kFlagFragment;
        f.insert(f.end(), message.begin() + offset,
                 message.begin() + offset + static_cast<std::ptrdiff_t>(piece));
        f.insert(f.end(), key, key + kPacketKeySize);
        // Adds 12 zero bytes for the total, assembled size and index, which are patched in below.
        f.resize(f.size() + 12);
        SetLength(&f);
        PatchTrailer(&f, kTotalField, static_cast<uint32_t>(message.size()));
        PatchTrailer(&f, kAssembledField, assembled);
        PatchTrailer(&f, kIndexField, index);
        out.push_back(f);
    }
    return out;
}

TEST_F(Reassembly, UnencodedMessageIsDeliveredAsMergedOnlyWhenItFillsTheAssembledSize) {
    const Bytes message = Message(13000, false);
    std::vector<Bytes> f = UnencodedFragments(message, 13000);
    std::unique_ptr<CMsgPacket> packet = AddAll(f);
    ASSERT_NE(packet, nullptr);
    Bytes expected = message;
    // For f[0] that is 8 + 6000 + 28 = 6036. Without decoding the field is not set to 0, as it is
    // for encoded messages.
    WriteU16(expected.data(), MessageLength(f[0].data()));  // the first merged fragment's length field
    EXPECT_EQ(Contents(*packet), expected);

    // A larger assembled size would hand out bytes that no piece wrote.
    f = UnencodedFragments(message, 14000);
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        Add(f[i]);
    }
    EXPECT_EQ(Outcome(f.back()), FragmentOutcome::kDecodeFailed);
}

}  // namespace
