#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace morvek::platform {

// A clock that moves only when told. It starts at 1000 because callers take 0 as "never".
class FakeClock final : public Clock {
public:
    uint32_t TickCount() const override { return tick_.load(); }
    uint64_t NowMs() const override { return now_.load(); }

    // Moves both readings; the tick count wraps as the real one does.
    void Advance(uint64_t ms) {
        now_ += ms;
        tick_ += static_cast<uint32_t>(ms);
    }
    void SetTickCount(uint32_t value) { tick_ = value; }

private:
    std::atomic<uint32_t> tick_{1000};
    std::atomic<uint64_t> now_{1000};
};

}  // namespace morvek::platform
