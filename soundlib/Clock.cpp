/*
 * Reads std::chrono::steady_clock as whole milliseconds; the shared instance is a function-local
 * static built on first use.
 */
#include "soundlib/Clock.h"

#include <chrono>

namespace brinkel {

int64_t SteadyClock::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SteadyClock& SteadyClock::Instance() {
    static SteadyClock clock;
    return clock;
}

}  // namespace brinkel
