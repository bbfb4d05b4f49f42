// The XOR of step two overlaps the digest: block bytes 0-5 land on digest bytes 10-15 and the rest of the
// block is copied after them, so the SHA-1 input is 42 bytes. The code is computed afresh on each call.
#include "Classes/Common/crypto/DeviceCode.h"

#include <cstring>
#include <string>

#include "Classes/Common/util/ByteOrder.h"
#include "Classes/Common/crypto/Md5.h"
#include "Classes/Common/crypto/Sha1.h"
#include "Classes/Common/util/TextUtility.h"

namespace {

// Builds a text that stands for the machine in two stages: gatherDeviceIdentity reads processor
// words and a volume serial through a DeviceIdentitySource, and deriveDeviceCode hashes the
// resulting block. The two-argument computeDeviceCode chains them; the other form supplies
// SystemDeviceIdentity, which forwards each request to the host functions. The processor is pinned
// before the first read and restored after the last.
constexpr std::uint32_t kSerialNumberFeature = 1u << 18;  // leaf 1 EDX: processor serial number

class SystemDeviceIdentity : public DeviceIdentitySource {
  public:
    bool pinProcessor() override { return pin_.pin(); }
    void restoreProcessor() override { pin_.restore(); }
    bool readProcessorIdentification(std::uint32_t leaf, hostos::CpuidRegisters& registers) override {
        return hostos::readProcessorIdentification(leaf, registers);
    }
    bool readVolumeSerial(std::uint32_t& serial) override { return hostos::volumeSerialNumber(".", serial); }

  private:
    // A member, so that restoreProcessor acts on the same pin that pinProcessor set.
    hostos::ProcessorPin pin_;
};

}  // namespace

bool gatherDeviceIdentity(DeviceIdentitySource& source, std::uint8_t* block) {
    std::memset(block, 0, kDeviceIdentityBlockSize);
    if (!source.pinProcessor()) {
        return false;
    }
    std::uint32_t words[8] = {};
    hostos::CpuidRegisters leaf;
    // Leaf 1 is read before leaf 0 because its EDX, parked in word 7, decides whether leaf 3 is
    // read.
    if (source.readProcessorIdentification(1, leaf)) {
        words[4] = leaf.eax;
        words[3] = leaf.ecx;
        words[7] = leaf.edx;
    }
    leaf = hostos::CpuidRegisters();
    if (source.readProcessorIdentification(0, leaf)) {
        words[0] = leaf.eax;
        words[1] = leaf.ecx;
        words[2] = leaf.edx;
    }
    leaf = hostos::CpuidRegisters();
    // This test must come before the volume serial replaces word 7. If leaf 1 failed, the word is
    // 0 and leaf 3 is not asked for.
    if ((words[7] & kSerialNumberFeature) != 0 && source.readProcessorIdentification(3, leaf)) {
        words[5] = leaf.ecx;
        words[6] = leaf.edx;
    }
    std::uint32_t serial = 0;
    if (source.readVolumeSerial(serial)) {
        words[7] = serial;
    }
    // A failed read only leaves its words as they were, so every path after a successful pin gets
    // here.
    source.restoreProcessor();
    for (int i = 0; i < 8; ++i) {
        byteorder::storeLittle32(block + 4 * i, words[i]);
    }
    return true;
}

void deriveDeviceCode(const std::uint8_t* block, std::uint8_t* out) {
    std::uint8_t mixed[kDeviceCodeBufferSize] = {};
    Md5Context md5;
    std::memcpy(mixed, md5.md5Digest(block, kDeviceIdentityBlockSize), Md5Context::kDigestSize);
    for (std::size_t i = 0; i < kDeviceIdentityBlockSize; ++i) {
        // The last index is 10 + 31 = 41, the end of the 42-byte buffer, so the offset and both
        // sizes depend on each other.
        mixed[10 + i] ^= block[i];
    }
    std::uint8_t digest[Sha1State::kDigestSize];
    sha1Digest(digest, mixed, sizeof mixed);
    std::string hex;
    bytesToHex(digest, sizeof digest, hex, true);
    std::memcpy(out, hex.data(), hex.size());
    out[40] = 0;
    out[41] = 0;
}

bool computeDeviceCode(std::uint8_t* out, DeviceIdentitySource& source) {
    // Written before the gathering, so a failure needs no cleanup; on success all 42 bytes are
    // overwritten.
    std::memset(out, 0, kDeviceCodeBufferSize);
    out[0] = 1;
    std::uint8_t block[kDeviceIdentityBlockSize];
    if (!gatherDeviceIdentity(source, block)) {
        return false;
    }
    deriveDeviceCode(block, out);
    return true;
}

bool computeDeviceCode(std::uint8_t* out) {
    SystemDeviceIdentity machine;
    return computeDeviceCode(out, machine);
}
