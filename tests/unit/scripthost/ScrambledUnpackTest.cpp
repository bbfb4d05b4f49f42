// The container's unpacking accepts exactly the streams that zlib's uncompress accepted at the declared
// size, and refuses the rest: damaged, truncated and padded streams and wrong sizes, each compared with
// uncompress itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "manual/ScrambledScript.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Compares two verdicts on the same zlib stream and declared size: that of zlib's uncompress,
// called directly, and that of decodeScrambledBytecode on the stream wrapped in a container.
// expectSameVerdict joins the two, so the tests mostly supply streams and sizes without stating
// which should pass. The streams come from repeatable plain bytes that zlibStream compresses, and
// are then cut, padded, altered or declared with a wrong size.
Bytes plainBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random() % 11);
    }
    return bytes;
}

Bytes zlibStream(const Bytes& plain, int level = Z_BEST_COMPRESSION) {
    // compressBound gives the largest length the result can have, so the buffer cannot be too
    // small. compress2 then overwrites length with the real one, which the resize below needs.
    uLongf length = compressBound(static_cast<uLong>(plain.size()));
    Bytes stream(length);
    EXPECT_EQ(compress2(stream.data(), &length, plain.data(), static_cast<uLong>(plain.size()), level), Z_OK);
    stream.resize(length);
    return stream;
}

// What the container's unpacking accepted when it called zlib's uncompress.
bool uncompressAccepts(const Bytes& stream, uint32_t size) {
    Bytes output(size == 0 ? 1 : size);
    uLongf produced = size;
    // uncompress also returns Z_OK when the stream ends before the buffer is full, so the produced
    // length must be compared too: 100 bytes declared as 102 return Z_OK with produced at 100.
    return uncompress(output.data(), &produced, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
           produced == size;
}

// Wraps the stream in a fresh container for each call, because decoding changes the file's bytes
// in place.
bool containerAccepts(const Bytes& stream, uint32_t size, Bytes& output) {
    Bytes file;
    wrapScrambledPayload(stream.data(), stream.size(), size, 0x5a5a, file);
    return decodeScrambledBytecode(file.data(), file.size(), output);
}

void expectSameVerdict(const Bytes& stream, uint32_t size, const std::string& what) {
    Bytes output;
    const bool expected = uncompressAccepts(stream, size);
    EXPECT_EQ(containerAccepts(stream, size, output), expected) << what;
}

TEST(ScrambledUnpackTest, SizesAroundTheTrueOneAndEmptyStreams) {
    for (size_t n : {0u, 1u, 2u, 100u, 70000u}) {
        const Bytes plain = plainBytes(n, static_cast<unsigned>(n));
        const Bytes stream = zlibStream(plain);
        for (int delta : {-2, -1, 0, 1, 2}) {
            // The sum is done in int, since size_t would wrap below zero. For n = 1 this skips -2,
            // for n = 0 both negative steps.
            if (static_cast<int>(n) + delta < 0) {
                continue;
            }
            const auto size = static_cast<uint32_t>(static_cast<int>(n) + delta);
            expectSameVerdict(stream, size, std::to_string(n) + " bytes declared as " + std::to_string(size));
        }
        Bytes output;
        // Agreement alone would also hold if both sides refused, so the true size is required to
        // be accepted.
        ASSERT_TRUE(containerAccepts(stream, static_cast<uint32_t>(n), output)) << n;
        if (n == 0) {
            EXPECT_EQ(output, Bytes{0});  // a declared size of 0 gives one zero byte, as before
        } else {
            EXPECT_EQ(output, plain);
        }
    }
}

TEST(ScrambledUnpackTest, TruncatedAndPaddedStreams) {
    const Bytes plain = plainBytes(5000, 3);
    for (int level : {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_BEST_COMPRESSION}) {
        const Bytes stream = zlibStream(plain, level);
        // The last four bytes of a zlib stream are its Adler-32 checksum: cuts of 1 to 4 shorten
        // the checksum, longer ones reach the compressed data.
        for (size_t cut = 1; cut <= 12; ++cut) {
            const Bytes shorter(stream.begin(), stream.end() - static_cast<long>(cut));
            expectSameVerdict(shorter, 5000,
                              "level " + std::to_string(level) + " less " + std::to_string(cut));
        }
        Bytes padded = stream;
        padded.insert(padded.end(), {0x00, 0xFF, 0x13});
        expectSameVerdict(padded, 5000, "trailing bytes, level " + std::to_string(level));
    }
}

TEST(ScrambledUnpackTest, EveryFlippedBitOfASmallStream) {
    const Bytes stream = zlibStream(plainBytes(300, 9));
    for (size_t at = 0; at < stream.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = stream;
            damaged[at] ^= static_cast<unsigned char>(1u << bit);
            // A flipped bit need not make the stream invalid, for instance in unused padding
            // before the checksum, so the expected verdict is left to uncompress.
            expectSameVerdict(damaged, 300, "byte " + std::to_string(at) + " bit " + std::to_string(bit));
        }
    }
}

TEST(ScrambledUnpackTest, HeaderVariantsZlibRefusesOrAccepts) {
    // With 64 plain bytes no back-reference can reach further than the smallest window of 256
    // bytes, so the verdict hangs on the header alone.
    const Bytes stream = zlibStream(plainBytes(64, 1));
    struct Case {
        const char* what;
        unsigned char cmf, flg;
    };
    // FLG is chosen so that (CMF * 256 + FLG) % 31 == 0 wherever the header check should pass.
    const Case cases[] = {{"window 32 KiB", 0x78, 0x9C},     {"window 256 bytes", 0x08, 0x1D},
                          {"window too large", 0x88, 0x1C},  {"method 7", 0x77, 0x85},
                          {"preset dictionary", 0x78, 0xBB}, {"bad header check", 0x78, 0x9D}};
    // The low four bits of CMF are the method, 8 for deflate, and the high four give the window:
    // 0x78 means 2^(7+8) = 32768 bytes, while 0x88 asks for 2^16, above the limit. 0x789C is 30876
    // = 31 * 996, so 0x789D fails the header check by one. Bit 0x20 of FLG, set in 0xBB, announces
    // a preset dictionary.
    for (const Case& c : cases) {
        Bytes variant = stream;
        variant[0] = c.cmf;
        variant[1] = c.flg;
        expectSameVerdict(variant, 64, c.what);
    }
}

}  // namespace
