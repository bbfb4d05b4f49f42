// The downloader's MD5 class: RFC 1321's suite whole and fed in parts, the lengths around the padding
// edge against Python's hashlib, and its finalized state ("" before finalize, nothing changes after it).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Classes/Common/crypto/Md5Digester.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

// Uses the MD5 class in its two ways: constructed from a whole text, after which the digest can be
// read at once, and constructed empty, fed through update() and closed by finalize(). Expected
// values are literals or come from the Python reference. The last test follows one object through
// its states, from open to finalized and back to open through init().
TEST(Md5Digester, MatchesTheRfc1321SuiteWholeAndInParts) {
    const std::pair<std::string, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(MD5(text).hexdigest(), digest) << '"' << text << '"';
        MD5 parts;
        // The odd step makes `at` alternate between even and odd, so both update() overloads feed
        // the same object. In the 80 character text the piece at 63 straddles the block boundary
        // and the last piece has 3 characters. The empty text skips the loop, leaving finalize()
        // to work on no input.
        for (size_t at = 0; at < text.size(); at += 7) {
            const std::string part = text.substr(at, 7);
            if (at % 2 == 0) {
                parts.update(part.data(), static_cast<std::uint32_t>(part.size()));
            } else {
                parts.update(reinterpret_cast<const unsigned char*>(part.data()),
                             static_cast<std::uint32_t>(part.size()));
            }
        }
        EXPECT_EQ(parts.finalize().hexdigest(), digest) << '"' << text << '"';
    }
}

TEST(Md5Digester, AgreesWithHashlibAroundThePaddingEdge) {
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u}) {
        std::string data;
        // Gives the bytes 3, 94, 185, 20 and so on, with values above 127 among them.
        for (size_t i = 0; i < length; ++i) data += static_cast<char>((i * 91 + 3) & 0xFF);
        bool ok = false;
        const std::string expected =
            testref::toHex(testref::runReference({"digest", "md5", testref::toHex(data)}, ok));
        // Ends the test at the first failed run, as there would be nothing valid to compare with.
        ASSERT_TRUE(ok);
        EXPECT_EQ(MD5(data).hexdigest(), expected) << length;
    }
}

TEST(Md5Digester, OnlyTheFirstFinalizeCounts) {
    MD5 md5;
    EXPECT_EQ(md5.hexdigest(), "");
    md5.update("abc", 3);
    EXPECT_EQ(md5.hexdigest(), "") << "not finalized yet";
    const std::string first = md5.finalize().hexdigest();
    EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
    // After finalize() this input must be ignored, and the second finalize() must not pad or hash
    // again.
    md5.update("more", 4);
    EXPECT_EQ(md5.finalize().hexdigest(), first);
    std::ostringstream out;
    out << md5;
    EXPECT_EQ(out.str(), first);
    // Reopens the object. The digest that follows is the one of empty input, which shows that
    // neither "abc" nor "more" left a trace.
    md5.init();
    EXPECT_EQ(md5.hexdigest(), "");
    EXPECT_EQ(md5.finalize().hexdigest(), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
