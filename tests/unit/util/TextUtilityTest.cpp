// The text helpers: the quote-aware splitter and key=value reader, replaceAll, hexadecimal both ways,
// the byte search and XML escaping.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Classes/Common/util/TextUtility.h"

namespace {

using Pieces = std::vector<std::string>;

// Feeds the text helpers tables of small inputs, mostly edge cases such as empty text, lone quotes
// and odd lengths, with results worked out by hand. The splitter comes first because the key=value
// test expects the same quote handling. Helpers that fill a caller's variable are also checked for
// what they leave in it after a refusal. The XML test escapes a text and unescapes it again in the
// same string, so its second half depends on the first.
TEST(SplitQuoted, CutsOutsideQuotesAndTrims) {
    // Empty text gives no pieces, but a delimiter at the very end gives an empty last piece, so
    // "a," counts as 2. Quotes stay in the pieces, and an empty delimiter never cuts.
    struct Case {
        std::string text;
        std::string delimiter;
        Pieces pieces;
    } cases[] = {
        {"", ",", {}},
        {"a,b", ",", {"a", "b"}},
        {"a,", ",", {"a", ""}},
        {"  whole text \t", ",", {"whole text"}},
        {"x=\"1,2\",y", ",", {"x=\"1,2\"", "y"}},
        // The counts restart after each cut: the quotes of the second piece are balanced on their own.
        {"\"a\",'b,c',d", ",", {"\"a\"", "'b,c'", "d"}},
        // One apostrophe since the last cut keeps a delimiter from cutting, balanced double quotes or not.
        {"it's \"q\",x", ",", {"it's \"q\",x"}},
        {" \r\n a b \t,\n c ", ",", {"a b", "c"}},
        {"Host: a\r\nX: \"1\r\n2\"\r\n", "\r\n", {"Host: a", "X: \"1\r\n2\"", ""}},
        {"no delimiter at all", "", {"no delimiter at all"}},
    };
    for (const Case& c : cases) {
        // Pieces are appended after what the vector holds, while the returned count covers the new
        // ones alone.
        Pieces pieces{"kept"};
        const int count = splitQuoted(c.text, &pieces, c.delimiter);
        EXPECT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
        Pieces expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
        EXPECT_EQ(splitQuoted(c.text, nullptr, c.delimiter), count) << "count only: " << c.text;
    }
}

TEST(ParseKeyValues, ReadsPairsKeysAndQuotedValues) {
    std::map<std::string, std::string> values;
    // The unbalanced quote after d= keeps the rest of the text in its piece.
    EXPECT_EQ(parseKeyValues("a=1, b=\"x,y\", c='q', =skipped, flag, a=2, d=\", e=a=b", values, ","), 7);
    // A matching pair of quotes is taken off the value; the lone quote after d= has no partner and
    // stays.
    const std::map<std::string, std::string> expected = {
        {"a", "2"}, {"b", "x,y"}, {"c", "q"}, {"flag", ""}, {"d", "\", e=a=b"}};
    EXPECT_EQ(values, expected);
}

TEST(ReplaceAll, ReplacesLeftToRightAndEnds) {
    // Inserted text is not searched again, so "aaa" with a → aa ends at six letters instead of
    // growing on. Matches don't overlap: "aaaa" holds two of "aa". An empty search string changes
    // nothing.
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"}, {"aaa", "a", "aa", "aaaaaa"}, {"aaaa", "aa", "b", "bb"},
        {"abc", "", "x", "abc"},         {"", "a", "b", ""},           {"abcabc", "abc", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.result) << c.text << " / " << c.search;
    }
}

TEST(Hex, BytesToHexInBothCasesAndRefusesNoBytes) {
    const std::uint8_t bytes[] = {0x0F, 0xA0};
    std::string out = "untouched";
    // With a length of zero or less the call returns false and leaves the output string alone.
    EXPECT_FALSE(bytesToHex(bytes, 0, out, true));
    EXPECT_FALSE(bytesToHex(bytes, -1, out, true));
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(bytesToHex(bytes, 2, out, true));
    EXPECT_EQ(out, "0FA0");
    ASSERT_TRUE(bytesToHex(bytes, 2, out, false));
    EXPECT_EQ(out, "0fa0");
}

TEST(Hex, HexToBytesTable) {
    // A count can be set even on failure: "4142" needs 2 bytes but has room for 1, so it fails and
    // reports 2. "41zz" fails at its second byte, after 'A' was written. An odd length reports 0.
    struct Case {
        const char* text;
        std::size_t capacity;
        bool ok;
        std::size_t count;
        std::string bytes;
    } cases[] = {
        {"0fA0", 8, true, 2, "\x0f\xa0"},
        {"0x0fA0", 8, true, 2, "\x0f\xa0"},
        {"0X41", 1, true, 1, "A"},
        {"0x", 8, false, 1, ""},  // not skipped at length 2: 'x' is no digit
        {"abc", 8, false, 0, ""},
        {"4142", 1, false, 2, ""},
        {"41zz", 8, false, 2, "A"},
        {"", 8, true, 0, ""},
        {nullptr, 8, false, 0, ""},
    };
    for (const Case& c : cases) {
        std::uint8_t out[8] = {};
        // The count goes in as the room available and comes back as the number of bytes.
        std::size_t count = c.capacity;
        EXPECT_EQ(hexToBytes(c.text, out, count), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(count, c.count) << (c.text ? c.text : "null");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.bytes.size()), c.bytes);
    }
}

TEST(FindBytes, FindsFromStart) {
    // The explicit length keeps the zero bytes inside the data. "b\0c" lies at 1 and 5, and
    // results count from the beginning of the data even when the search starts later.
    const std::string data("ab\0cab\0c", 8);
    EXPECT_EQ(findBytes(data.data(), data.size(), "b\0c", 3, 0), 1);
    EXPECT_EQ(findBytes(data.data(), data.size(), "b\0c", 3, 2), 5);
    EXPECT_EQ(findBytes(data.data(), data.size(), "cab", 0, 0), 3) << "length 0: a zero-terminated pattern";
    // Just two bytes remain from position 6, too few for a pattern of three.
    EXPECT_EQ(findBytes(data.data(), data.size(), "b\0c", 3, 6), -1);
    EXPECT_EQ(findBytes(data.data(), data.size(), "b\0c", 3, 100), -1);
    EXPECT_EQ(findBytes("ab", 2, "abc", 3, 0), -1);
}

TEST(Xml, EscapesAndUnescapes) {
    std::string text = "<a href=\"x\">Tom & 'Jerry'\r\n\t</a> ok";
    xmlEscape(text);
    EXPECT_EQ(text, "&lt;a href=&quot;x&quot;&gt;Tom &amp; &apos;Jerry&apos;&#13;&#10;&#9;&lt;/a&gt; ok");
    xmlUnescape(text);
    EXPECT_EQ(text, "<a href=\"x\">Tom & 'Jerry'\r\n\t</a> ok");

    // Text is unescaped once, so "&amp;lt;" becomes "&lt;" and not "<". Unknown names, the
    // hexadecimal form and a '&' without an end are kept as they are.
    std::string entities = "&#65;&nbsp;&unknown; &amp;lt; & no end &#x41; &";
    xmlUnescape(entities);
    EXPECT_EQ(entities, "A &unknown; &lt; & no end &#x41; &")
        << "the search goes on after each replaced character";
}

}  // namespace
