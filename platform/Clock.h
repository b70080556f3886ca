#pragma once

#include <cstdint>

namespace morvek::platform {

// The program's two millisecond readings.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since boot, truncated to 32 bits: the same value in every process. It wraps after
    // 49.7 days, so callers subtract in uint32_t.
    virtual uint32_t TickCount() const = 0;
    // Monotonic milliseconds for timers and frame pacing.
    virtual uint64_t NowMs() const = 0;
};

// The real clock (CLOCK_BOOTTIME and CLOCK_MONOTONIC).
Clock& SystemClock();

}  // namespace morvek::platform
