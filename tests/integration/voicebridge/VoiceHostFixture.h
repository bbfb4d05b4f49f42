// The real application delegate on a headless view with a fixture script set whose main.js keeps every
// voice event text in `texts`, and the simulated voice service on its test clock. One launch per
// process: the delegate's pump node lives for the rest of it.
//
// Script helpers of main.js: `node` (from vavi.IMDispatchMsgNode.getInstance()), `listen()` sets the
// listener that collects texts, `take()` returns and empties the texts (joined by "\n"), and
// `same(text, pattern, items)` checks a text byte for byte against its pattern (%d numbers, %s strings
// escaped as JSON does) and that JSON.parse reads it, giving "ok" or what differs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class WinAppDelegate;

class VoiceHostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the delegate; false when the launch failed.
    bool launch();
    void frames(int count);
    // Moves the service's test clock on (in steps of at most `step`), delivering what became due.
    void advance(unsigned milliseconds, unsigned step = 20);
    // The script's result as text, or "throws: " and the error.
    std::string eval(const std::string& code);
    std::vector<std::string> linesWith(const std::string& part) const;

    std::filesystem::path folder_;
    std::filesystem::path previous_;
    WinAppDelegate* app_ = nullptr;
    std::vector<std::string> lines_;
};
