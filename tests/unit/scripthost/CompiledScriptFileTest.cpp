// The ".jsc" header check: only an intact file reaches the script engine.
#include <gtest/gtest.h>

#include <vector>

#include "manual/CompiledScriptFile.h"

namespace {

// Wraps ten stencil bytes into a compiled script file and checks that the lookup finds exactly
// those bytes again. Damaged, shortened or extended copies must be rejected before a payload is
// used. The tests share only this sample, which is built anew for each caller.
std::vector<unsigned char> sampleFile() {
    const std::vector<unsigned char> stencil = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return wrapCompiledScript(stencil.data(), stencil.size());
}

TEST(CompiledScriptFileTest, IntactFileGivesItsStencilBytes) {
    const std::vector<unsigned char> file = sampleFile();
    CompiledScriptPayload payload;
    ASSERT_TRUE(findCompiledScriptPayload(file.data(), file.size(), payload));
    EXPECT_EQ(payload.length, 10u);
    // The payload points into the file buffer and is no copy, so the buffer must outlive it.
    EXPECT_EQ(payload.bytes, file.data() + kCompiledScriptHeaderSize);
    EXPECT_EQ(payload.bytes[9], 10);
}

TEST(CompiledScriptFileTest, EmptyStencilIsAWellFormedFile) {
    const std::vector<unsigned char> file = wrapCompiledScript(nullptr, 0);
    CompiledScriptPayload payload;
    ASSERT_TRUE(findCompiledScriptPayload(file.data(), file.size(), payload));
    EXPECT_EQ(payload.length, 0u);
}

TEST(CompiledScriptFileTest, EveryDamageIsRejected) {
    const std::vector<unsigned char> good = sampleFile();
    // Any flipped byte, in the header or in the stencil, fails a check.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<unsigned char> file = good;
        // Flips a single bit, so one wrong bit in any byte has to be noticed.
        file[i] ^= 0x40;
        CompiledScriptPayload payload;
        EXPECT_FALSE(findCompiledScriptPayload(file.data(), file.size(), payload)) << "byte " << i;
    }
    CompiledScriptPayload payload;
    EXPECT_FALSE(findCompiledScriptPayload(good.data(), good.size() - 1, payload));  // truncated
    std::vector<unsigned char> longer = good;
    // The recorded length must match exactly; surplus bytes are an error and are not ignored.
    longer.push_back(0);
    EXPECT_FALSE(findCompiledScriptPayload(longer.data(), longer.size(), payload));  // trailing byte
    // One byte short of a header, so there is no complete header to check.
    EXPECT_FALSE(findCompiledScriptPayload(good.data(), kCompiledScriptHeaderSize - 1, payload));
    EXPECT_FALSE(findCompiledScriptPayload(nullptr, 0, payload));
    const unsigned char zero = 0;
    EXPECT_FALSE(findCompiledScriptPayload(&zero, 1, payload));
}

}  // namespace
