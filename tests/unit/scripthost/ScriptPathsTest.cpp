// stripExtension and the names derived from it.
#include <gtest/gtest.h>

#include "manual/ScriptPaths.h"

namespace {

// Checks how a script path is turned into the names built from it. A table of paths and expected
// stems drives stripExtension; separate tests cover the compiled and scrambled names and the test
// for a key belonging to a module. These are pure string rules, with no files or shared state
// involved.
struct StemCase {
    const char* path;
    const char* stem;
};

class StripExtensionTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(StripExtensionTest, CutsOnlyInTheLastComponent) {
    EXPECT_EQ(stripExtension(GetParam().path), GetParam().stem);
}

// A dot counts as the start of an extension when it lies after the last slash and is not the first
// character of that component. "src/a.b.js" therefore loses just ".js", ".profile" and ".." stay
// whole, and "a/b." loses its bare dot.
INSTANTIATE_TEST_SUITE_P(Paths, StripExtensionTest,
                         ::testing::Values(StemCase{"main.js", "main"}, StemCase{"src/a.b.js", "src/a.b"},
                                           StemCase{"main", "main"}, StemCase{"res.old/main", "res.old/main"},
                                           StemCase{"res.old/main.js", "res.old/main"},
                                           StemCase{"../x", "../x"}, StemCase{"./x.js", "./x"},
                                           StemCase{".profile", ".profile"},
                                           StemCase{"dir/.profile", "dir/.profile"}, StemCase{"..", ".."},
                                           StemCase{"dir/..", "dir/.."}, StemCase{"a/b.", "a/b"},
                                           StemCase{"", ""}));

TEST(ScriptNamesTest, CompiledFormsOfAPathWithoutExtensionUnderADottedDirectory) {
    // Cutting at the last dot of the whole path would give "res.jsc" here, a name outside the
    // directory.
    EXPECT_EQ(compiledScriptName("res.old/main"), "res.old/main.jsc");
    EXPECT_EQ(scrambledScriptName("res.old/main"), "res.old/main.qmx");
    EXPECT_EQ(compiledScriptName("script/jsb_boot.js"), "script/jsb_boot.jsc");
}

TEST(ScriptNamesTest, ModulePrefixNeedsTheSeparator) {
    EXPECT_TRUE(isKeyInModule("src/a.jsc", "src"));
    EXPECT_TRUE(isKeyInModule("src/b/c.jsc", "src"));
    EXPECT_FALSE(isKeyInModule("lib/src/d.jsc", "src"));
    EXPECT_FALSE(isKeyInModule("srcx/a.jsc", "src"));
    // The bare module name is not a key inside the module: the slash has to be there.
    EXPECT_FALSE(isKeyInModule("src", "src"));
}

}  // namespace
