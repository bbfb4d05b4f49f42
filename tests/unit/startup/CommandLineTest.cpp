// The command-line store's splitting and parsing rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Classes/Common/argv/c_SystemArgv.h"

namespace {

using Pairs = std::map<std::string, std::string>;

// Feeds command lines to c_SystemArgv and compares the resulting key and value pairs. This helper
// uses a local store for each text, so cases cannot affect one another, while a later test stores
// several arguments in one object to show how they build up. The last test covers splitString on
// its own, where empty pieces are kept.
Pairs parseCommandLine(const std::string& commandLine) {
    c_SystemArgv store;
    const char* texts[] = {commandLine.c_str()};
    store.setArgv(1, texts);
    return store.parseArgs();
}

// One command line and the pairs it should give. An empty map means that nothing was taken from
// it.
struct ParseCase {
    const char* commandLine;
    Pairs expected;
};

class ParseArgsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgsTest, GivesThePairs) {
    EXPECT_EQ(parseCommandLine(GetParam().commandLine), GetParam().expected) << GetParam().commandLine;
}

// The text is cut at commas and each piece at "=". "a=1=2,b=" gives a the value 1, dropping the
// second "=2", and b an empty value. Pieces without "=" are skipped, an empty key is allowed,
// spaces stay part of the key, and a repeated key keeps its last value.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseArgsTest,
    ::testing::Values(
        ParseCase{"winWidth=800,winHeight=600", {{"winHeight", "600"}, {"winWidth", "800"}}},
        ParseCase{"winWidth=800", {}},  // no comma: ignored as a whole
        ParseCase{"winWidth=800,", {{"winWidth", "800"}}},
        ParseCase{"a=1,a=2", {{"a", "2"}}},
        ParseCase{"a=1=2,b=", {{"a", "1"}, {"b", ""}}},
        ParseCase{"a=1,,b=2", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"a=1,flag,b=2", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"=5,x=1", {{"", "5"}, {"x", "1"}}},
        ParseCase{"a=1, b=2", {{"a", "1"}, {" b", "2"}}},
        ParseCase{"", {}},
        ParseCase{",", {}},
        ParseCase{"K=v,k=w", {{"K", "v"}, {"k", "w"}}}));

TEST(CommandLineStoreTest, ParsesEveryStoredArgumentInOrderAndKeepsThem) {
    c_SystemArgv store;
    const char* first[] = {"a=1,b=2"};
    const char* second[] = {"b=3,c=4", "ignored=1"};
    store.setArgv(1, first);
    store.setArgv(1, second);  // only the first text of the count is taken
    // argc is the count passed to setArgv, not the number of stored texts, which is two by now.
    EXPECT_EQ(store.argc(), 1);
    EXPECT_EQ(store.args(), (std::vector<std::string>{"a=1,b=2", "b=3,c=4"}));
    // Arguments are read in the order they were stored, so b=3 from the second replaces b=2 from
    // the first.
    EXPECT_EQ(store.parseArgs(), (Pairs{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(store.parseArgs(), store.parseArgs());  // reading does not change the store

    c_SystemArgv copy;
    // Assigns to an existing object, so this goes through the assignment operator and not the copy
    // constructor.
    copy = store;
    EXPECT_EQ(copy.parseArgs(), store.parseArgs());
}

TEST(SplitStringTest, KeepsEmptyPieces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitString("a,b,", ","), (V{"a", "b", ""}));
    EXPECT_EQ(splitString("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(splitString("abc", ","), (V{"abc"}));
    // An empty text yields one empty piece, not an empty list.
    EXPECT_EQ(splitString("", ","), (V{""}));
    EXPECT_EQ(splitString("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(splitString("a,b", ""), (V{"a,b"}));  // an empty delimiter ends at once
}

}  // namespace
