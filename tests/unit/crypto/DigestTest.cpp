// MD5 and SHA-1 against the standards' own vectors, against Python's hashlib around the padding edges,
// and fed in parts against one-shot. The SHA-1 cases run on each compression path this processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/crypto/Md5.h"
#include "Classes/Common/crypto/Sha1.h"
#include "Classes/Common/crypto/Sha1Compress.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

using testref::toHex;

// Holds the MD5 and SHA-1 code to three yardsticks: digests written out as hex, digests computed
// at run time by a Python process, and one-shot results for the same bytes fed in parts. Inputs go
// through md5Of() and sha1Of(), which turn the raw digest into lower-case hex for comparing and
// printing. Where a SHA-1 test covers several compression paths, it loops over sha1Paths() and
// holds a ForcedSha1Path during each turn, so the forced choice ends with that turn.
std::string md5Of(const std::string& data) {
    Md5Context context;
    // The returned pointer leads into `context`, so the hex copy has to be made before the context
    // goes out of scope.
    return toHex(context.md5Digest(data.data(), data.size()), Md5Context::kDigestSize);
}

std::string sha1Of(const std::string& data) {
    std::uint8_t digest[Sha1State::kDigestSize];
    sha1Digest(digest, data.data(), data.size());
    return toHex(digest, sizeof digest);
}

// Every SHA-1 path this processor can run, the portable one first.
std::vector<sha1::Path> sha1Paths() {
    // Never empty, so loops over it run at least once even on a processor without the SHA
    // instructions.
    std::vector<sha1::Path> paths = {sha1::Path::Portable};
    if (sha1::shaInstructionsAvailable()) {
        paths.push_back(sha1::Path::ShaInstructions);
    }
    return paths;
}

const char* nameOf(sha1::Path path) {
    return path == sha1::Path::Portable ? "portable" : "SHA instructions";
}

// Forces one path for the digests of its scope.
class ForcedSha1Path {
  public:
    // EXPECT_TRUE because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. A refused path therefore fails the test but lets the scope go on.
    explicit ForcedSha1Path(sha1::Path path) { EXPECT_TRUE(sha1::forcePath(path)); }
    // Runs on an early return from an ASSERT too. It resets instead of restoring what was forced
    // before, so these scopes must not be nested.
    ~ForcedSha1Path() { sha1::resetPath(); }
};

struct Vector {
    std::string input;
    const char* digest;
};

TEST(Md5, MatchesTheRfc1321TestSuite) {
    // The 62 and 80 character texts each need two blocks: 62 bytes, one marker byte and the 8-byte
    // length make 71, more than 64.
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(md5Of(v.input), v.digest) << '"' << v.input << '"';
    }
}

TEST(Sha1, MatchesTheFips180Vectors) {
    // The 56 character text just overflows one block once padded (56 + 1 + 8 = 65). A million
    // bytes are exactly 15625 blocks, so there the padding gets a block of its own.
    const Vector vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (sha1::Path path : sha1Paths()) {
        ForcedSha1Path forced(path);
        for (const Vector& v : vectors) {
            EXPECT_EQ(sha1Of(v.input), v.digest) << v.input.size() << " bytes, " << nameOf(path);
        }
    }
}

// Long inputs at every alignment, so that runs of many blocks straight from the caller's memory and
// partial blocks before and after them are covered on each path.
TEST(Sha1, LongUnalignedInputsMatchHashlibOnEachPath) {
    std::string data;
    for (int i = 0; i < 20000; ++i) {
        // The product is unsigned and wraps at 32 bits, and the cast keeps bits 13 to 20. For i =
        // 1 that gives the byte 0xBB.
        data += static_cast<char>((i * 2654435761u) >> 13);
    }
    for (std::size_t offset : {0u, 1u, 3u, 61u}) {
        // Three whole blocks, then 100 blocks and 5 bytes, then 311 blocks and 33 bytes. The
        // furthest end is 61 + 19937 = 19998, so substr() never shortens a part.
        for (std::size_t length : {64u * 3, 64u * 100 + 5, 19937u}) {
            const std::string part = data.substr(offset, length);
            bool ok = false;
            // Computed outside the path loop, since the expected digest does not depend on the
            // path and each call starts a process.
            const std::string expected = toHex(testref::runReference({"digest", "sha1", toHex(part)}, ok));
            ASSERT_TRUE(ok);
            for (sha1::Path path : sha1Paths()) {
                ForcedSha1Path forced(path);
                EXPECT_EQ(sha1Of(part), expected) << offset << "+" << length << ", " << nameOf(path);
            }
        }
    }
}

// Lengths around the padding edges (55/56 is where the length field no longer fits the block, 64 a
// whole block), checked against hashlib.
TEST(Digests, AgreeWithHashlibAroundThePaddingEdges) {
    // 119 and 120 repeat the 55/56 edge one block later: 119 + 1 + 8 = 128 fills two blocks, 120
    // needs a third.
    for (std::size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u}) {
        std::string data;
        for (std::size_t i = 0; i < length; ++i) {
            data += static_cast<char>((i * 37 + length) & 0xFF);
        }
        bool ok = false;
        EXPECT_EQ(md5Of(data), toHex(testref::runReference({"digest", "md5", toHex(data)}, ok))) << length;
        // The flag is checked in its own statement, after the call that sets it; runReference()
        // clears it first, so the next call can reuse it.
        EXPECT_TRUE(ok);
        const std::string expected = toHex(testref::runReference({"digest", "sha1", toHex(data)}, ok));
        EXPECT_TRUE(ok);
        for (sha1::Path path : sha1Paths()) {
            ForcedSha1Path forced(path);
            EXPECT_EQ(sha1Of(data), expected) << length << ", " << nameOf(path);
        }
    }
}

TEST(Digests, DataFedInPartsGivesTheOneShotDigest) {
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        data += static_cast<char>(i * 131);
    }
    for (std::size_t part : {1u, 7u, 63u, 64u, 65u, 200u}) {
        Md5Context md5;
        md5.reset();
        Sha1State sha1;  // the path chosen from the processor's features
        sha1.start();
        for (std::size_t offset = 0; offset < data.size(); offset += part) {
            // The last part may be shorter: with parts of 7, offset 994 leaves 6 of the 1000
            // bytes.
            md5.update(data.data() + offset, std::min(part, data.size() - offset));
            sha1.update(data.data() + offset, std::min(part, data.size() - offset));
        }
        md5.finish();
        // Within the loop this array hides the function sha1Digest(), so the one-shot value comes
        // from sha1Of().
        std::uint8_t sha1Digest[Sha1State::kDigestSize];
        sha1.finish(sha1Digest);
        EXPECT_EQ(toHex(md5.digest(), Md5Context::kDigestSize), md5Of(data)) << part;
        EXPECT_EQ(toHex(sha1Digest, sizeof sha1Digest), sha1Of(data)) << part;
    }
}

TEST(Md5, EachDigestOfOneObjectStartsAfresh) {
    Md5Context context;
    const std::uint8_t* first = context.md5Digest("abc", 3);
    // Copied as text because the next digest overwrites the bytes `first` points to.
    const std::string kept = toHex(first, 16);
    EXPECT_EQ(toHex(context.md5Digest("message digest", 14), 16), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(toHex(context.md5Digest("abc", 3), 16), kept);
    // Compares addresses, not digest bytes.
    EXPECT_EQ(context.md5Digest("abc", 3), first) << "the result points into the object";
}

TEST(Md5, HexIsLowerCaseAndCoversZeroBytes) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The explicit length 3 keeps the zero byte and the 'b'; built from the literal alone, the
    // string would end after "a".
    EXPECT_EQ(md5Hex(std::string("a\0b", 3)), md5Of(std::string("a\0b", 3)));
    EXPECT_NE(md5Hex(std::string("a\0b", 3)), md5Hex("a"));
}

}  // namespace
