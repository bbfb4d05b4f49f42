// A fresh script host per test, in a temporary game folder that is the only search path; helpers to write
// scripts, make compiled fixtures with scriptc, evaluate code on the host's global and run frames.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual/ScriptingCore.h"

class ScriptHostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the host with the test natives' hook after registerScriptGlobals.
    void startHost();

    std::string path(const std::string& name) const { return _folder + "/" + name; }
    void writeFile(const std::string& name, const std::string& bytes) const;
    // scriptc compile: source -> name (a ".jsc"); the compiled script is recorded under scriptName.
    void compileFixture(const std::string& scriptName, const std::string& source,
                        const std::string& name) const;
    // scriptc pack [--raw]: the file jscName -> qmxName.
    void packFixture(const std::string& jscName, const std::string& qmxName, bool raw = false) const;
    std::vector<unsigned char> readFile(const std::string& name) const;

    // Result of code as text, or "error: " and the exception's text.
    std::string eval(const std::string& code);
    void runFrames(int count = 1);

    ScriptingCore* host = nullptr;
    bool hostInManager = false;

  private:
    std::string _folder;
};

// Natives of the test hook, and what they saw (native state survives a restart).
namespace testnatives {
// record(text): appended here.
std::vector<std::string>& records();
// makeLinked(): a script object linked to a native object of the test.
extern int linkedNative;
void registerTestNatives(JSContext* cx, JS::HandleObject global);
}  // namespace testnatives
