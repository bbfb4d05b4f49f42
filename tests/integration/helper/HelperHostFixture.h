// One real host for the whole test program: the application delegate launched on a headless view in a
// temporary game folder (the current folder) with a temporary XDG_DATA_HOME, so the writable path is the
// test's own. eval() runs code on the host's global and gives its value as text, or "error: " and the
// message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HelperHostTest : public ::testing::Test {
  protected:
    void SetUp() override;

    static std::string eval(const std::string& code);
    static void frames(int count);
    // Engine log lines since the test started.
    static const std::vector<std::string>& logLines();
    // The game folder (current folder) and the writable path (ends in '/').
    static const std::string& folder();
    static const std::string& writable();
};
