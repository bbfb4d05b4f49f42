// The entry-name check: which stored names become which paths under the root, and which refuse the
// archive. Code page 936 names are given as their bytes.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/zip/ZipEntryName.h"

namespace {

struct NameCase {
    std::string stored;
    bool utf8Flag;
    const char* path;  // null: refused
    bool folder;
};

class ZipEntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ZipEntryNameTest, GivesThePathOrRefuses) {
    const NameCase& row = GetParam();
    ZipEntryPath out;
    std::string reason;
    const bool accepted = zipEntryPath(row.stored, row.utf8Flag, out, reason);
    if (row.path == nullptr) {
        EXPECT_FALSE(accepted) << row.stored << " -> " << out.path;
        EXPECT_FALSE(reason.empty());
        return;
    }
    ASSERT_TRUE(accepted) << row.stored << ": " << reason;
    EXPECT_EQ(out.path, row.path);
    EXPECT_EQ(out.folder, row.folder);
}

const std::string kLong(256, 'n');
const std::string kLongest = "a/" + std::string(255, 'n');  // components up to 255 bytes are taken

INSTANTIATE_TEST_SUITE_P(
    Names, ZipEntryNameTest,
    ::testing::Values(
        NameCase{"a/b.txt", false, "a/b.txt", false}, NameCase{"a/", false, "a", true},
        NameCase{"a\\b\\c.txt", false, "a/b/c.txt", false}, NameCase{"dir\\", false, "dir", true},
        NameCase{"/abs.txt", false, "abs.txt", false}, NameCase{"\\\\server\\x", false, "server/x", false},
        NameCase{"./a//b/./c", false, "a/b/c", false}, NameCase{"a..b/..c", false, "a..b/..c", false},
        NameCase{"x/C:y", false, "x/C:y", false},
        // UTF-8, flagged or not, stays; other bytes are code page 936 ("中文" is D6 D0 CE C4).
        NameCase{"目录/文件.txt", true, "目录/文件.txt", false},
        NameCase{"目录/文件.txt", false, "目录/文件.txt", false},
        NameCase{"\xD6\xD0\xCE\xC4/a.txt", false, "中文/a.txt", false},
        // 0x5C as the second byte of a code page 936 character is no separator ("昞" is 95 5C).
        NameCase{"\x95\x5C.txt", false, "昞.txt", false}, NameCase{"", false, nullptr, false},
        NameCase{"/", false, nullptr, false}, NameCase{"./", false, nullptr, false},
        NameCase{"..", false, nullptr, false}, NameCase{"../x", false, nullptr, false},
        NameCase{"a/../../x", false, nullptr, false}, NameCase{"a\\..\\x", false, nullptr, false},
        NameCase{"a/..", false, nullptr, false}, NameCase{"C:x", false, nullptr, false},
        NameCase{"c:\\x", false, nullptr, false}, NameCase{"/C:/x", false, nullptr, false},
        NameCase{std::string("a\0b", 3), false, nullptr, false}, NameCase{"\xFF\xFF", false, nullptr, false},
        NameCase{kLong, false, nullptr, false}, NameCase{kLongest, false, kLongest.c_str(), false}));

TEST(ZipUtf8Test, TellsWellFormedFromMalformed) {
    EXPECT_TRUE(isWellFormedUtf8("plain"));
    EXPECT_TRUE(isWellFormedUtf8("中文 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(isWellFormedUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isWellFormedUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isWellFormedUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(isWellFormedUtf8("\xE4\xB8"));          // cut short
}

}  // namespace
