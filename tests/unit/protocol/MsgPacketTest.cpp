// The packet itself: its choice of inline storage or heap block, and the writer's encoder, whose output
// the packet decoder must take back whole.
#include <gtest/gtest.h>

#include <cstring>

#include "Classes/Common/protocol/MsgPacket.h"
#include "tests/unit/protocol/CodecTestSupport.h"

using namespace msgcodec;
using codectest::Bytes;
using codectest::HeaderSpec;

namespace {

// Checks how a packet picks its storage and whether its decoder restores what its encoder wrote. A
// message goes in through Write, is encoded in the packet with flags given by the caller, and is
// then decoded and compared with the original. Write has to come before Encode, because encoding
// works on the bytes written so far. Each test owns its packets, so no state is shared between
// them.
TEST(MsgPacketStorage, InlineUpTo8192AndAHeapBlockBeyond) {
    CMsgPacket packet(8192);
    EXPECT_TRUE(packet.UsesInlineStorage());
    ASSERT_TRUE(packet.Reserve(8193));
    EXPECT_FALSE(packet.UsesInlineStorage());
    EXPECT_EQ(packet.Capacity(), 8193u);
    // A buffer that is large enough stays, whatever its kind; the stream is reset to the new size.
    ASSERT_TRUE(packet.Reserve(100));
    EXPECT_FALSE(packet.UsesInlineStorage());
    EXPECT_EQ(packet.Capacity(), 8193u);
    EXPECT_EQ(packet.Size(), 100u);
    EXPECT_EQ(packet.Length(), 100u);
    EXPECT_EQ(packet.Position(), 0u);

    // Size zero means no buffer at all; reserving nothing and writing into it both report failure.
    CMsgPacket empty(0);
    EXPECT_EQ(empty.Buffer(), nullptr);
    EXPECT_FALSE(empty.Reserve(0));
    EXPECT_FALSE(empty.Write("x", 1));
}

// Position marks the end of the written bytes, while Length would cover the whole reserved size.
// Use this only before Decode, which sets the position back to 0.
Bytes Written(const CMsgPacket& p) { return Bytes(p.Buffer(), p.Buffer() + p.Position()); }

TEST(MsgPacketWriter, RefusesWhatItCannotEncode) {
    CMsgPacket shortPacket(100);
    ASSERT_TRUE(shortPacket.Write("1234567", 7));
    EXPECT_FALSE(shortPacket.Encode(kFlagXor)) << "shorter than a header";

    Bytes message = codectest::MakeMessage(HeaderSpec{0x2001, 0, 8, 0}, Bytes(4, 1));
    // The message is 8 + 4 = 12 bytes long, so a header length of 13 is one past its end.
    message[kHeaderLengthOffset] = 13;
    CMsgPacket longHeader(100);
    ASSERT_TRUE(longHeader.Write(message.data(), static_cast<uint32_t>(message.size())));
    EXPECT_FALSE(longHeader.Encode(kFlagXor | kFlagLongHeader)) << "header length past the message";
    // The encoded flag in the caller's argument alone gives success, although the header length is
    // still the invalid 13.
    EXPECT_TRUE(longHeader.Encode(kFlagEncoded | kFlagXor)) << "already encoded: nothing to do";
    // Covers both calls above: neither the refusal nor the no-op changed a byte.
    EXPECT_EQ(Written(longHeader), message);
}

struct WriterCase {
    const char* name;
    uint8_t flags;
    uint8_t headerLength;
    Bytes payload;
};

class MsgPacketCodec : public ::testing::TestWithParam<WriterCase> {};

TEST_P(MsgPacketCodec, DecodeTakesBackWhatEncodeWrote) {
    const WriterCase& c = GetParam();
    // The 0x30 bits are set in the message but not in the flags passed to the encoder, to show
    // that byte 5 is not used as input.
    const Bytes message = codectest::MakeMessage(HeaderSpec{0x2001, 0x30, c.headerLength, 7}, c.payload);
    CMsgPacket packet(static_cast<uint32_t>(message.size()));
    ASSERT_TRUE(packet.Write(message.data(), static_cast<uint32_t>(message.size())));
    ASSERT_TRUE(packet.EncodeWithKey(c.flags, 0x51));

    const uint8_t written = MessageFlags(packet.Buffer());
    // The encoder adds both flags itself; none of the cases passes them.
    EXPECT_EQ(written & (kFlagFragment | kFlagEncoded), kFlagFragment | kFlagEncoded);
    EXPECT_EQ(written & 0x30, 0) << "flags come from the caller, not from byte 5";
    EXPECT_EQ(packet.Length(), message.size()) << "the unencoded length";
    // The size after compression is therefore not recorded in the length field, which still holds
    // the original value.
    EXPECT_EQ(MessageLength(packet.Buffer()), MessageLength(message.data())) << "length field untouched";
    const uint8_t* key = packet.Key();
    EXPECT_EQ(key[6] >> 4, 4) << "a version 4 GUID";

    uint8_t flagsOut = 0;
    ASSERT_TRUE(packet.Decode(&flagsOut));
    EXPECT_EQ(flagsOut, written & ~kFlagEncoded);
    Bytes expected = message;
    // Decode leaves the length field at 0, so callers must take the size from Length().
    WriteU16(expected.data(), 0);
    expected[kFlagsOffset] = flagsOut;
    // The key byte changes only if XOR had payload to work on; a message with nothing behind its
    // header keeps the original byte.
    if ((c.flags & kFlagXor) && message.size() > c.headerLength) {
        expected[kKeyOffset] = packet.Buffer()[kKeyOffset];
    }
    EXPECT_EQ(Bytes(packet.Buffer(), packet.Buffer() + packet.Length()), expected);
    EXPECT_EQ(packet.Position(), 0u);
}

// The 20000 and 30000 byte payloads exceed the inline limit of 8192, while the other two messages
// stay below it.
INSTANTIATE_TEST_SUITE_P(
    Packet, MsgPacketCodec,
    ::testing::Values(WriterCase{"HeaderOnly", kFlagXor | kFlagSubstitution | kFlagCompression, 8, {}},
                      WriterCase{"Scrambled", kFlagXor | kFlagSubstitution, 8, codectest::RandomBytes(20000)},
                      WriterCase{"CompressedText", kFlagXor | kFlagCompression, 8,
                                 codectest::TextLike(30000)},
                      WriterCase{"LongHeader", kFlagXor | kFlagSubstitution | kFlagLongHeader, 16,
                                 codectest::TextLike(100)}),
    codectest::CaseName());

}  // namespace
