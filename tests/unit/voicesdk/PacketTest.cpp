// The packet library: fields kept by tag with repeats by index, missing and mismatched reads, handles
// counted while alive.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/yvpacket.h"

namespace {

using voicesdk::control::Field;
using voicesdk::control::Fields;

TEST(Packet, ReadsBackByTagAndIndex) {
    // The live count is compared with its value at the start rather than with zero, so parsers
    // alive before the test do not disturb it.
    size_t before = voicesdk::control::liveParsers();
    YV_PARSER parser = yvpacket_get_parser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(voicesdk::control::liveParsers(), before + 1);

    // Tag 1 is set twice with tag 2 in between. An index counts only fields of its own tag, so
    // "second" is index 1 of tag 1 although it was the third field set.
    EXPECT_EQ(parser_set_string(parser, 1, "first"), 0);
    EXPECT_EQ(parser_set_uint32(parser, 2, 0xDEADBEEF), 0);
    EXPECT_EQ(parser_set_string(parser, 1, "second"), 0);
    EXPECT_EQ(parser_set_uint8(parser, 3, 255), 0);
    EXPECT_EQ(parser_set_string(parser, 4, ""), 0);

    EXPECT_STREQ(parser_get_string(parser, 1, 0), "first");
    EXPECT_STREQ(parser_get_string(parser, 1, 1), "second");
    // Index 2 lies one past the two strings under tag 1 and reads as null, while the empty string
    // under tag 4 reads back as "". A caller can therefore tell an absent string from an empty
    // one.
    EXPECT_EQ(parser_get_string(parser, 1, 2), nullptr);
    EXPECT_EQ(parser_get_uint32(parser, 2, 0), 0xDEADBEEFu);
    EXPECT_EQ(parser_get_uint8(parser, 3, 0), 255);
    EXPECT_STREQ(parser_get_string(parser, 4, 0), "");

    // The fields come back in the order they were set, not grouped by tag. Taking them also ends
    // the handle, which is why no freeParser follows and the live count is back at its start.
    EXPECT_EQ(voicesdk::control::takeParser(parser),
              (Fields{Field::str(1, "first"), Field::u32(2, 0xDEADBEEF), Field::str(1, "second"), Field::u8(3, 255),
                      Field::str(4, "")}));
    EXPECT_EQ(voicesdk::control::liveParsers(), before);
}

TEST(Packet, MissingAndMismatchedFieldsReadAsEmpty) {
    YV_PARSER parser = yvpacket_get_parser();
    parser_set_uint32(parser, 1, 0x1234);
    parser_set_string(parser, 2, "text");
    parser_set_uint8(parser, 3, 7);

    // The reads run while the table is being built, so the loop only compares stored results.
    struct Case {
        const char* what;
        uint32_t got;
        uint32_t expected;
    } cases[] = {
        {"missing tag", parser_get_uint32(parser, 9, 0), 0},
        {"missing repeat", parser_get_uint32(parser, 1, 1), 0},
        {"negative index", parser_get_uint32(parser, 1, -1), 0},
        {"uint8 of a uint32 keeps the low bits", parser_get_uint8(parser, 1, 0), 0x34},
        {"uint32 of a uint8", parser_get_uint32(parser, 3, 0), 7},
        {"integer of a string", parser_get_uint32(parser, 2, 0), 0},
        {"null handle", parser_get_uint32(nullptr, 1, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
    // A string read that finds nothing suitable gives null, where an integer read gives 0.
    EXPECT_EQ(parser_get_string(parser, 1, 0), nullptr) << "string of an integer";
    EXPECT_EQ(parser_get_string(parser, 9, 0), nullptr);
    EXPECT_EQ(parser_get_string(nullptr, 2, 0), nullptr);
    voicesdk::control::freeParser(parser);
}

TEST(Packet, RefusesNullHandlesAndTexts) {
    EXPECT_EQ(parser_set_uint8(nullptr, 1, 1), -1);
    EXPECT_EQ(parser_set_uint32(nullptr, 1, 1), -1);
    EXPECT_EQ(parser_set_string(nullptr, 1, "x"), -1);
    YV_PARSER parser = yvpacket_get_parser();
    // A refused text must add no field: the list taken from this parser next is empty.
    EXPECT_EQ(parser_set_string(parser, 1, nullptr), -1);
    EXPECT_TRUE(voicesdk::control::takeParser(parser).empty());
    EXPECT_TRUE(voicesdk::control::readParser(nullptr).empty());
    voicesdk::control::freeParser(nullptr);
}

TEST(Packet, StringsAreCopied) {
    YV_PARSER parser = yvpacket_get_parser();
    char text[] = "before";
    parser_set_string(parser, 1, text);
    // "after!" is as long as "before", so it fits the array with its terminator. If the packet
    // kept the pointer, the new text would show through.
    std::strcpy(text, "after!");
    EXPECT_STREQ(parser_get_string(parser, 1, 0), "before");
    voicesdk::control::freeParser(parser);
}

}  // namespace
