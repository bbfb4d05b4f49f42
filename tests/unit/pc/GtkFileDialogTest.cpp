// The GTK dialog's pattern translation (Windows filter patterns to case-blind GTK globs), and that without
// a display the dialog shows nothing and gives "" instead of failing or blocking.
#include <gtest/gtest.h>

#include "platform/os/GtkFileDialog.h"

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

}  // namespace
