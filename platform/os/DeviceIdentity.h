// What the machine says about itself for the device code: the processor identification instruction,
// processor affinity (so that every identification read comes from one processor) and the serial number
// of a volume. The affinity is that of the calling thread, which is the one that runs the reads; the
// pin goes to the first processor the thread may use, never blindly to processor 0.
#pragma once

#include <cstdint>
#include <vector>

namespace hostos {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// One leaf of the identification instruction; false (registers untouched) on a processor without the
// instruction or above its highest leaf.
[[nodiscard]] bool readProcessorIdentification(std::uint32_t leaf, CpuidRegisters& registers);

// The low 32 bits of the file-system id (statvfs f_fsid) of the volume holding `path`; false when the
// volume cannot be queried.
[[nodiscard]] bool volumeSerialNumber(const char* path, std::uint32_t& serial);

// Confines the calling thread to one processor until restore() or the end of the object.
class ProcessorPin {
  public:
    ProcessorPin() = default;
    ProcessorPin(const ProcessorPin&) = delete;
    ProcessorPin& operator=(const ProcessorPin&) = delete;
    ~ProcessorPin() { restore(); }

    // False when the affinity can be neither read nor set; the affinity is then unchanged.
    [[nodiscard]] bool pin();
    // Puts the saved affinity back (a failure is ignored); does nothing when not pinned.
    void restore();

  private:
    std::vector<unsigned long> saved_;
    bool pinned_ = false;
};

}  // namespace hostos
