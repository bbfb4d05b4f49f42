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

TEST(DeviceInfo, ReportsTheComputerNameAndFixedValues) {
    char expected[256] = {};
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    std::string name;
    GetDeviceUserName(name);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(getBatteryLevel(), 0);
    EXPECT_EQ(getUnavailableDeviceNumber(), 0.0);
    EXPECT_EQ(getUnavailableDeviceText(), "");
}

TEST(DeviceInfo, ShellOpenPassesTheTextAsOneArgumentWithoutAShell) {
    testfs::TempDirectory temp;
    const std::string record = temp / "argument";
    testfs::writeFile(temp / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record +
                                             ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    std::filesystem::permissions(temp / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (temp.path() + ":" + oldPath).c_str(), 1);
    const std::string text = "https://example.invalid/a b; touch " + (temp / "injected") + " $(id)";
    const bool started = shellOpen(text);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    for (int i = 0; i < 500 && !testfs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(testfs::readFile(record), "1|" + text);
    EXPECT_FALSE(testfs::exists(temp / "injected"));
}

}  // namespace
