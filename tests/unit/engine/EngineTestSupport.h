// Helpers shared by the engine layer's tests: capturing log lines, a temporary folder, and a reset of
// the engine's singletons so that every test starts from a fresh director.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/cocos2d.h"

namespace enginetest {

// Collects every log line while it lives.
class LogCapture {
  public:
    LogCapture() {
        cocos2d::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { cocos2d::setLogSink(nullptr); }
    bool contains(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/engine-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!path.empty()) {
            std::string command = "rm -rf '" + path + "'";
            (void)std::system(command.c_str());
        }
    }
    std::string path;
};

// Drops the engine's singletons and pending releases after each test.
class EngineTest : public ::testing::Test {
  protected:
    void TearDown() override {
        cocos2d::Director::destroyInstance();
        cocos2d::ScriptEngineManager::destroyInstance();
        cocos2d::AutoreleasePool::getCurrent()->clear();
    }
};

}  // namespace enginetest
