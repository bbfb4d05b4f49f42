// main() of the script-engine tests: the script engine is initialised once for the whole process, by a
// test environment, before any test runs.
#include <gtest/gtest.h>
#include <js/Initialization.h>

namespace {

class ScriptEngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(JS_Init()); }
    void TearDown() override { JS_ShutDown(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);
    return RUN_ALL_TESTS();
}
