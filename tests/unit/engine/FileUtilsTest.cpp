// File access through the search paths, the writable folder, and writes that never leave a broken file.
// Each test works in a fresh temporary folder that is also the working directory (the resource root).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/engine/EngineTestSupport.h"

namespace {

using cocos2d::Data;
using cocos2d::FileUtils;

// Exercises file access against the real file system. Before each test the fixture enters a new
// temporary folder, points XDG_DATA_HOME below it and fetches a new FileUtils, so relative names
// and the writable folder land there. Test files are written and folders listed by helpers that do
// not go through FileUtils, which keeps the checks independent of the code they check. The working
// directory and the environment belong to the whole process, so teardown has to undo them and the
// tests cannot run side by side in threads.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Uses "ls -A", which includes hidden names but not "." and "..", so a leftover temporary shows up
// even if its name starts with a dot. A folder that cannot be listed gives an empty list, the same
// as an empty folder.
std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    std::string command = "ls -A '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[512];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string name(line);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
    }
    if (pipe != nullptr) ::pclose(pipe);
    return names;
}

class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        // With a null buffer and size 0, getcwd allocates the result itself, so it has to be freed
        // once it is copied.
        char* cwd = ::getcwd(nullptr, 0);
        savedCwd = cwd;
        std::free(cwd);
        ASSERT_EQ(::chdir(temp.path.c_str()), 0);
        ::setenv("XDG_DATA_HOME", (temp.path + "/data").c_str(), 1);
        // Drops the instance an earlier test may have left, so its search paths do not leak into
        // this one.
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
    }
    void TearDown() override {
        // The program name is set statically and is not tied to one instance, so it is cleared
        // separately.
        FileUtils::setProgramName("");
        FileUtils::destroyInstance();
        ::unsetenv("XDG_DATA_HOME");
        // Leaves the temporary folder before the temp member is destroyed and deletes it; members
        // go only after TearDown.
        ASSERT_EQ(::chdir(savedCwd.c_str()), 0);
    }
    enginetest::TempDir temp;
    std::string savedCwd;
    FileUtils* files = nullptr;
};

// One row: initial goes through setSearchPaths, then added and front through addSearchPath, and
// expected is the complete list afterwards. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct SearchPathCase {
    const char* name;
    std::vector<std::string> initial;
    std::string added;
    bool front;
    std::vector<std::string> expected;
};

class SearchPathTest : public FileUtilsTest, public ::testing::WithParamInterface<SearchPathCase> {};

TEST_P(SearchPathTest, AddSearchPath) {
    const SearchPathCase& c = GetParam();
    files->setSearchPaths(c.initial);
    files->addSearchPath(c.added, c.front);
    EXPECT_EQ(files->getSearchPaths(), c.expected);
}

// Paths are compared with their closing slash in place, so "a" counts as a duplicate of "a/". In
// the last row, setting {"x", "", "x/", "y"} leaves {"x/", "y/"}, and adding "z" then appends
// "z/".
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPathTest,
    ::testing::Values(
        SearchPathCase{"AppendsWithSlash", {"a/"}, "b", false, {"a/", "b/"}},
        SearchPathCase{"FrontInsertion", {"a/", "b/"}, "c/", true, {"c/", "a/", "b/"}},
        SearchPathCase{"DuplicateAtBackIgnored", {"a/", "b/"}, "a", false, {"a/", "b/"}},
        SearchPathCase{"DuplicateMovedToFront", {"a/", "b/", "c/"}, "c", true, {"c/", "a/", "b/"}},
        SearchPathCase{"FirstStaysFirst", {"a/", "b/"}, "a/", true, {"a/", "b/"}},
        SearchPathCase{"EmptyIgnored", {"a/"}, "", true, {"a/"}},
        SearchPathCase{"AbsoluteKept", {}, "/opt/game", false, {"/opt/game/"}},
        SearchPathCase{"SetDropsDuplicatesAndEmpties", {"x", "", "x/", "y"}, "z", false, {"x/", "y/", "z/"}}),
    [](const ::testing::TestParamInfo<SearchPathCase>& info) { return std::string(info.param.name); });

TEST_F(FileUtilsTest, LooksUpNamesThroughTheSearchPathsInOrderThenAsGiven) {
    ASSERT_TRUE(files->createDirectory("first/script"));
    ASSERT_TRUE(files->createDirectory("second/script"));
    writeFile("first/script/shared.js", "first");
    writeFile("second/script/shared.js", "second");
    writeFile("second/only.js", "only");
    writeFile("root.js", "root");
    files->addSearchPath("second");
    // Inserted at the front, so "first/" is searched before "second/" although it was added later.
    files->addSearchPath("first", true);

    EXPECT_EQ(files->fullPathForFilename("script/shared.js"), "first/script/shared.js");
    EXPECT_EQ(files->getStringFromFile("only.js"), "only");
    EXPECT_EQ(files->fullPathForFilename("root.js"), "root.js");
    // A name that is not found comes back unchanged, so the result alone does not tell whether the
    // file exists.
    EXPECT_EQ(files->fullPathForFilename("missing.js"), "missing.js");
    // A directory of the name in an earlier search path does not hide the file in a later one.
    ASSERT_TRUE(files->createDirectory("first/only.js"));
    EXPECT_EQ(files->fullPathForFilename("only.js"), "second/only.js");
    // "script" exists only below the search paths, so directories are looked up through them too.
    EXPECT_TRUE(files->isDirectoryExist("script"));
    EXPECT_FALSE(files->isFileExist("script"));

    std::string absolute = temp.path + "/root.js";
    EXPECT_EQ(files->fullPathForFilename(absolute), absolute);
    EXPECT_TRUE(files->isFileExist(absolute));
    EXPECT_FALSE(files->isFileExist(temp.path + "/nothing"));
}

TEST_F(FileUtilsTest, DataOfMissingEmptyOrUnreadableFilesIsNull) {
    writeFile("empty.bin", "");
    writeFile("locked.bin", "secret");
    ::chmod("locked.bin", 0);
    ASSERT_TRUE(files->createDirectory("folder"));
    for (const char* name : {"missing.bin", "empty.bin", "folder", ""}) {
        EXPECT_TRUE(files->getDataFromFile(name).isNull()) << name;
    }
    // Root may read a file whatever its mode bits say, so the locked file proves something only
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(files->getDataFromFile("locked.bin").isNull());
    }

    // The explicit length of 4 keeps the zero byte and what follows it; built from the bare
    // literal, the string would end after "a".
    const std::string bytes("a\0b\xff", 4);
    writeFile("bytes.bin", bytes);
    Data data = files->getDataFromFile("bytes.bin");
    ASSERT_EQ(data.getSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()), bytes);
}

// A file is read into a buffer of its reported size; what lies beyond that size is read as well, so a
// file that reports 0 bytes (as /proc does) or grows while it is read still comes whole.
TEST_F(FileUtilsTest, DataIsTheWholeFileWhateverItsReportedSize) {
    std::string large;
    // The byte pattern repeats every 251 bytes, which does not line up with power-of-two block
    // sizes, so a lost, repeated or swapped block would change the contents.
    for (int i = 0; i < 300000; ++i) large += static_cast<char>(i * 7 % 251);
    writeFile("large.bin", large);
    Data data = files->getDataFromFile("large.bin");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()), large);

    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // Checks the premise: if the file reported a real size, the test would no longer cover reading
    // past it.
    ASSERT_EQ(info.st_size, 0);
    const std::string status = files->getStringFromFile("/proc/self/status");
    // rfind with position 0 can match only at the start, so this is a "starts with" check; the
    // next two look further in and at the very end.
    EXPECT_EQ(status.rfind("Name:", 0), 0u) << status.substr(0, 40);
    EXPECT_NE(status.find("VmRSS:"), std::string::npos);
    EXPECT_EQ(status.back(), '\n');
}

// A file that holds fewer bytes than it reports (sysfs reports a page for every attribute) comes as the
// bytes it holds, with nothing of the rest of the buffer behind them.
TEST_F(FileUtilsTest, DataOfAFileShorterThanItsReportedSizeIsWhatItHolds) {
    const std::string path = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) GTEST_SKIP() << path << " is not there";
    std::ifstream in(path, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The premise again: the file must hold fewer bytes than it reports, or the comparison below
    // would show nothing about the unused rest of the buffer.
    ASSERT_LT(expected.size(), static_cast<size_t>(info.st_size));
    EXPECT_EQ(files->getStringFromFile(path), expected);
}

TEST_F(FileUtilsTest, WriteReplacesTheFileWholeAndKeepsItsMode) {
    const std::string path = temp.path + "/save.dat";
    writeFile(path, "old contents that are longer");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(files->writeStringToFile("new", path));
    EXPECT_EQ(files->getStringFromFile(path), "new");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask leaves just the permission bits, without the file type. The mode was narrowed to
    // 0600 beforehand so that a replacement with ordinary default permissions would be noticed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(listFolder(temp.path), (std::vector<std::string>{"save.dat"}));  // no temporary left
}

TEST_F(FileUtilsTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    enginetest::LogCapture log;
    ASSERT_TRUE(files->createDirectory("target"));
    writeFile("target/inner", "x");
    // Renaming a file over a non-empty directory fails after the data was written.
    EXPECT_FALSE(files->writeStringToFile("data", temp.path + "/target"));
    // Here the parent folder is missing, so the failure comes before any data can be written,
    // unlike the rename above.
    EXPECT_FALSE(files->writeStringToFile("data", temp.path + "/no/such/folder/file"));
    EXPECT_FALSE(files->writeStringToFile("data", ""));
    EXPECT_EQ(listFolder(temp.path), (std::vector<std::string>{"target"}));
    EXPECT_EQ(files->getStringFromFile("target/inner"), "x");
    EXPECT_TRUE(log.contains("cannot write"));
}

TEST_F(FileUtilsTest, CreateDirectoryMakesParentsAndFailsOverAFile) {
    EXPECT_TRUE(files->createDirectory(temp.path + "/a/b/c/"));
    EXPECT_TRUE(files->isDirectoryExist(temp.path + "/a/b/c"));
    EXPECT_TRUE(files->createDirectory("a/b"));  // exists already
    writeFile("plain", "");
    // A parent in the path is a plain file, so no folder can be made below it.
    EXPECT_FALSE(files->createDirectory("plain/sub"));
    EXPECT_FALSE(files->createDirectory(""));
    EXPECT_TRUE(files->removeFile("plain"));
    EXPECT_FALSE(files->removeFile("plain"));
}

TEST_F(FileUtilsTest, WritablePathIsMadeOnFirstUseUnderTheDataHome) {
    FileUtils::setProgramName("gamehost-test");
    const std::string expected = temp.path + "/data/gamehost-test/";
    // Setting the program name creates nothing; the folder appears only once getWritablePath is
    // called.
    EXPECT_FALSE(files->isDirectoryExist(expected));
    EXPECT_EQ(files->getWritablePath(), expected);
    EXPECT_TRUE(files->isDirectoryExist(expected));

    // A relative XDG_DATA_HOME is ignored (the XDG rule): the home folder's ~/.local/share is used.
    FileUtils::destroyInstance();
    ::setenv("XDG_DATA_HOME", "relative/place", 1);
    const char* savedHome = std::getenv("HOME");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    std::string home = savedHome != nullptr ? savedHome : "";
    ::setenv("HOME", (temp.path + "/home").c_str(), 1);
    // Fetches the instance anew, since the files member still points to the one destroyed above.
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), temp.path + "/home/.local/share/gamehost-test/");
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(FileUtilsTest, WritablePathDefaultsToTheExecutableNameAndRefusesPathNames) {
    enginetest::LogCapture log;
    // A name with a path separator could lead out of the data home, so it is refused with a log
    // line.
    FileUtils::setProgramName("../escape");
    EXPECT_TRUE(log.contains("ignored"));
    FileUtils::setProgramName("");
    // The last folder is the name of the test binary, so renaming that binary means changing this
    // line.
    EXPECT_EQ(files->getWritablePath(), temp.path + "/data/engine_unit_tests/");  // this test's executable
}

TEST_F(FileUtilsTest, WritablePathIsEmptyWhenTheFolderCannotBeMade) {
    enginetest::LogCapture log;
    // XDG_DATA_HOME points at this name, so a plain file here makes creating the folder below it
    // fail.
    writeFile("data", "a file where the data folder should be");
    FileUtils::setProgramName("gamehost-test");
    EXPECT_EQ(files->getWritablePath(), "");
    EXPECT_TRUE(log.contains("cannot make the writable folder"));
}

}  // namespace
