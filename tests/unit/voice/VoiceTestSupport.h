// Helpers shared by the voice layer's tests: readable field lists in failure messages, standard output
// captured around a call, and a reset of the facade and the queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/YVIM.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVResponds.h"
#include "voice/YVTool.h"

namespace voicetest {

using voicesdk::control::Field;
using voicesdk::control::Fields;

// Parsers holding given fields come from the service's seam (voicesdk::control::makeParser).
using voicesdk::control::makeParser;

inline std::string describe(const Fields& fields) {
    std::string out;
    for (const Field& field : fields) {
        out += "[" + std::to_string(field.tag) + " ";
        switch (field.type) {
            case Field::Type::Uint8: out += "u8 " + std::to_string(field.number); break;
            case Field::Type::Uint32: out += "u32 " + std::to_string(field.number); break;
            case Field::Type::String: out += "str \"" + field.text + "\""; break;
        }
        out += "]";
    }
    return out;
}

// Standard output written while the call runs.
template <typename Call>
std::string stdoutOf(Call call) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Releases every answer still queued.
inline void drainQueue() {
    YVSDK::YVMsgData message;
    while (g_yvMsgQueue.pop(message)) {
        message.respond->release();
    }
}

// Each test starts with a fresh facade, an empty queue and the service's defaults.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        voicesdk::control::reset();
        drainQueue();
        (void)voicesdk::control::takeReceivedCommands();
    }
    void TearDown() override {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        delete YVSDK::YVTool::getInstance();
        std::fflush(stdout);
        (void)testing::internal::GetCapturedStdout();
        drainQueue();
        voicesdk::control::reset();
    }
};

}  // namespace voicetest
