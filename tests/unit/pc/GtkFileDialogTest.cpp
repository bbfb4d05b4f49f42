// The GTK dialog's pattern translation (Windows filter patterns to case-blind GTK globs), and that without
// a display, or without a GTK that loads, the dialog shows nothing and gives "" instead of failing or
// blocking.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/os/GtkFileDialog.h"
#include "tests/support/TempDirectory.h"

namespace {

TEST(GtkFileDialogTest, PatternsMatchAsOnWindows) {
    const std::pair<const char*, const char*> cases[] = {{"*.*", "*"},
                                                         {"*.TXT", "*.[tT][xX][tT]"},
                                                         {"*.txt", "*.[tT][xX][tT]"},
                                                         {"save?.d2", "[sS][aA][vV][eE]?.[dD]2"}};
    for (const auto& [pattern, glob] : cases) {
        EXPECT_EQ(hostos::gtkPatternFor(pattern), glob) << pattern;
    }
}

TEST(GtkFileDialogTest, WithoutADisplayNothingIsChosen) {
    hostos::GtkFileDialog dialog;
    EXPECT_EQ(dialog.chooseExistingFile({{"ALL", "*.*"}}), "");
}

// GTK is looked up once per process, so a second run of this program tries it: a file that is no library
// comes first on that run's library path under GTK's name.
TEST(GtkFileDialogTest, WithoutALoadableGtkTheReasonIsWrittenAndNothingIsChosen) {
    if (std::getenv("GTK_DIALOG_TEST_BROKEN_GTK") != nullptr) {
        hostos::GtkFileDialog dialog;
        EXPECT_EQ(dialog.chooseExistingFile({{"ALL", "*.*"}}), "");
        return;
    }
    testfs::TempDirectory temp;
    testfs::writeFile(temp / "libgtk-3.so.0", "not a library\n");
    const std::string command = "GTK_DIALOG_TEST_BROKEN_GTK=1 LD_LIBRARY_PATH='" + temp.path() + "' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=GtkFileDialogTest.WithoutALoadableGtk* 2>&1";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, run)) > 0;) {
        output.append(chunk, got);
    }
    const int status = ::pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("GTK cannot be loaded, so no dialog is shown: "), std::string::npos) << output;
    EXPECT_NE(output.find("libgtk-3.so.0"), std::string::npos) << output;
}

}  // namespace
