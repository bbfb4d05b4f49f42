// Test support for code that runs on the script engine: a fixture with a fresh context and global per
// test (the process-wide JS_Init lives in JsTestMain.cpp), an eval helper, a forced collection, and the
// engine log lines seen during the test. TearDown follows the host's teardown order and fails the test
// when an exception was left pending.
#pragma once

#include <gtest/gtest.h>
#include <jsapi.h>

#include <optional>
#include <string>
#include <vector>

class JsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs code as a script. The result is the value as text (strings as they are, other values through
    // the script engine's string conversion), or "throws: " and the exception's message.
    std::string eval(const std::string& code);
    // Full, non-incremental collection, with nothing of the test's on the native stack.
    void collect();

    JSContext* cx() const { return cx_; }
    JS::HandleObject global() { return global_; }
    // Engine log lines written since the test started.
    const std::vector<std::string>& logLines() const { return logLines_; }

  private:
    JSContext* cx_ = nullptr;
    JS::PersistentRootedObject global_;
    std::optional<JSAutoRealm> realm_;
    std::vector<std::string> logLines_;
};

// One row of a table of scripts and the eval() text each must give.
struct ScriptCase {
    const char* script;
    const char* expected;
};

// A TEST_P table on a fixture derived from JsTest: each row's script must eval to its expected text.
template <class Fixture>
class ScriptTable : public Fixture, public ::testing::WithParamInterface<ScriptCase> {
  protected:
    void expectRow() {
        const ScriptCase& row = this->GetParam();
        EXPECT_EQ(this->eval(row.script), row.expected) << row.script;
    }
};

// Takes the pending exception and returns its message ("Error: text" form), or "" when none is pending.
std::string takePendingExceptionText(JSContext* cx);
