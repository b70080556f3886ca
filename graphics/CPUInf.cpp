#include "graphics/CPUInf.h"

#include "platform/SystemInfo.h"

namespace morvek {
namespace {

constexpr uint32_t kExtendedBase = 0x80000000;

bool Bit(uint32_t value, int bit) { return (value >> bit) & 1; }

// No CPUID (off x86, or a fake with nothing set) reads as all-zero registers.
bool CpuidPresent(const platform::SystemInfo& info) { return info.Cpuid(0).eax >= 1; }

}  // namespace

TCpuFlags ProbeCpuFlags(const platform::SystemInfo& info) {
    TCpuFlags flags;
    if (!CpuidPresent(info)) return flags;
    flags.HasCPUID = true;
    const platform::CpuidRegisters leaf1 = info.Cpuid(1);
    flags.HasMMX = Bit(leaf1.edx, 23);
    flags.HasSSE = Bit(leaf1.edx, 25);
    flags.HasSSE2 = Bit(leaf1.edx, 26);
    flags.HasSSE3 = Bit(leaf1.ecx, 0);
    flags.SSEUsable = flags.HasSSE;  // the kernel saves the SSE registers of every thread
    flags.HasFPU = Bit(leaf1.edx, 0);
    if (info.Cpuid(kExtendedBase).eax > kExtendedBase) {
        const platform::CpuidRegisters extended = info.Cpuid(kExtendedBase + 1);
        flags.HasMMXExt = Bit(extended.edx, 22);
        flags.Has3DNow = Bit(extended.edx, 31);
        flags.Has3DNowExt = Bit(extended.edx, 30);
    }
    return flags;
}

TSimdLevel ProbeSimdLevel(const platform::SystemInfo& info) {
    if (!CpuidPresent(info)) return TSimdLevel::None;
    const platform::CpuidRegisters leaf1 = info.Cpuid(1);
    if (!Bit(leaf1.edx, 26)) return TSimdLevel::None;
    if (!Bit(leaf1.ecx, 9)) return TSimdLevel::SSE2;
    // AVX2 needs the instructions, and the system saving the YMM registers (OSXSAVE, XCR0 bits 1 and 2).
    const bool osSavesYmm = Bit(leaf1.ecx, 27) && (info.Xcr0() & 0x6) == 0x6;
    const bool avx2 = info.Cpuid(0).eax >= 7 && Bit(info.Cpuid(7, 0).ebx, 5);
    return osSavesYmm && avx2 ? TSimdLevel::AVX2 : TSimdLevel::SSSE3;
}

const TCpuFlags& CpuFlags() {
    static const TCpuFlags flags = ProbeCpuFlags(platform::HostSystemInfo());
    return flags;
}

TSimdLevel CpuSimdLevel() {
    static const TSimdLevel level = ProbeSimdLevel(platform::HostSystemInfo());
    return level;
}

}  // namespace morvek
