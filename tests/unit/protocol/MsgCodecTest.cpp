// The socket codec: round trips over the flag combinations and payload shapes that matter, the exact bytes
// of the transforms against a step-by-step model of the key walk, refusals, damaged input and the ping.
#include <gtest/gtest.h>
#include <zlib.h>

#include "Classes/Common/protocol/MsgCodec.h"
#include "Classes/Common/protocol/MsgCodecTables.h"
#include "Classes/Common/protocol/MsgPing.h"
#include "tests/unit/protocol/CodecTestSupport.h"

using namespace msgcodec;
using codectest::Bytes;
using codectest::HeaderSpec;
using codectest::MakeMessage;

namespace {

// Drives the in-place message codec with messages built by MakeMessage and compares the buffers
// byte by byte. Round trips keep an untouched copy, encode, check the header, decode and compare
// with the copy adjusted for the flags and key byte that decoding does not restore. Refusal suites
// check that a rejected message is left unchanged, and a separate model of the key walk checks the
// scrambled bytes. The remaining tests feed damaged or oversized zlib payloads to the decoder and
// check the ping layout and its time arithmetic. Each test builds its own buffer, so nothing
// carries over from one to the next.
constexpr uint8_t kAllTransforms = kFlagXor | kFlagSubstitution | kFlagCompression;

struct RoundTripCase {
    const char* name;
    HeaderSpec header;
    Bytes payload;
    // False both when compression was never requested and when the encoder dropped the flag
    // because the payload did not shrink.
    bool compressionKept;  // whether the encoded message still carries the compression flag
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EncodesInPlaceAndDecodesBack) {
    const RoundTripCase& c = GetParam();
    const Bytes original = MakeMessage(c.header, c.payload);
    Bytes m = original;
    // Decode takes the buffer size as its limit and needs room to unpack a shrunken payload. The
    // 9000-byte payload makes a message that is already larger than kMaxReceivedMessage, so it
    // keeps its own size.
    m.resize(kMaxReceivedMessage > m.size() ? kMaxReceivedMessage : m.size());
    ASSERT_TRUE(EncodeWithKey(m.data(), 0xA7));

    const size_t h = c.header.headerLength;
    EXPECT_EQ(MessageHeaderLength(m.data()), h);
    EXPECT_EQ(MessageFlags(m.data()) & kFlagEncoded, kFlagEncoded);
    EXPECT_EQ((MessageFlags(m.data()) & kFlagCompression) != 0, c.compressionKept);
    // An empty payload keeps the compression flag although there is nothing to shrink, so its
    // length must stay equal.
    if (c.compressionKept && !c.payload.empty()) {
        EXPECT_LT(MessageLength(m.data()), original.size());
    } else {
        EXPECT_EQ(MessageLength(m.data()), original.size());
    }
    // Bytes between 8 and the header length, and the reserved byte, are never transformed.
    EXPECT_TRUE(std::equal(original.begin() + 6, original.begin() + 7, m.begin() + 6));
    // With an 8-byte header this range is empty; only the 12-byte header cases compare bytes here.
    EXPECT_TRUE(std::equal(original.begin() + 8, original.begin() + h, m.begin() + 8));

    ASSERT_EQ(Decode(m.data(), m.size()), kDecodeOk);
    // Decoding does not bring back a compression flag that the encoder dropped, so the expected
    // flags depend on what happened during encoding.
    const uint8_t expectFlags =
        static_cast<uint8_t>(c.compressionKept ? c.header.flags : (c.header.flags & ~kFlagCompression));
    EXPECT_EQ(MessageFlags(m.data()), expectFlags) << "0x02/0x04/0x08 survive decoding; 0x40 is gone";
    ASSERT_EQ(MessageLength(m.data()), original.size());
    Bytes expected = original;
    expected[kFlagsOffset] = expectFlags;
    if (c.header.flags & kFlagXor && !c.payload.empty()) {
        expected[kKeyOffset] = m[kKeyOffset];  // byte 4 carries the final key and is not restored
    }
    // Only the original length is compared, because the bytes after it are padding from the resize
    // or leftovers of the transforms.
    EXPECT_EQ(Bytes(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(original.size())), expected);
}

// Eight is the shortest header length the codec accepts. Cases that pass a longer one also set
// kFlagLongHeader.
HeaderSpec Spec(uint8_t flags, uint8_t headerLength = 8) {
    return HeaderSpec{0x2101, flags, headerLength, 0x5A};
}

// The sizes sit around limits: 777 bytes run through the 256-step key period three times, and 8184
// bytes plus an 8-byte header fill 8192 exactly. "Plain" in a case name means uncompressed; the
// XOR and substitution flags stay set.
INSTANTIATE_TEST_SUITE_P(
    Codec, RoundTrip,
    ::testing::Values(
        RoundTripCase{"HeaderOnly", Spec(kAllTransforms), {}, true},
        RoundTripCase{"LongHeaderOnly", Spec(kAllTransforms | kFlagLongHeader, 12), {}, true},
        RoundTripCase{"OneByteXor", Spec(kFlagXor), {0x42}, false},
        RoundTripCase{"SubstitutionOnly", Spec(kFlagSubstitution), codectest::RandomBytes(300), false},
        RoundTripCase{"XorPastOneKeyPeriod", Spec(kFlagXor), codectest::RandomBytes(777), false},
        RoundTripCase{"TextCompressed", Spec(kAllTransforms), codectest::TextLike(4000), true},
        RoundTripCase{"IncompressibleSentPlain", Spec(kAllTransforms), codectest::RandomBytes(1000), false},
        RoundTripCase{"TinyPayloadNotShrunk", Spec(kFlagCompression), {1, 2, 3}, false},
        RoundTripCase{"CompressedBeyondScratch", Spec(kAllTransforms), codectest::RandomBytes(9000), false},
        RoundTripCase{"FullReceiveBuffer", Spec(kAllTransforms), codectest::TextLike(8184), true},
        RoundTripCase{"LongHeaderCompressed", Spec(kAllTransforms | kFlagLongHeader, 12),
                      codectest::TextLike(2000), true},
        RoundTripCase{"UninterpretedFlagsCarried", Spec(0x30 | kFlagXor), codectest::TextLike(50), false}),
    codectest::CaseName());

// The key walk exactly as the protocol states it, one step per byte: the table-driven pass must match it.
Bytes ModelScramble(Bytes payload, uint8_t flags, uint8_t* key) {
    for (size_t i = 0; i < payload.size(); ++i) {
        // Substitution comes before XOR. Swapping them would look up a different table entry and
        // give other bytes.
        if (flags & kFlagSubstitution) {
            payload[i] = kSubstitutionTables.encode[payload[i]];
        }
        // The key is used first and stepped afterwards. From 0x9D, bytes 0 and 1 both use 0x9D
        // because step 0 XORs with 0, byte 2 uses 0x9C and byte 3 uses 0x9E.
        if (flags & kFlagXor) {
            payload[i] ^= *key;
            *key = static_cast<uint8_t>(*key ^ (i % 256));
        }
    }
    return payload;
}

TEST(CodecBytes, MatchTheStepByStepKeyWalk) {
    for (uint8_t flags : {kFlagXor, kFlagSubstitution, static_cast<uint8_t>(kFlagXor | kFlagSubstitution)}) {
        // XORing 0 through 255 gives 0, so the key is back at its start after 256 bytes. From
        // 0x9D, n = 2 ends at 0x9C and n = 255 at 0x62, while the other sizes end at 0x9D again.
        for (size_t n : {1, 2, 255, 256, 257, 513, 4000}) {
            const Bytes payload = codectest::RandomBytes(n, static_cast<uint32_t>(n));
            Bytes m = MakeMessage(Spec(flags), payload);
            const uint8_t startKey = 0x9D;
            ASSERT_TRUE(EncodeWithKey(m.data(), startKey));
            // The model steps its own copy of the key, which then holds the final value to compare
            // with byte 4.
            uint8_t key = startKey;
            const Bytes expected = ModelScramble(payload, flags, &key);
            EXPECT_EQ(Bytes(m.begin() + 8, m.end()), expected) << "flags " << int(flags) << " n " << n;
            if (flags & kFlagXor) {
                EXPECT_EQ(m[kKeyOffset], key) << "byte 4 holds the final key, n " << n;
            }
            if (n == 1 && flags == kFlagXor) {
                EXPECT_EQ(m[8], payload[0] ^ startKey);
                EXPECT_EQ(m[kKeyOffset], startKey) << "the first key step XORs with 0";
            }
        }
    }
}

// The encoded flag set by the first call turns the second into a successful no-op. Without that,
// the payload would be scrambled twice and one Decode could not undo it.
TEST(CodecBytes, SecondEncodeChangesNothing) {
    Bytes m = MakeMessage(Spec(kAllTransforms), codectest::TextLike(500));
    ASSERT_TRUE(Encode(m.data()));
    const Bytes once = m;
    ASSERT_TRUE(Encode(m.data()));
    EXPECT_EQ(m, once);
}

TEST(CodecBytes, DecodeWithoutEncodedFlagTouchesNothing) {
    // 0xBF sets all bits except 0x40, the encoded flag, so no other flag may trigger decoding.
    for (uint8_t flags : {0, kAllTransforms | kFlagLongHeader, 0xBF}) {
        Bytes m = MakeMessage(Spec(static_cast<uint8_t>(flags)), codectest::RandomBytes(40));
        m[kHeaderLengthOffset] = 0;  // even a header length that could not be decoded
        const Bytes before = m;
        EXPECT_EQ(Decode(m.data(), m.size()), kDecodeOk);
        EXPECT_EQ(m, before);
    }
}

// Both refusal suites use this; the encoder test takes the flags as given, while the decoder test
// adds kFlagEncoded.
struct RefusalCase {
    const char* name;
    uint16_t length;
    uint8_t flags;
    uint8_t headerLength;
};

class EncodeRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EncodeRefuses, LeavesTheMessageAlone) {
    const RefusalCase& c = GetParam();
    // The storage is a fixed 64 bytes, so the length field can be set independently of the bytes
    // really present.
    Bytes m = codectest::RandomBytes(64);
    WriteU16(m.data(), c.length);
    m[kFlagsOffset] = c.flags;
    m[kHeaderLengthOffset] = c.headerLength;
    const Bytes before = m;
    EXPECT_FALSE(EncodeWithKey(m.data(), 1));
    EXPECT_EQ(m, before);
}

// Length 7 is one short of the smallest header, and header length 21 is one past a message of 20.
// A header length equal to the message length is valid, as the LongHeaderOnly round trip shows.
INSTANTIATE_TEST_SUITE_P(
    Codec, EncodeRefuses,
    ::testing::Values(RefusalCase{"LengthZero", 0, kFlagXor, 8}, RefusalCase{"LengthSeven", 7, kFlagXor, 8},
                      RefusalCase{"LongHeaderBelowEight", 40, kFlagXor | kFlagLongHeader, 7},
                      RefusalCase{"LongHeaderZero", 40, kFlagXor | kFlagLongHeader, 0},
                      RefusalCase{"LongHeaderPastLength", 20, kFlagXor | kFlagLongHeader, 21}),
    codectest::CaseName());

class DecodeRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DecodeRefuses, LeavesTheMessageAlone) {
    const RefusalCase& c = GetParam();
    Bytes m = codectest::RandomBytes(64);
    WriteU16(m.data(), c.length);
    // Without the encoded flag Decode would return kDecodeOk before it looked at the lengths.
    m[kFlagsOffset] = static_cast<uint8_t>(c.flags | kFlagEncoded);
    m[kHeaderLengthOffset] = c.headerLength;
    const Bytes before = m;
    EXPECT_EQ(Decode(m.data(), m.size()), kDecodeFailed);
    EXPECT_EQ(m, before);
}

// A length of 65 is one more than the 64 bytes of storage. None of these cases sets
// kFlagLongHeader, so the decoder checks the header length without it too.
INSTANTIATE_TEST_SUITE_P(Codec, DecodeRefuses,
                         ::testing::Values(RefusalCase{"HeaderLengthZero", 40, kFlagXor, 0},
                                           RefusalCase{"HeaderLengthSeven", 40, kFlagSubstitution, 7},
                                           RefusalCase{"LengthBelowHeader", 10, kFlagXor, 12},
                                           RefusalCase{"LengthBeyondStorage", 65, kFlagXor, 8}),
                         codectest::CaseName());

// A header with the encoded and compression flags in front of the given payload bytes.
Bytes CompressedMessage(const Bytes& zlibPayload) {
    // Neither XOR nor substitution is set, so the given bytes reach the decompressor as they are.
    return MakeMessage(HeaderSpec{0x2001, kFlagEncoded | kFlagCompression, 8, 0}, zlibPayload);
}

Bytes Deflate(const Bytes& data) {
    // compressBound gives the worst-case size; compress then stores the real size in n, and the
    // resize trims the rest.
    Bytes out(compressBound(static_cast<uLong>(data.size())));
    uLongf n = out.size();
    EXPECT_EQ(compress(out.data(), &n, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(n);
    return out;
}

TEST(CodecDamage, CorruptCompressedPayloadFailsAndStaysEncoded) {
    Bytes packed = Deflate(codectest::TextLike(3000));
    struct {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"flipped byte",
         [&] {
             // A copy is changed, because the truncated case below still needs the intact stream.
             Bytes p = packed;
             p[p.size() / 2] ^= 0x5A;
             return p;
         }()},
        {"truncated stream", Bytes(packed.begin(), packed.end() - 10)},
        {"not zlib at all", codectest::RandomBytes(200)},
    };
    for (const auto& c : cases) {
        Bytes m = CompressedMessage(c.payload);
        // The full buffer leaves room for 3000 unpacked bytes, so a failure here comes from the
        // damage and not from lack of space.
        m.resize(kMaxReceivedMessage);
        EXPECT_EQ(Decode(m.data(), m.size()), kDecodeFailed) << c.name;
        // The flag has to remain, or a later reader would take the still packed payload for a
        // decoded one.
        EXPECT_TRUE(MessageFlags(m.data()) & kFlagEncoded) << c.name;
    }
}

TEST(CodecDamage, DecompressionNeverPassesTheRoomBehindTheHeader) {
    // 8184 bytes fill an 8192-byte buffer exactly; one more does not fit.
    for (size_t unpacked : {size_t{8184}, size_t{8185}, size_t{60000}}) {
        // A run of one letter packs into very few bytes, so even 60000 of them make a message that
        // fits the buffer before unpacking.
        Bytes m = CompressedMessage(Deflate(Bytes(unpacked, 'a')));
        m.resize(kMaxReceivedMessage);
        EXPECT_EQ(Decode(m.data(), m.size()), unpacked <= 8184 ? kDecodeOk : kDecodeFailed) << unpacked;
    }
    // A smaller storage bounds it further.
    Bytes m = CompressedMessage(Deflate(Bytes(500, 'a')));
    // 500 equal letters pack to far less than 400 bytes, so 100 spare bytes are not enough to
    // unpack them.
    const size_t storage = m.size() + 100;
    m.resize(storage);
    EXPECT_EQ(Decode(m.data(), storage), kDecodeFailed);
}

TEST(Ping, GoesOutWithOnlyTheEncodedFlag) {
    uint8_t ping[kPingSize];
    BuildPing(ping, 0xDEADBEEF, 37);
    ASSERT_TRUE(Encode(ping));
    // Numbers are little-endian: length 16, id 0xFFFF, then the tick 0xDEADBEEF from byte 8 and
    // the value 37 from byte 12.
    const Bytes expected = {16, 0, 0xFF, 0xFF, 0, kFlagEncoded, 0, 8, 0xEF, 0xBE, 0xAD, 0xDE, 37, 0, 0, 0};
    EXPECT_EQ(Bytes(ping, ping + kPingSize), expected);
    EXPECT_TRUE(IsPingReply(ping));
}

TEST(Ping, ReplyTimeIsTakenModulo32Bits) {
    uint8_t reply[kPingSize];
    BuildPing(reply, 0xFFFFFFF0u, 0);
    uint32_t ms = 0;
    // The clock wrapped between sending and reply: 5 - 0xFFFFFFF0 modulo 2^32 is 5 + 16 = 21.
    ASSERT_TRUE(PingTimeFromReply(reply, 5, &ms));
    EXPECT_EQ(ms, 21u);

    reply[kFlagsOffset] = kFlagFragment;
    EXPECT_FALSE(IsPingReply(reply)) << "a fragment with the ping id is reassembled, not a reply";
    WriteU16(reply, 11);
    EXPECT_FALSE(PingTimeFromReply(reply, 5, &ms)) << "too short to hold the echoed tick";
}

}  // namespace
