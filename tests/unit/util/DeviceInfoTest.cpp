// Device queries, and the desktop opener with a stand-in opener first on PATH that records what it gets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Classes/Common/util/DeviceInfo.h"
#include "tests/support/TempDirectory.h"

namespace {

// Compares the device getters with what the running host reports and with constants, then launches
// shellOpen against a small script. OpenerArguments builds that script, changes PATH only around
// the launch, and waits for the script's record file. The two opener tests therefore check a
// single string: "1|" followed by the text shows that nothing split or dropped it.
TEST(DeviceInfo, ReportsTheComputerNameAndFixedValues) {
    char expected[256] = {};
    // The length leaves out the last byte, which stays zero, so a name cut to fit is still
    // terminated.
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    std::string name;
    GetDeviceUserName(name);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(getBatteryLevel(), 0);
    EXPECT_EQ(getUnavailableDeviceNumber(), 0.0);
    EXPECT_EQ(getUnavailableDeviceText(), "");
}

// Runs shellOpen with a stand-in xdg-open first on PATH and returns what it was given: its argument
// count, "|" and its first argument.
std::string OpenerArguments(const testfs::TempDirectory& temp, const std::string& text) {
    const std::string record = temp / "argument";
    // The option test calls this repeatedly with one directory; a record left from the previous
    // case would end the wait at once with the old answer.
    std::filesystem::remove(record);
    // The script writes to a ".tmp" name and renames it, so the polling below can't read a
    // half-written record.
    testfs::writeFile(temp / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record +
                                             ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    std::filesystem::permissions(temp / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (temp.path() + ":" + oldPath).c_str(), 1);
    const bool started = shellOpen(text);
    setenv("PATH", oldPath.c_str(), 1);
    if (!started) {
        return "not started";
    }
    // The opener may still be running when shellOpen returns, so this polls for at most 500 × 10
    // ms, about 5 seconds.
    for (int i = 0; i < 500 && !testfs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testfs::readFile(record);
}

TEST(DeviceInfo, ShellOpenPassesTheTextAsOneArgumentWithoutAShell) {
    testfs::TempDirectory temp;
    // A shell would split this at the space, run touch after the semicolon and expand $(id).
    const std::string text = "https://example.invalid/a b; touch " + (temp / "injected") + " $(id)";
    EXPECT_EQ(OpenerArguments(temp, text), "1|" + text);
    EXPECT_FALSE(testfs::exists(temp / "injected"));
}

TEST(DeviceInfo, ShellOpenNeverHandsTheOpenerAnOption) {
    testfs::TempDirectory temp;
    // Text that begins with '-' gets "./" in front; a '-' further in, as in "a-b/-c", changes
    // nothing.
    const struct {
        const char* text;
        const char* argument;
    } cases[] = {
        {"--help", "./--help"},
        {"--manual", "./--manual"},
        {"-x file", "./-x file"},
        {"-", "./-"},
        {"a-b/-c", "a-b/-c"},
        {"./-already-relative", "./-already-relative"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenerArguments(temp, c.text), std::string("1|") + c.argument) << c.text;
    }
}

}  // namespace
