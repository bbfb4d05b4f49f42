// Whole-archive extraction under a temporary root, on archives made by Python's zipfile (patched where it
// will not lie). Accepted archives give exactly their files; a refused or failing archive leaves the root
// (and the folder beside it) as it was, with no staging folder left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Classes/Common/zip/ZipHelper.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ZipMaker.h"

namespace fs = std::filesystem;

namespace {

// Every path under dir (links not followed) with its kind and, for files, contents.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Each entry gets a prefix for its kind, so a file that holds the text "dir" is stored as
    // "file:dir" and can't pass for a folder. Two snapshots are equal only if paths, kinds, link
    // targets and file contents all agree.
    std::map<std::string, std::string> seen;
    // The iterator's default options don't descend into linked folders, so a link to the outside
    // folder adds no entries for what lies behind it.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), dir).string();
        // The link check has to come first: is_directory() follows links, so a link to a folder
        // would otherwise be stored as "dir" and its target lost.
        if (it->is_symlink()) {
            seen[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            seen[relative] = "dir";
        } else {
            seen[relative] = "file:" + testfs::readFile(it->path().string());
        }
    }
    return seen;
}

// Every test gets its own temporary folder with two neighbours in it: root, where archives are
// extracted, and outside, which no archive may touch. The log lines are kept so that tests can
// check both their number and their text.
class ZipExtractionTest : public ::testing::Test {
  protected:
    // The variable and the program name are set before the writable path is asked for, because the
    // path is built from both. If the last assertion fails, the test body doesn't run, so nothing
    // is extracted into some other folder.
    void SetUp() override {
        root = work / "root";
        outside = work / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
        testfs::writeFile(outside + "/secret", "keep");
        // The sink holds a pointer to this fixture, so TearDown has to take it out before the log
        // member is destroyed.
        cocos2d::setLogSink([this](const std::string& line) { log.push_back(line); });
        // The writable path is <work>/root/.
        ASSERT_EQ(setenv("XDG_DATA_HOME", work.path().c_str(), 1), 0);
        cocos2d::FileUtils::setProgramName("root");
        ASSERT_EQ(cocos2d::FileUtils::getInstance()->getWritablePath(), root + "/");
    }
    // Sink, limits, program name and the FileUtils instance are shared by the whole process.
    // Putting them back keeps a test with small limits from changing the result of the next one.
    void TearDown() override {
        cocos2d::setLogSink(nullptr);
        ZipHelper::setLimits(ZipLimits());
        cocos2d::FileUtils::setProgramName("");
        cocos2d::FileUtils::destroyInstance();
    }

    // Makes the archive and extracts it with ZipHelper::decompress under the given limits.
    bool extract(const std::string& spec, const ZipLimits& limits = ZipLimits()) {
        const std::string archivePath = work / "test.zip";
        // An EXPECT is used because the ASSERT macros return without a value and can't stand in a
        // function that returns bool.
        EXPECT_TRUE(testzip::makeZip(archivePath, spec)) << spec;
        // Limits are set on each call, the default ones included, so a second extraction in the
        // same test doesn't inherit those of the first.
        ZipHelper::setLimits(limits);
        return ZipHelper::decompress(archivePath);
    }

    testfs::TempDirectory work;
    std::string root, outside;
    std::vector<std::string> log;
};

struct Accepted {
    // The title becomes part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its list.
    const char* title;
    const char* spec;
    std::map<std::string, std::string> expected;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ZipAcceptTest : public ZipExtractionTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(ZipAcceptTest, WritesExactlyTheEntries) {
    ASSERT_TRUE(extract(GetParam().spec)) << (log.empty() ? "" : log.back());
    // The whole tree is compared, so a leftover staging folder or an unexpected extra file fails
    // the test just as a missing entry does.
    EXPECT_EQ(snapshot(root), GetParam().expected);
    EXPECT_TRUE(log.empty());
}

// Folders that no entry names are still expected: "c/d/e.txt" alone gives "c" and "c/d". In
// name_hex, d6d0 and cec4 are the two characters of "中文" and 2f is the slash. The specs are raw
// strings, so the doubled backslash in "x\\y.txt" reaches the JSON as an escape for a single one.
INSTANTIATE_TEST_SUITE_P(
    Archives, ZipAcceptTest,
    ::testing::Values(
        Accepted{"Empty", R"({"entries": []})", {}},
        Accepted{"NestedFolders",
                 R"({"entries": [{"name": "a/"}, {"name": "a/b/"}, {"name": "a/b/c.txt", "data": "deep"},
                                 {"name": "a/top.txt", "data": "top", "method": "stored"}]})",
                 {{"a", "dir"}, {"a/b", "dir"}, {"a/b/c.txt", "file:deep"}, {"a/top.txt", "file:top"}}},
        Accepted{"FileWithoutItsFolderEntry",
                 R"({"entries": [{"name": "c/d/e.txt", "data": "x"}]})",
                 {{"c", "dir"}, {"c/d", "dir"}, {"c/d/e.txt", "file:x"}}},
        Accepted{
            "EmptyFile", R"({"entries": [{"name": "empty.txt", "data": ""}]})", {{"empty.txt", "file:"}}},
        Accepted{"Utf8Names",
                 R"({"entries": [{"name": "目录/文件.txt", "data": "u"}]})",
                 {{"目录", "dir"}, {"目录/文件.txt", "file:u"}}},
        Accepted{"CodePage936Names",
                 R"({"entries": [{"name_hex": "d6d0cec42f612e747874", "data": "g"}]})",
                 {{"中文", "dir"}, {"中文/a.txt", "file:g"}}},
        Accepted{"BackslashAndLeadingSeparators",
                 R"({"entries": [{"name": "x\\y.txt", "data": "b"}, {"name": "/lead.txt", "data": "l"}]})",
                 {{"x", "dir"}, {"x/y.txt", "file:b"}, {"lead.txt", "file:l"}}},
        Accepted{"LastDuplicateWins",
                 R"({"entries": [{"name": "d.txt", "data": "first"}, {"name": "d.txt", "data": "second"}]})",
                 {{"d.txt", "file:second"}}},
        Accepted{"LinkEntryIsAPlainFile",
                 R"({"entries": [{"name": "l", "symlink": true, "data": "/etc"}]})",
                 {{"l", "file:/etc"}}}),
    [](const auto& info) { return std::string(info.param.title); });

struct Refused {
    const char* title;
    const char* spec;
    ZipLimits limits;
};

// Both limits are passed by a narrow, known margin of entries or bytes: good.txt plus three more
// entries makes 4 against 3, and 3 + 20000 bytes stand against 10000. Limits not set here keep
// their defaults.
ZipLimits smallLimits() {
    ZipLimits limits;
    limits.maxEntries = 3;
    limits.maxTotalBytes = 10000;
    return limits;
}

// Folder paths summed: "aaaaaaaaa" (9) and "aaaaaaaaa/bbbbbbbbb" (19) are 28 bytes.
ZipLimits smallFolderLimits() {
    // With 40 bytes, the two folders above fit. A third level, "aaaaaaaaa/bbbbbbbbb/ccccccccc"
    // (29), brings the sum to 57 and is refused.
    ZipLimits limits;
    limits.maxFolderPathBytes = 40;
    return limits;
}

class ZipRefuseTest : public ZipExtractionTest, public ::testing::WithParamInterface<Refused> {};

// Each archive starts with a good entry: it must not appear either.
TEST_P(ZipRefuseTest, LeavesEverythingAsItWas) {
    // The old file has the name of the archive's good entry but other contents. If that entry were
    // put in place before the bad one is found, the snapshot would show "file:new" instead of
    // "file:old".
    testfs::writeFile(root + "/good.txt", "old");
    const auto before = snapshot(root);
    EXPECT_FALSE(extract(GetParam().spec, GetParam().limits));
    EXPECT_EQ(snapshot(root), before);
    // The extra parentheses around the map are needed, since the macro would otherwise split its
    // argument at the comma between the template arguments.
    EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"secret", "file:keep"}}));
    // This has to be an ASSERT, because the next line reads log[0]. It also holds the extraction
    // to a single line per refused archive.
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix. The reason
    // after the entry's name differs from case to case and isn't compared.
    EXPECT_EQ(log[0].rfind("ZipHelper: " + (work / "test.zip") + ": entry \"", 0), 0u) << log[0];
}

// A macro is used because only literals join with their neighbours at compile time. The trailing
// comma lets the next entry follow directly. Counting from 0, good.txt is entry 0 and the entry
// after it is 1, the key used in the patch objects.
#define GOOD R"({"name": "good.txt", "data": "new"}, )"

// The size cases lie in both directions: "hello" has 5 bytes and is declared once as 9 and once as
// 2. The bytes 61 00 62 are "a", a null byte and "b". A link entry is extracted as a plain file,
// so "l/x" needs a folder where the file "l" stands.
INSTANTIATE_TEST_SUITE_P(
    Archives, ZipRefuseTest,
    ::testing::Values(
        Refused{"DotDot", R"({"entries": [)" GOOD R"({"name": "../outside/x", "data": "x"}]})", ZipLimits()},
        Refused{"DeepDotDot", R"({"entries": [)" GOOD R"({"name": "a/../../x", "data": "x"}]})", ZipLimits()},
        Refused{"DriveLetter", R"({"entries": [)" GOOD R"({"name": "C:x", "data": "x"}]})", ZipLimits()},
        Refused{"Nul", R"({"entries": [)" GOOD R"({"name_hex": "610062", "data": "x"}]})", ZipLimits()},
        Refused{"EntryThroughALinkEntry",
                R"({"entries": [)" GOOD R"({"name": "l", "symlink": true, "data": "../outside"},
                                          {"name": "l/x", "data": "x"}]})",
                ZipLimits()},
        Refused{"SizeDeclaredLarger",
                R"({"entries": [)" GOOD
                R"({"name": "s", "data": "hello"}], "patch": {"1": {"declared_size": 9}}})",
                ZipLimits()},
        Refused{"SizeDeclaredSmaller",
                R"({"entries": [)" GOOD R"({"name": "s", "data": "hello", "method": "stored"}],
                   "patch": {"1": {"declared_size": 2}}})",
                ZipLimits()},
        Refused{"Bomb",
                R"({"entries": [)" GOOD
                R"({"name": "b", "data": "zzzz"}], "patch": {"1": {"declared_size": 100000000}}})",
                ZipLimits()},
        Refused{"TooManyBytes", R"({"entries": [)" GOOD R"({"name": "big", "size": 20000}]})", smallLimits()},
        Refused{"FoldersTooDeep",
                R"({"entries": [)" GOOD R"({"name": "aaaaaaaaa/bbbbbbbbb/ccccccccc/x", "data": "x"}]})",
                smallFolderLimits()},
        Refused{"TooManyEntries", R"({"entries": [)" GOOD R"({"name": "1"}, {"name": "2"}, {"name": "3"}]})",
                smallLimits()},
        Refused{"BadCrc",
                R"({"entries": [)" GOOD R"({"name": "c", "size": 5000}], "patch": {"1": {"crc": 1}}})",
                ZipLimits()},
        Refused{"BadData",
                R"({"entries": [)" GOOD
                R"({"name": "c", "size": 5000}], "patch": {"1": {"corrupt_data": true}}})",
                ZipLimits()},
        Refused{"Encrypted", R"({"entries": [)" GOOD R"({"name": "e", "data": "x", "encrypted": true}]})",
                ZipLimits()},
        Refused{"FileWhereAFolderGoes",
                R"({"entries": [)" GOOD R"({"name": "f", "data": "x"}, {"name": "f/g", "data": "y"}]})",
                ZipLimits()},
        Refused{"FolderEntryWhereAFileGoes",
                R"({"entries": [)" GOOD R"({"name": "f/"}, {"name": "f", "data": "y"}]})", ZipLimits()}),
    [](const auto& info) { return std::string(info.param.title); });

// Here the obstacle is already on disk, not in the archive. In each case good.txt comes first and
// is absent from root, so a partial extraction would show up as a new path.
TEST_F(ZipExtractionTest, RefusesWhatStandsInTheWayOnDisk) {
    struct Case {
        const char* title;
        // The obstacle is made by a callback because root is emptied before each case; anything
        // created while the table is built would be gone by then.
        std::function<void()> prepare;
        const char* spec;
    };
    const Case cases[] = {
        {"folder where a file goes", [&] { fs::create_directories(root + "/f"); },
         R"({"entries": [{"name": "good.txt", "data": "n"}, {"name": "f", "data": "x"}]})"},
        {"file where a folder goes", [&] { testfs::writeFile(root + "/g", "file"); },
         R"({"entries": [{"name": "good.txt", "data": "n"}, {"name": "g/h", "data": "x"}]})"},
        {"link to a folder outside where a folder goes",
         [&] { fs::create_directory_symlink(outside, root + "/s"); },
         R"({"entries": [{"name": "good.txt", "data": "n"}, {"name": "s/evil", "data": "x"}]})"},
    };
    for (const Case& c : cases) {
        // Starting from an empty root keeps the obstacle of one case from causing the refusal in
        // the next.
        fs::remove_all(root);
        fs::create_directories(root);
        c.prepare();
        // The snapshot is taken after prepare(), so the obstacle itself must also survive the
        // refused extraction.
        const auto before = snapshot(root);
        EXPECT_FALSE(extract(c.spec)) << c.title;
        EXPECT_EQ(snapshot(root), before) << c.title;
        EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"secret", "file:keep"}}))
            << c.title;
    }
}

// The two folders come to 9 + 19 = 28 bytes, under the limit of 40. Counted anew for each entry,
// the first three entries alone would come to 9 + 28 + 28 = 65 and be refused.
TEST_F(ZipExtractionTest, CountsEachFolderOnceAgainstTheFolderLimit) {
    ZipLimits limits = smallFolderLimits();
    ASSERT_TRUE(extract(R"({"entries": [{"name": "aaaaaaaaa/"},
                                        {"name": "aaaaaaaaa/bbbbbbbbb/1", "data": "1"},
                                        {"name": "aaaaaaaaa/bbbbbbbbb/2", "data": "2"},
                                        {"name": "aaaaaaaaa/bbbbbbbbb/"},
                                        {"name": "aaaaaaaaa/3", "data": "3"}]})",
                        limits))
        << (log.empty() ? "" : log.back());
    EXPECT_EQ(testfs::readFile(root + "/aaaaaaaaa/bbbbbbbbb/2"), "2");
    // One byte less than the 28 needed. The folders are on disk from the first extraction by now,
    // yet they still count, so the limit depends on the names in the archive and not on what has
    // to be created.
    limits.maxFolderPathBytes = 27;
    EXPECT_FALSE(extract(R"({"entries": [{"name": "aaaaaaaaa/bbbbbbbbb/1", "data": "1"}]})", limits));
    EXPECT_EQ(log.back(), "ZipHelper: " + (work / "test.zip") +
                              ": entry \"aaaaaaaaa/bbbbbbbbb/1\": the folders of the names pass the limit");
}

// A link in the middle of a path refuses the archive, but one at the final name is replaced by the
// new file. The link's target must keep its contents.
TEST_F(ZipExtractionTest, ReplacesALinkAtAFinalNameInsteadOfWritingThroughIt) {
    fs::create_symlink(outside + "/secret", root + "/t");
    testfs::writeFile(root + "/old.txt", "old");
    ASSERT_TRUE(
        extract(R"({"entries": [{"name": "t", "data": "mine"}, {"name": "old.txt", "data": "new"}]})"));
    EXPECT_EQ(snapshot(root),
              (std::map<std::string, std::string>{{"t", "file:mine"}, {"old.txt", "file:new"}}));
    EXPECT_EQ(testfs::readFile(outside + "/secret"), "keep");
}

TEST_F(ZipExtractionTest, StreamsEntriesLargerThanTheCopyBuffer) {
    ASSERT_TRUE(extract(R"({"entries": [{"name": "big.bin", "size": 700000, "method": "stored"},
                                        {"name": "big2.bin", "size": 700001}]})"));
    for (const char* name : {"big.bin", "big2.bin"}) {
        const std::string bytes = testfs::readFile(root + "/" + name);
        // The character at index 3 is '.' in "big.bin" and '2' in "big2.bin", which selects the
        // expected size.
        ASSERT_EQ(bytes.size(), name[3] == '2' ? 700001u : 700000u);
        // Stepping by 4099 samples 171 positions per file instead of comparing every byte.
        for (size_t i = 0; i < bytes.size(); i += 4099) {
            // This has to match the pattern with which the archive maker fills "size" entries; at
            // i = 4099 it gives (28693 + 16) % 256 = 37. The i / 251 term breaks the repeat every
            // 256 bytes, so a block written 65536 bytes out of place would be noticed. The cast is
            // needed because char may be signed.
            ASSERT_EQ(static_cast<unsigned char>(bytes[i]), (i * 7 + i / 251) % 256) << i;
        }
    }
}

TEST_F(ZipExtractionTest, CutArchivesAndNonArchivesDoNotOpenOrFail) {
    const std::string good =
        R"({"entries": [{"name": "a.txt", "size": 3000}, {"name": "b.txt", "size": 3000}]})";
    for (const char* cut : {"0", "0.1", "0.3", "0.5", "0.7", "0.9", "0.99"}) {
        std::string spec = good;
        // The insertion goes just before the closing brace, so the spec ends in , "cut_fraction":
        // 0.5} and stays valid JSON.
        spec.insert(spec.size() - 1, std::string(", \"cut_fraction\": ") + cut);
        EXPECT_FALSE(extract(spec)) << cut;
        EXPECT_TRUE(snapshot(root).empty()) << cut;
    }
    EXPECT_FALSE(extract(R"({"raw": "this is no archive"})"));
    EXPECT_TRUE(snapshot(root).empty());
    // The log still holds what the cut archives left in it, so only the newest line is looked at.
    EXPECT_NE(log.back().find("not a readable zip archive"), std::string::npos);
    // A name without a separator is not even opened.
    const size_t lines = log.size();
    EXPECT_FALSE(ZipHelper::decompress("test.zip"));
    EXPECT_EQ(log.size(), lines);
}

TEST_F(ZipExtractionTest, OneLogLineNamesTheArchiveTheEntryAndTheReason) {
    EXPECT_FALSE(extract(R"({"entries": [{"name": "ok"}, {"name": "../x", "data": "x"}]})"));
    ASSERT_EQ(log.size(), 1u);
    // The full text is compared here, unlike in the refusal cases. The entry is quoted by its
    // stored name, "../x", and the good entry before it isn't mentioned.
    EXPECT_EQ(log[0], "ZipHelper: " + (work / "test.zip") + ": entry \"../x\": \"..\" in name");
}

}  // namespace
