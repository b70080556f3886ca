#pragma once

// Processor features the pixel routines are chosen by, probed once through the platform's CPUID.

#include <cstdint>

namespace morvek {

namespace platform {
class SystemInfo;
}

struct TCpuFlags {
    bool HasMMX = false;
    bool HasSSE = false;
    bool HasSSE2 = false;
    bool HasSSE3 = false;
    bool SSEUsable = false;
    bool HasFPU = false;
    bool HasCPUID = false;
    bool HasMMXExt = false;
    bool Has3DNow = false;
    bool Has3DNowExt = false;

    bool operator==(const TCpuFlags&) const = default;
};

// The vector instruction level the row routines may use; it never changes a result.
enum class TSimdLevel : uint8_t { None, SSE2, SSSE3, AVX2 };

TCpuFlags ProbeCpuFlags(const platform::SystemInfo& info);
// The highest level the processor and the operating system both support.
TSimdLevel ProbeSimdLevel(const platform::SystemInfo& info);

// The flags and level of this processor, probed on first use.
const TCpuFlags& CpuFlags();
TSimdLevel CpuSimdLevel();

}  // namespace morvek
