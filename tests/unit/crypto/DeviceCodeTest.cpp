// The device code: the derivation against frozen vectors and the Python reference, the gathering against
// a stand-in machine (which leaves, which words, in which order, the failure form), and the real machine.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Common/util/ByteOrder.h"
#include "Classes/Common/crypto/DeviceCode.h"
#include "tests/unit/crypto/ReferenceRunner.h"

namespace {

std::vector<std::uint8_t> blockOfWords(const std::uint32_t (&words)[8]) {
    std::vector<std::uint8_t> block(kDeviceIdentityBlockSize);
    for (int i = 0; i < 8; ++i) {
        // Words are stored low byte first: 0x03020100 becomes 00 01 02 03, so the second frozen
        // case is the bytes 0 to 31 in order.
        byteorder::storeLittle32(block.data() + 4 * i, words[i]);
    }
    return block;
}

std::string codeText(const std::uint8_t* buffer) {
    // Reads up to the first zero byte, so the buffer must hold a terminated text.
    return std::string(reinterpret_cast<const char*>(buffer));
}

TEST(DeviceCodeDerivation, MatchesFrozenVectors) {
    struct Case {
        std::uint32_t words[8];
        const char* code;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "A62DBCE1C2C2DA6914355F5D970362520CE2BE70"},
        {{0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c, 0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c},
         "41D11FA57217B14F955B836C8E8C4377C18E0772"},
        {{0x16, 0x6c65746e, 0x49656e69, 0x7ffafbff, 0x000906ea, 0, 0, 0x1234abcd},
         "E8F8741C8A8FC4D3AF5930A17BA3A01E27F9A5B0"},
    };
    for (const Case& c : cases) {
        std::uint8_t out[kDeviceCodeBufferSize];
        // The filler shows that the two zero bytes checked after the text were really written.
        std::memset(out, 0xEE, sizeof out);
        deriveDeviceCode(blockOfWords(c.words).data(), out);
        EXPECT_EQ(codeText(out), c.code);
        EXPECT_EQ(out[40], 0);
        EXPECT_EQ(out[41], 0);
    }
}

TEST(DeviceCodeDerivation, AgreesWithTheReferenceOnOtherBlocks) {
    for (std::uint32_t seed : {1u, 0xdeadbeefu, 0x80000000u}) {
        std::uint32_t words[8];
        for (int i = 0; i < 8; ++i) {
            // The arithmetic wraps at 32 bits. For seed 1 the words start at 2654435761 and grow
            // by 40503.
            words[i] = seed * 2654435761u + static_cast<std::uint32_t>(i) * 40503u;
        }
        const auto block = blockOfWords(words);
        std::uint8_t out[kDeviceCodeBufferSize];
        deriveDeviceCode(block.data(), out);
        bool ok = false;
        const std::string reference =
            testref::runReference({"device-code", testref::toHex(block.data(), block.size())}, ok);
        ASSERT_TRUE(ok);
        // The whole buffer is compared, so the reference has to supply the bytes after the text as
        // well.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), sizeof out), reference);
    }
}

// A machine whose answers the test chooses, recording what was asked.
class StandInMachine : public DeviceIdentitySource {
  public:
    // By default the machine can be pinned and has a volume but answers no leaf. Tests change
    // these fields before the call.
    bool canPin = true;
    std::map<std::uint32_t, hostos::CpuidRegisters> leaves;
    bool hasVolume = true;
    std::uint32_t volume = 0x5EA1;
    std::vector<std::string> calls;

    bool pinProcessor() override {
        calls.push_back("pin");
        return canPin;
    }
    void restoreProcessor() override { calls.push_back("restore"); }
    bool readProcessorIdentification(std::uint32_t leaf, hostos::CpuidRegisters& registers) override {
        calls.push_back("leaf" + std::to_string(leaf));
        auto found = leaves.find(leaf);
        if (found == leaves.end()) {
            // A leaf that was not set up fails and leaves the registers as they were.
            return false;
        }
        registers = found->second;
        return true;
    }
    bool readVolumeSerial(std::uint32_t& serial) override {
        calls.push_back("volume");
        // The serial is written even when the call reports failure, so gathering code that ignored
        // the result would put 0x5EA1 into word 7.
        serial = volume;
        return hasVolume;
    }
};

std::vector<std::uint32_t> gatheredWords(StandInMachine& machine, bool& ok) {
    // The block is not initialised, so the zero words the tests expect must be written by the
    // gathering.
    std::uint8_t block[kDeviceIdentityBlockSize];
    ok = gatherDeviceIdentity(machine, block);
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 8; ++i) {
        words.push_back(byteorder::loadLittle32(block + 4 * i));
    }
    return words;
}

TEST(DeviceIdentityGathering, FillsTheBlockFromLeavesOneAndZeroAndTheVolume) {
    StandInMachine machine;
    // Registers are given as EAX, EBX, ECX, EDX. The EBX values and those of leaf 3 are
    // distinctive and would stand out in the words if they were used.
    machine.leaves[0] = {0x16, 0xB0B0B0B0, 0x6c65746e, 0x49656e69};
    // Bit 18 of EDX announces the processor serial number. It is clear here, so leaf 3 is skipped
    // and words 5 and 6 stay 0.
    machine.leaves[1] = {0x000906ea, 0xB1B1B1B1, 0x7ffafbff, 0xbfebfbff & ~(1u << 18)};
    machine.leaves[3] = {0x33333333, 0xB3B3B3B3, 0x3C3C3C3C, 0x3D3D3D3D};
    bool ok = false;
    const auto words = gatheredWords(machine, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0x16, 0x6c65746e, 0x49656e69, 0x7ffafbff, 0x000906ea, 0, 0,
                                                 0x5EA1}));
    // Leaf 1 before leaf 0, leaf 3 never read without the serial-number feature, EBX of no leaf used.
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"pin", "leaf1", "leaf0", "volume", "restore"}));
}

TEST(DeviceIdentityGathering, EdgeCasesOfTheMachine) {
    // With the feature bit set, ECX and EDX of leaf 3 fill words 5 and 6. Word 7 first takes EDX
    // of leaf 1, which a volume serial then replaces, so without a volume 0x1D remains. A machine
    // without leaves gives zero processor words and still counts as a success.
    struct Case {
        const char* name;
        bool serialFeature;
        bool hasVolume;
        bool hasLeaves;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"serial-number feature reads leaf 3",
         true,
         true,
         true,
         {0x16, 0x0C, 0x0D, 0x1C, 0x1A, 0x3C, 0x3D, 0x5EA1}},
        {"no volume keeps leaf 1 EDX in word 7",
         false,
         false,
         true,
         {0x16, 0x0C, 0x0D, 0x1C, 0x1A, 0, 0, 0x1D}},
        {"no identification instruction", false, true, false, {0, 0, 0, 0, 0, 0, 0, 0x5EA1}},
    };
    for (const Case& c : cases) {
        StandInMachine machine;
        machine.hasVolume = c.hasVolume;
        if (c.hasLeaves) {
            machine.leaves[0] = {0x16, 0xB0, 0x0C, 0x0D};
            // 0x1D has bit 18 clear, so the OR adds the feature bit and the plain value leaves it
            // off.
            machine.leaves[1] = {0x1A, 0xB1, 0x1C, c.serialFeature ? 0x1D | (1u << 18) : 0x1D};
            machine.leaves[3] = {0x3A, 0xB3, 0x3C, 0x3D};
        }
        bool ok = false;
        const auto words = gatheredWords(machine, ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(words, c.words) << c.name;
    }
}

TEST(DeviceCode, WithoutProcessorPinningGivesTheFailureForm) {
    StandInMachine machine;
    machine.canPin = false;
    std::uint8_t out[kDeviceCodeBufferSize];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_FALSE(computeDeviceCode(out, machine));
    // The failure form is a first byte of 1 followed by zeros. The 0xEE filler proves that the
    // whole buffer is written.
    std::uint8_t expected[kDeviceCodeBufferSize] = {1};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
    // After a failed pin nothing is read, and there is no affinity to restore.
    EXPECT_EQ(machine.calls, std::vector<std::string>{"pin"});
}

bool isDeviceCodeText(const std::uint8_t* out) {
    for (int i = 0; i < 40; ++i) {
        // Lowercase hex digits are rejected, since the code uses uppercase.
        if (!std::isdigit(out[i]) && !(out[i] >= 'A' && out[i] <= 'F')) {
            return false;
        }
    }
    return out[40] == 0 && out[41] == 0;
}

std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // Process id 0 means the calling thread. The result is in ascending order, and it is empty
    // when the call fails.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
        }
    }
    return cpus;
}

TEST(DeviceCodeOnThisMachine, IsFortyHexCharactersStableAcrossCallsAndLeavesTheAffinity) {
    // Taken before the first computation, so the comparison at the end shows that pinning was
    // undone.
    const auto before = allowedProcessors();
    std::uint8_t first[kDeviceCodeBufferSize];
    std::uint8_t second[kDeviceCodeBufferSize];
    ASSERT_TRUE(computeDeviceCode(first));
    ASSERT_TRUE(computeDeviceCode(second));
    EXPECT_TRUE(isDeviceCodeText(first)) << codeText(first);
    EXPECT_EQ(0, std::memcmp(first, second, sizeof first));
    EXPECT_EQ(allowedProcessors(), before);
}

// Run on a thread confined to a processor other than 0: the pin must go to a processor the thread may
// use instead of failing.
TEST(DeviceCodeOnThisMachine, WorksWhenProcessorZeroIsExcluded) {
    const auto cpus = allowedProcessors();
    // The list ascends, so with two entries the last one cannot be processor 0.
    if (cpus.size() < 2) {
        GTEST_SKIP() << "needs two processors";
    }
    std::uint8_t unrestricted[kDeviceCodeBufferSize];
    ASSERT_TRUE(computeDeviceCode(unrestricted));
    bool computed = false;
    std::uint8_t restricted[kDeviceCodeBufferSize] = {};
    std::vector<int> affinityAfter;
    // Affinity belongs to a thread, so the restriction ends with this one and the test's own
    // thread keeps its processors. If the ASSERT fails it leaves just the lambda; computed then
    // stays false and the check after the join reports it.
    std::thread([&] {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpus.back(), &only);
        ASSERT_EQ(0, sched_setaffinity(0, sizeof only, &only));
        computed = computeDeviceCode(restricted);
        affinityAfter = allowedProcessors();
    }).join();
    EXPECT_TRUE(computed);
    EXPECT_EQ(0, std::memcmp(unrestricted, restricted, sizeof restricted));
    // The thread must get back its own single processor, not the full set.
    EXPECT_EQ(affinityAfter, std::vector<int>{cpus.back()});
}

TEST(DeviceCodeOnThisMachine, FollowsTheVolumeOfTheCurrentDirectory) {
    std::uint32_t here = 0, proc = 0;
    // The two paths must have different serials, or equal codes would prove nothing.
    if (!hostos::volumeSerialNumber("/", here) || !hostos::volumeSerialNumber("/proc", proc) ||
        here == proc) {
        GTEST_SKIP() << "needs two volumes with different ids";
    }
    const auto original = std::filesystem::current_path();
    std::uint8_t onRoot[kDeviceCodeBufferSize];
    std::uint8_t onProc[kDeviceCodeBufferSize];
    // The code takes its volume from the current directory, so moving there is what selects the
    // volume.
    std::filesystem::current_path("/");
    ASSERT_TRUE(computeDeviceCode(onRoot));
    std::filesystem::current_path("/proc");
    ASSERT_TRUE(computeDeviceCode(onProc));
    // The current directory is shared by the whole process, and later tests would otherwise run
    // from /proc.
    std::filesystem::current_path(original);
    EXPECT_NE(0, std::memcmp(onRoot, onProc, sizeof onRoot));
}

}  // namespace
