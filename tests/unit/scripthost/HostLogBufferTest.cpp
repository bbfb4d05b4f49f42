// The host's log-line buffer: one line at a time, cut at the limit on a character boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manual/HostLogBuffer.h"

namespace {

TEST(HostLogBufferTest, KeepsTheLastLineUntilReleased) {
    HostLogBuffer log;
    EXPECT_FALSE(log.isAllocated());
    EXPECT_STREQ(log.text(), "");
    log.format("%s:%u:%s\n", "a.js", 3u, "100% wrong");
    EXPECT_STREQ(log.text(), "a.js:3:100% wrong\n");
    log.format("%s", "next");
    EXPECT_STREQ(log.text(), "next");
    log.release();
    EXPECT_FALSE(log.isAllocated());
    EXPECT_STREQ(log.text(), "");
}

TEST(HostLogBufferTest, LongLinesAreCutToWholeCharacters) {
    HostLogBuffer log;
    const std::string ascii(20000, 'a');
    log.format("%s", ascii.c_str());
    EXPECT_EQ(std::strlen(log.text()), HostLogBuffer::kCapacity - 1);

    // "é" is two bytes: 16383 bytes of 'a' then "é" would end mid-character at 16384.
    const std::string mixed = std::string(16383, 'a') + "\xC3\xA9" + "tail";
    log.format("%s", mixed.c_str());
    EXPECT_EQ(std::string(log.text()), std::string(16383, 'a'));

    // A four-byte character ending exactly at the limit stays.
    const std::string fits = std::string(16380, 'a') + "\xF0\x9F\x98\x80" + "tail";
    log.format("%s", fits.c_str());
    EXPECT_EQ(std::string(log.text()), std::string(16380, 'a') + "\xF0\x9F\x98\x80");
}

}  // namespace
