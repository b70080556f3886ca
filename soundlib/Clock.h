#pragma once
// Milliseconds for the outputs' start and end times.

#include <atomic>
#include <cstdint>

namespace brinkel {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds.
    virtual int64_t NowMs() = 0;
};

class SteadyClock : public Clock {
public:
    int64_t NowMs() override;
    // The library-wide instance.
    static SteadyClock& Instance();
};

// A clock that moves only when told to (tests).
class ManualClock : public Clock {
public:
    int64_t NowMs() override { return now_.load(); }
    void Advance(int64_t ms) { now_ += ms; }
    void Set(int64_t ms) { now_ = ms; }

private:
    std::atomic<int64_t> now_{0};
};

}  // namespace brinkel
