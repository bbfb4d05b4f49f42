// The test program's main: the script engine is initialised once for the whole process, as main does.
#include <gtest/gtest.h>

#include <memory>

#include "manual/ScriptEngineProcess.h"

namespace {

class ScriptEngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        _engine = std::make_unique<ScriptEngineProcess>();
        ASSERT_TRUE(_engine->isReady());
    }
    void TearDown() override { _engine.reset(); }

  private:
    std::unique_ptr<ScriptEngineProcess> _engine;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);
    return RUN_ALL_TESTS();
}
