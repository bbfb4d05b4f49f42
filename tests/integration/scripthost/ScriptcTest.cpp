// The compiler tool's failures: nothing is written, and the exit status says why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs scriptc through the shell, with no script host involved, and checks its exit status and
// what it leaves on disk. Each test works in its own temporary folder, where scriptc() starts the
// tool with its error output discarded. The expected statuses are 0 for success, 1 for input that
// is missing or refused, and 2 for a wrong command line.
class ScriptcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/scriptc-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }
    bool exists(const std::string& name) { return std::ifstream(folder + "/" + name).good(); }
    // scriptc's exit status for the arguments (names relative to the folder, run from inside it).
    int scriptc(const std::string& arguments) {
        const int status = std::system(
            ("cd '" + folder + "' && '" + SCRIPTC_PATH + "' " + arguments + " 2>/dev/null").c_str());
        // system() returns a wait status, not the exit code. A run ended by a signal gives -1,
        // which matches none of the expected statuses.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder;
};

TEST_F(ScriptcTest, SyntaxErrorWritesNothingAndKeepsAnEarlierOutput) {
    write("bad.js", "var = ;");
    EXPECT_EQ(scriptc("compile bad.js bad.jsc"), 1);
    EXPECT_FALSE(exists("bad.jsc"));
    // The first run shows that a failure creates no file; this one shows that it doesn't truncate
    // an existing file either.
    write("bad.jsc", "earlier");
    EXPECT_EQ(scriptc("compile bad.js bad.jsc"), 1);
    std::string kept;
    std::getline(std::ifstream(folder + "/bad.jsc"), kept);
    EXPECT_EQ(kept, "earlier");
}

TEST_F(ScriptcTest, PackRefusesWhatIsNoCompiledScriptUnlessRaw) {
    write("plain.js", "1");
    EXPECT_EQ(scriptc("pack plain.js plain.qmx"), 1);
    EXPECT_FALSE(exists("plain.qmx"));
    EXPECT_EQ(scriptc("pack --raw plain.js plain.qmx"), 0);
    EXPECT_TRUE(exists("plain.qmx"));
}

TEST_F(ScriptcTest, UsageErrorsAndMissingInputs) {
    EXPECT_EQ(scriptc(""), 2);
    EXPECT_EQ(scriptc("compile only-one.js"), 2);
    EXPECT_EQ(scriptc("frobnicate a b"), 2);
    // A well-formed command with an absent input counts as a failed run, not as wrong usage.
    EXPECT_EQ(scriptc("compile missing.js out.jsc"), 1);
    EXPECT_EQ(scriptc("pack missing.jsc out.qmx"), 1);
}

}  // namespace
