/*
 * Reads the POSIX clocks in milliseconds behind one process-wide Clock instance.
 */
#include "platform/Clock.h"

#include <time.h>

namespace morvek::platform {
namespace {

uint64_t ReadMs(clockid_t id) {
    timespec now{};
    clock_gettime(id, &now);
    // Example: 5 s and 250000000 ns give 5250 ms; the sub-millisecond remainder is dropped.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

class RealClock final : public Clock {
public:
    uint32_t TickCount() const override { return static_cast<uint32_t>(ReadMs(CLOCK_BOOTTIME)); }
    uint64_t NowMs() const override { return ReadMs(CLOCK_MONOTONIC); }
};

}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

}  // namespace morvek::platform
