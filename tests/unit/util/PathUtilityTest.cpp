// Path and directory services on real directories made by each test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Common/util/PathUtility.h"
#include "platform/engine/FileUtils.h"
#include "tests/support/TempDirectory.h"

namespace {

using testfs::exists;
using testfs::isDirectory;

// Runs the path helpers against a real file system, where each fixture test builds its own small
// tree in a fresh temporary directory. Checks look at the return value and at what is on disk
// afterwards, since a call can return false and still have created directories. Tests that change
// process-wide state, such as the current directory or XDG_DATA_HOME, put it back or clear it
// before they end. Messages on standard output are captured and compared literally.
class PathUtilityTest : public ::testing::Test {
  protected:
    testfs::TempDirectory temp;
};

TEST(ToBackslashPath, TurnsEverySlashInPlace) {
    std::string path = "a/b//c\\d/";
    // Comparing addresses shows that the returned reference is the argument itself, not a changed
    // copy.
    EXPECT_EQ(&toBackslashPath(path), &path);
    // Slashes are turned one for one: "//" becomes two backslashes, and the one already there
    // stays.
    EXPECT_EQ(path, "a\\b\\\\c\\d\\");
}

TEST_F(PathUtilityTest, MakeDirectoriesCreatesEachMissingLevel) {
    EXPECT_TRUE(makeDirectories(temp.path())) << "an existing writable directory";
    EXPECT_TRUE(makeDirectories(temp / "a/b/c"));
    EXPECT_TRUE(isDirectory(temp / "a/b/c"));
    // With a trailing '/' the last level exists by the time it is made: created, but reported false.
    EXPECT_FALSE(makeDirectories(temp / "t/u/"));
    EXPECT_TRUE(isDirectory(temp / "t/u"));
    // The same path now gives true, because the directory was there and writable before the call
    // began.
    EXPECT_TRUE(makeDirectories(temp / "t/u/"));
    testfs::writeFile(temp / "file", "x");
    EXPECT_FALSE(makeDirectories(temp / "file/sub")) << "a file in the way";
    EXPECT_FALSE(makeDirectories(""));
}

TEST_F(PathUtilityTest, MakeDirectoriesOfABareNameEndsInTheCurrentDirectory) {
    const auto original = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is restored before the checks and
    // before the temporary directory goes away.
    std::filesystem::current_path(temp.path());
    const bool made = makeDirectories("bare");
    std::filesystem::current_path(original);
    EXPECT_TRUE(made);
    EXPECT_TRUE(isDirectory(temp / "bare"));
}

TEST_F(PathUtilityTest, MakeDirectoriesFailsOnAnExistingLevelWithoutWriteAccess) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "access rights do not bind root";
    }
    ASSERT_TRUE(makeDirectories(temp / "locked"));
    // Read and search rights remain, so the directory can still be found and entered; the lack of
    // write access alone makes both calls fail.
    std::filesystem::permissions(temp / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(makeDirectories(temp / "locked"));
    EXPECT_FALSE(makeDirectories(temp / "locked/sub"));
    std::filesystem::permissions(temp / "locked", std::filesystem::perms::owner_all);
}

TEST_F(PathUtilityTest, EnsureFileDirectoryPlacesRelativePathsUnderTheRootAndKeepsAbsoluteOnes) {
    ASSERT_TRUE(makeDirectories(temp / "writable"));
    // The trailing "/" matters: the expected paths below are formed by plain joining, as in root +
    // "a/b".
    const std::string root = temp / "writable/";
    const std::string absolute = temp / "elsewhere/x/y.txt";
    // The part up to the last "/" is what gets made: "a/b/c.txt" yields a/b, and "bare.txt" needs
    // no new directory yet succeeds. An empty path fails.
    struct Case {
        std::string path;
        bool result;
        std::string madeDirectory;  // empty: nothing new expected
    } cases[] = {
        {"", false, ""},           {"a/b/c.txt", true, root + "a/b"},
        {"d/", false, root + "d"},  // made, but the trailing "/" level exists by then (see makeDirectories)
        {"bare.txt", true, ""},    {absolute, true, temp / "elsewhere/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ensureFileDirectory(c.path, root), c.result) << c.path;
        if (!c.madeDirectory.empty()) {
            EXPECT_TRUE(isDirectory(c.madeDirectory)) << c.path;
        }
    }
    // The file itself is not created, just the directory that is to hold it.
    EXPECT_FALSE(exists(root + "bare.txt"));
    EXPECT_FALSE(exists(root + temp.path())) << "an absolute path is not re-rooted";
}

// A tree: two files, a nested subdirectory, and links to a directory and a file outside the tree.
TEST_F(PathUtilityTest, DeleteDirectoryTreeRemovesEverythingButNeverFollowsLinks) {
    const std::string tree = temp / "tree";
    ASSERT_TRUE(makeDirectories(tree + "/sub/deeper"));
    testfs::writeFile(tree + "/top.txt", "1");
    testfs::writeFile(tree + "/sub/deeper/leaf.txt", "2");
    ASSERT_TRUE(makeDirectories(temp / "outside"));
    testfs::writeFile(temp / "outside/keep.txt", "keep");
    // Following either link would reach files outside the tree; removing the links themselves must
    // leave keep.txt with its contents.
    std::filesystem::create_directory_symlink(temp / "outside", tree + "/sub/link");
    std::filesystem::create_symlink(temp / "outside/keep.txt", tree + "/filelink");

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(deleteDirectoryTree(tree));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(testfs::readFile(temp / "outside/keep.txt"), "keep");
    // Each level is joined with "//", and the line ends in the two characters "/n", not in a line
    // break.
    EXPECT_NE(printed.find("dir=:" + tree + "//sub/n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("dir=:" + tree + "//sub//deeper/n"), std::string::npos) << printed;
    // Each message holds one '=' in "dir=:", so two of them stand for sub and deeper. The link to
    // a directory adds no line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '='), 2) << "one line per subdirectory: " << printed;
}

TEST_F(PathUtilityTest, DeleteDirectoryTreeOfALinkRemovesTheLinkOnly) {
    ASSERT_TRUE(makeDirectories(temp / "target"));
    testfs::writeFile(temp / "target/keep.txt", "keep");
    // With trailing separators too ("link/" names the target's contents to the system).
    for (const char* name : {"link", "link/", "link//"}) {
        // The link is made again in each pass because the pass before deleted it; had it survived,
        // this call would throw.
        std::filesystem::create_directory_symlink(temp / "target", temp / "link");
        EXPECT_TRUE(deleteDirectoryTree(temp / name)) << name;
        EXPECT_FALSE(exists(temp / "link")) << name;
        EXPECT_EQ(testfs::readFile(temp / "target/keep.txt"), "keep") << name;
    }
}

TEST_F(PathUtilityTest, DeleteDirectoryTreeOfAMissingDirectoryReportsIt) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(deleteDirectoryTree(temp / "missing"));
    // The message goes to standard output and also ends in a literal "/n".
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "delete " + (temp / "missing") + " dir error！/n");
}

TEST_F(PathUtilityTest, DirectoryQueries) {
    ASSERT_TRUE(makeDirectories(temp / "d1"));
    ASSERT_TRUE(makeDirectories(temp / "d2"));
    testfs::writeFile(temp / "f", "x");
    std::filesystem::create_directory_symlink(temp / "d1", temp / "l");
    EXPECT_TRUE(directoryExists(temp / "d1"));
    // A link to a directory counts as a directory here, but listSubdirectories below leaves "l"
    // out.
    EXPECT_TRUE(directoryExists(temp / "l"));
    EXPECT_FALSE(directoryExists(temp / "f"));
    EXPECT_FALSE(directoryExists(temp / "none"));

    // The entry already in the vector shows that names are appended, not replaced.
    std::vector<std::string> names{"kept"};
    EXPECT_TRUE(listSubdirectories(temp.path(), names));
    // The file system returns entries in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d1", "d2", "kept"}));
    EXPECT_FALSE(listSubdirectories(temp / "none", names));
}

TEST_F(PathUtilityTest, CacheDirectoryIsMadeUnderTheRoot) {
    // The root is passed with its trailing "/", and the result ends in one too, ready for a file
    // name to be appended.
    EXPECT_EQ(getCacheDirectory(temp.path() + "/"), temp / "cache/");
    EXPECT_TRUE(isDirectory(temp / "cache"));
}

// The forms on the engine's writable path, with the writable path inside the test's directory.
TEST_F(PathUtilityTest, EngineFormsUseTheWritablePath) {
    setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
    cocos2d::FileUtils::setProgramName("services-tests");
    // Dropping the singleton makes the next getInstance build a new one under the environment and
    // program name just set.
    cocos2d::FileUtils::destroyInstance();
    const std::string writable = cocos2d::FileUtils::getInstance()->getWritablePath();
    ASSERT_EQ(writable, temp / "services-tests/");
    EXPECT_EQ(getCacheDirectory(), writable + "cache/");
    EXPECT_TRUE(isDirectory(writable + "cache"));
    EXPECT_TRUE(ensureFileDirectory("saves/slot1.dat"));
    EXPECT_TRUE(isDirectory(writable + "saves"));
    // The instance made for this directory is dropped too, so later users of FileUtils don't
    // inherit it.
    cocos2d::FileUtils::destroyInstance();
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
