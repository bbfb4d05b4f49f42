// A fixture that runs the simulated service on the test clock in a fresh data directory and records every
// answer its callback receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/YVIM.h"

namespace voicesdktest {

using voicesdk::control::Field;
using voicesdk::control::Fields;

// One answer as plain values. It owns its fields, so a test can examine them long after the
// callback's parser is gone.
struct Answer {
    uint32_t cmdId;
    Fields fields;

    // Returns the first integer under the tag, whether 8 or 32 bits wide. A missing one marks the
    // test as failed and yields 0, so even a check that expects 0 cannot pass unnoticed.
    uint32_t number(uint8_t tag) const {
        for (const Field& field : fields) {
            if (field.tag == tag && field.type != Field::Type::String) {
                return field.number;
            }
        }
        ADD_FAILURE() << "no integer under tag " << int{tag} << " in answer 0x" << std::hex << cmdId;
        return 0;
    }
    // An empty string that is present is returned normally; only an absent one marks the test as
    // failed.
    std::string text(uint8_t tag) const {
        for (const Field& field : fields) {
            if (field.tag == tag && field.type == Field::Type::String) {
                return field.text;
            }
        }
        ADD_FAILURE() << "no string under tag " << int{tag} << " in answer 0x" << std::hex << cmdId;
        return {};
    }
};

// Where the callback puts the answers; a test may add work to run inside the callback.
struct Recorder {
    // Callbacks may run on the service's thread or an injecting thread while the test takes the
    // answers, so both sides lock this.
    std::mutex mutex;
    std::vector<Answer> answers;
    std::function<void(const Answer&)> inside;

    static void callback(void* context, uint32_t cmdId, YV_PARSER parser, uint32_t) {
        // The context is the pointer given to YVIM_Init, so the recorder has to outlive the
        // library's run.
        auto* recorder = static_cast<Recorder*>(context);
        Answer answer{cmdId, voicesdk::control::readParser(parser)};
        std::function<void(const Answer&)> inside;
        {
            std::lock_guard<std::mutex> lock(recorder->mutex);
            recorder->answers.push_back(answer);
            inside = recorder->inside;
        }
        // Runs after the lock is dropped and the answer is stored. The hook may therefore release
        // the library or cause further callbacks, which would block on the mutex if it were still
        // held.
        if (inside) {
            inside(answer);
        }
    }
};

inline int send(uint32_t cmdId, const Fields& fields = {}) {
    // The module follows from the id's upper bits: 0x11002 >> 12 is 0x11 and goes to module 1,
    // 0x19000 >> 12 is 0x19 and goes to module 9. The new parser is handed over and not freed
    // here, even if the command is refused.
    return YVIM_SendCmd((cmdId >> 12) == 0x11 ? 1 : 9, cmdId, voicesdk::control::makeParser(fields));
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        voicesdk::control::reset();
        voicesdk::control::useTestClock(true);
        // Counted before Init, so that TearDown can demand the same number after Release.
        m_parsersBefore = voicesdk::control::liveParsers();
        m_root = std::filesystem::temp_directory_path() /
                 ("voicesdk-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(m_root);
        m_data = (m_root / "data").string();
        ASSERT_EQ(YVIM_Init(&Recorder::callback, &m_recorder, 1, m_data.c_str(), 0, 0), YVIM_OK);
    }

    void TearDown() override {
        // The result is ignored because a test may already have released the library. Release
        // comes first, so the thread and parser checks look at a stopped service.
        YVIM_Release();
        EXPECT_TRUE(voicesdk::control::waitIdle()) << "a service thread did not end";
        EXPECT_EQ(voicesdk::control::liveParsers(), m_parsersBefore) << "parsers leaked";
        voicesdk::control::reset();
        std::filesystem::remove_all(m_root);
    }

    // Sends, lets the service work on it, and returns what it answered.
    std::vector<Answer> exchange(uint32_t cmdId, const Fields& fields = {}) {
        // For accepted commands only. The result also holds answers still waiting from earlier
        // steps, since take() empties the whole list.
        EXPECT_EQ(send(cmdId, fields), YVIM_OK);
        EXPECT_TRUE(voicesdk::control::waitIdle());
        return take();
    }

    std::vector<Answer> advance(uint64_t milliseconds) {
        EXPECT_TRUE(voicesdk::control::advanceClock(milliseconds));
        return take();
    }

    std::vector<Answer> take() {
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        return std::exchange(m_recorder.answers, {});
    }

    void login(const std::string& uid = "u1") {
        // The uid is pasted into the JSON as it is, so it must not contain quotes or backslashes.
        // The ASSERTs below leave only this helper; the calling test goes on.
        auto answers = exchange(0x11002, {Field::str(1, R"({"nickname":"nick","uid":")" + uid + R"("})")});
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].number(1), 0u);
    }

    std::string path(const std::string& name) const { return (m_root / name).string(); }

    Recorder m_recorder;
    std::filesystem::path m_root;
    std::string m_data;
    size_t m_parsersBefore = 0;
};

}  // namespace voicesdktest
