// The affinity mask is allocated for as many processors as the kernel reports: a fixed cpu_set_t holds
// 1024 and sched_getaffinity fails with EINVAL on machines configured for more.
#include "platform/os/DeviceIdentity.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <sched.h>
#include <sys/statvfs.h>

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace hostos {

bool readProcessorIdentification(std::uint32_t leaf, CpuidRegisters& registers) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(leaf, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    registers = CpuidRegisters{eax, ebx, ecx, edx};
    return true;
#else
    (void)leaf;
    (void)registers;
    return false;
#endif
}

bool volumeSerialNumber(const char* path, std::uint32_t& serial) {
    struct statvfs info;
    if (path == nullptr || statvfs(path, &info) != 0) {
        return false;
    }
    serial = static_cast<std::uint32_t>(info.f_fsid);
    return true;
}

namespace {

// cpu_set_t storage for `count` processors, in words so that it is aligned like cpu_set_t.
std::vector<unsigned long> cpuMask(int count) {
    return std::vector<unsigned long>(CPU_ALLOC_SIZE(count) / sizeof(unsigned long), 0);
}

std::size_t maskBytes(const std::vector<unsigned long>& mask) { return mask.size() * sizeof(unsigned long); }

cpu_set_t* asCpuSet(std::vector<unsigned long>& mask) { return reinterpret_cast<cpu_set_t*>(mask.data()); }

}  // namespace

bool ProcessorPin::pin() {
    if (pinned_) {
        return true;
    }
    // Grow the mask until it holds every processor the kernel knows (EINVAL means "too small").
    int count = CPU_SETSIZE;
    std::vector<unsigned long> allowed;
    for (;;) {
        allowed = cpuMask(count);
        if (sched_getaffinity(0, maskBytes(allowed), asCpuSet(allowed)) == 0) {
            break;
        }
        if (errno != EINVAL || count >= (1 << 20)) {
            return false;
        }
        count *= 2;
    }
    std::vector<unsigned long> single = cpuMask(count);
    bool found = false;
    for (int cpu = 0; cpu < count && !found; ++cpu) {
        if (CPU_ISSET_S(cpu, maskBytes(allowed), asCpuSet(allowed))) {
            CPU_SET_S(cpu, maskBytes(single), asCpuSet(single));
            found = true;
        }
    }
    if (!found || sched_setaffinity(0, maskBytes(single), asCpuSet(single)) != 0) {
        return false;
    }
    saved_ = std::move(allowed);
    pinned_ = true;
    return true;
}

void ProcessorPin::restore() {
    if (!pinned_) {
        return;
    }
    (void)sched_setaffinity(0, maskBytes(saved_), asCpuSet(saved_));
    pinned_ = false;
}

}  // namespace hostos
