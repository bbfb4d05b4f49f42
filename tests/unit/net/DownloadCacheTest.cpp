// Where downloaded files go and how they are written: the name rules (MD5 of the URL, or its last part
// when that cannot leave the directory), cache paths under the writable path with the sub-directory made,
// no cache path without a writable path, and saving through a temporary file that never harms a good one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Common/crypto/Md5Digester.h"
#include "Classes/Common/net/DownloadCachePath.h"
#include "Classes/Common/net/DownloadFileSaver.h"
#include "platform/engine/FileUtils.h"
#include "tests/support/TempDirectory.h"

namespace {

TEST(DownloadCacheName, OriginNamesNeverLeaveTheirDirectory) {
    struct Case {
        std::string url;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"http://h/a/b.png", "b.png"},
        {"http://h/a/b.png?v=2&x=/y", "y"},
        {"http://h/f.zip?v=2", "f.zip?v=2"},
        {"noslash.txt", "noslash.txt"},
        {"http://h/dir/", ""},
        {"http://h/.", ""},
        {"http://h/..", ""},
        {"http://h/a\\..\\b", ""},
        {"http://h/a\tb", ""},
        {"http://h/a\x7f", ""},
        {std::string("http://h/a\0b", 12), ""},
        {"", ""},
        {"http://h/...", "..."},
        {"http://h/名前.png", "名前.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(downloader::makeCacheFileName(c.url, true), c.name) << c.url;
    EXPECT_EQ(downloader::makeCacheFileName("http://h/dir/", false), MD5("http://h/dir/").hexdigest());
    EXPECT_EQ(downloader::makeCacheFileName("abc", false), "900150983cd24fb0d6963f7d28e17f72");
}

class DownloadCachePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        cocos2d::FileUtils::setProgramName("downloadtest");
        cocos2d::FileUtils::destroyInstance();
        writable = cocos2d::FileUtils::getInstance()->getWritablePath();
        ASSERT_EQ(writable, data.path() + "/downloadtest/");
    }
    void TearDown() override {
        cocos2d::FileUtils::destroyInstance();
        cocos2d::FileUtils::setProgramName("");
        unsetenv("XDG_DATA_HOME");
    }

    testfs::TempDirectory data;
    std::string writable;
};

TEST_F(DownloadCachePathTest, CachePathsLieUnderTheWritablePath) {
    const std::string url = "http://h/x/pic.png?v=1";
    const std::string hex = MD5(url).hexdigest();
    EXPECT_EQ(downloader::buildCacheFilePath(url, "", false), writable + hex);
    EXPECT_EQ(downloader::buildCacheFilePath(url, "img/small", false), writable + "img/small/" + hex);
    EXPECT_TRUE(testfs::exists(writable + "img/small"));
    EXPECT_EQ(downloader::buildCacheFilePath(url, "img", true), writable + "img/pic.png?v=1");

    std::string reason;
    EXPECT_EQ(downloader::buildCacheFilePath("http://h/dir/", "refused", true, &reason), "");
    EXPECT_FALSE(testfs::exists(writable + "refused")) << "a refused name creates nothing";
    EXPECT_EQ(reason, "the URL gives no file name");
    EXPECT_EQ(downloader::buildCacheFilePath(url, std::string("a\0b", 3), false, &reason), "");
    EXPECT_FALSE(testfs::exists(writable + "a"));

    EXPECT_EQ(downloader::savePathFor(url, "given/file.bin", true, false, &reason), "given/file.bin");
    EXPECT_EQ(downloader::savePathFor(url, std::string("f\0x", 3), true, false, &reason), "");
}

TEST_F(DownloadCachePathTest, NoWritablePathMeansNoCachePath) {
    // A data home that is a file: no writable folder can be made.
    cocos2d::FileUtils::destroyInstance();
    testfs::writeFile(data / "file", "");
    setenv("XDG_DATA_HOME", (data / "file").c_str(), 1);
    ASSERT_EQ(cocos2d::FileUtils::getInstance()->getWritablePath(), "");
    std::string reason;
    EXPECT_EQ(downloader::buildCacheFilePath("http://h/a.png", "sub", true, &reason), "");
    EXPECT_EQ(reason, "there is no writable folder");
    EXPECT_FALSE(testfs::exists("sub"));
}

TEST(DownloadFileSaver, WritesWholeFilesAndLeavesGoodOnesAlone) {
    testfs::TempDirectory dir;
    const std::string target = dir / "file.bin";
    std::string reason;
    const std::string body = "new contents";
    ASSERT_TRUE(downloader::saveDataToFile(target, reinterpret_cast<const unsigned char*>(body.data()),
                                           body.size(), &reason))
        << reason;
    EXPECT_EQ(testfs::readFile(target), body);
    ASSERT_TRUE(downloader::saveDataToFile(target, nullptr, 0, &reason)) << reason;
    EXPECT_EQ(testfs::readFile(target), "") << "a zero-byte body gives an empty file";
    // The longest name the system allows: the temporary file beside it cannot carry the name.
    const std::string longest = dir / std::string(NAME_MAX, 'n');
    ASSERT_TRUE(downloader::saveDataToFile(longest, reinterpret_cast<const unsigned char*>(body.data()),
                                           body.size(), &reason))
        << reason;
    EXPECT_EQ(testfs::readFile(longest), body);
    ASSERT_EQ(std::remove(longest.c_str()), 0);

    // A target that is a directory, and one in a missing directory: false with path and reason, nothing
    // left behind.
    testfs::writeFile(target, "old");
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0777), 0);
    EXPECT_FALSE(downloader::saveDataToFile(dir / "taken", reinterpret_cast<const unsigned char*>("x"), 1, &reason));
    EXPECT_EQ(reason.rfind(dir / "taken", 0), 0u) << reason;
    EXPECT_NE(reason.find("Is a directory"), std::string::npos) << reason;
    EXPECT_FALSE(downloader::saveDataToFile(dir / "missing/f", reinterpret_cast<const unsigned char*>("x"), 1,
                                            &reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    EXPECT_EQ(testfs::readFile(target), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.bin", "taken"}));
}

// Only a regular file is replaced: a pipe or a link where the file should go fails with the path and stays
// as it was (a rename would put the new file in its place), and a write that fails part-way leaves the
// old file and no temporary file.
TEST(DownloadFileSaver, ReplacesOnlyRegularFiles) {
    testfs::TempDirectory dir;
    const auto* body = reinterpret_cast<const unsigned char*>("new contents");
    std::string reason;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_FALSE(downloader::saveDataToFile(pipe, body, 12, &reason));
    EXPECT_EQ(reason, pipe + ": cannot replace: not a regular file");
    struct stat status;
    ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced";

    testfs::writeFile(dir / "real", "old");
    ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
    EXPECT_FALSE(downloader::saveDataToFile(dir / "link", body, 12, &reason));
    ASSERT_EQ(lstat((dir / "link").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
    EXPECT_EQ(testfs::readFile(dir / "real"), "old");

    // A file size limit makes the write fail with EFBIG instead of ending the process.
    const std::string big(1 << 16, 'b');
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto* bigBytes = reinterpret_cast<const unsigned char*>(big.data());
    const bool savedBig = downloader::saveDataToFile(dir / "real", bigBytes, big.size(), &reason);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(savedBig);
    EXPECT_EQ(reason, dir / "real" + ": cannot write: " + std::strerror(EFBIG));
    EXPECT_EQ(testfs::readFile(dir / "real"), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "pipe", "real"}));
}

}  // namespace
