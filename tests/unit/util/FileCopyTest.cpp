// File and tree copies with their result codes and progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Classes/Common/util/FileCopy.h"
#include "tests/support/TempDirectory.h"

namespace {

// Drives copyFileContents and copyDirectoryTree on real files in a temporary directory that each
// test gets anew. Results are checked both by return code and by reading the copies back. Standard
// output is captured where progress lines are compared, or just kept out of the test's own output.
class FileCopyTest : public ::testing::Test {
  protected:
    testfs::TempDirectory temp;
};

TEST_F(FileCopyTest, CopiesAFileInStepsAndReportsTheRunningTotal) {
    std::string contents;
    // The cast wraps, so the contents run through all 256 byte values, zero and line ends
    // included. The 600 bytes are copied as 256 + 256 + 88, which gives running totals of 256, 512
    // and 600.
    for (int i = 0; i < 600; ++i) {
        contents += static_cast<char>(i);
    }
    testfs::writeFile(temp / "source", contents);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(copyFileContents((temp / "source").c_str(), (temp / "copy").c_str()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "copying file .... 256 bytes copy\ncopying file .... 512 bytes copy\ncopying file .... 600 "
              "bytes copy\n");
    EXPECT_EQ(testfs::readFile(temp / "copy"), contents);
}

TEST_F(FileCopyTest, ResultCodes) {
    testfs::writeFile(temp / "empty", "");
    std::filesystem::create_directory(temp / "dir");
    // An empty source still counts as done (1) and leaves an empty copy. A source that can't be
    // opened or read gives -2, a destination that can't be created -3.
    struct Case {
        std::string source;
        std::string destination;
        int result;
    } cases[] = {
        {temp / "empty", temp / "empty-copy", 1},
        {temp / "missing", temp / "out", -2},
        {temp / "dir", temp / "dir-copy",
         -2},  // opens but cannot be read: not an empty copy reported as done
        {temp / "empty", temp / "no/such/dir/out", -3},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(copyFileContents(c.source.c_str(), c.destination.c_str()), c.result) << c.source;
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(testfs::exists(temp / "empty-copy"));
}

TEST_F(FileCopyTest, CopiesADirectoryTree) {
    std::filesystem::create_directories(temp / "from/sub/deeper");
    testfs::writeFile(temp / "from/a.txt", "a");
    testfs::writeFile(temp / "from/sub/deeper/b.txt", "b");
    ::testing::internal::CaptureStdout();
    // Nothing has made "to" beforehand, so the copy has to create it as well as sub/deeper.
    EXPECT_EQ(copyDirectoryTree((temp / "from").c_str(), (temp / "to").c_str()), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(testfs::readFile(temp / "to/a.txt"), "a");
    EXPECT_EQ(testfs::readFile(temp / "to/sub/deeper/b.txt"), "b");

    EXPECT_EQ(copyDirectoryTree(nullptr, (temp / "x").c_str()), -1);
    EXPECT_EQ(copyDirectoryTree((temp / "from").c_str(), nullptr), -1);
    // For a tree, a missing source is -3, whereas copyFileContents reports a missing source as -2.
    EXPECT_EQ(copyDirectoryTree((temp / "missing").c_str(), (temp / "y").c_str()), -3);
}

}  // namespace
