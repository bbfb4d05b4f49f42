// The device code: 40 upper-case hexadecimal characters that stand for the machine, derived from a
// 32-byte identification block (processor identification words and a volume serial number) by MD5, an
// XOR and SHA-1. Gathering the block and deriving the text are separate, so the derivation can be checked
// with fixed blocks and the gathering with a stand-in machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/DeviceIdentity.h"

constexpr std::size_t kDeviceIdentityBlockSize = 32;
constexpr std::size_t kDeviceCodeBufferSize = 42;

// What the gathering asks of the machine, in the order it asks.
class DeviceIdentitySource {
  public:
    virtual ~DeviceIdentitySource() = default;
    // Confines the identification reads to one processor; false when the affinity can be neither read
    // nor set.
    virtual bool pinProcessor() = 0;
    virtual void restoreProcessor() = 0;
    // False when the processor cannot give this leaf (the words it would fill stay 0).
    virtual bool readProcessorIdentification(std::uint32_t leaf, hostos::CpuidRegisters& registers) = 0;
    // The serial number of the volume of the current directory; false when it cannot be had.
    virtual bool readVolumeSerial(std::uint32_t& serial) = 0;
};

// Fills the 32-byte block (eight little-endian words): leaf 0 EAX, ECX, EDX; leaf 1 ECX, EAX; leaf 3 ECX,
// EDX when leaf 1 EDX bit 18 is set (else 0); the volume serial, or leaf 1 EDX without one.
// False, with the block all zero, when the processor cannot be pinned.
bool gatherDeviceIdentity(DeviceIdentitySource& source, std::uint8_t* block);

// Writes the device code of a block into out[0..41]: 40 characters and two zero bytes.
void deriveDeviceCode(const std::uint8_t* block, std::uint8_t* out);

// Gathers and derives into out[0..41]. False when the processor cannot be pinned; out is then the byte 1
// followed by 41 zero bytes (a one-character text of code 1), which callers use as the code.
bool computeDeviceCode(std::uint8_t* out, DeviceIdentitySource& source);
// The same on this machine: the first processor the thread may use, the identification instruction, and
// the file-system id of the current directory's volume.
bool computeDeviceCode(std::uint8_t* out);
