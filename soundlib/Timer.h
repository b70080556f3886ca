#pragma once
// Periodic callbacks: the timer base, the real one on its own thread, and a manual one for tests.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace brinkel {

class CTimer {
public:
    using Callback = void (*)(CTimer* timer, void* user);

    CTimer() = default;
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;
    // Kills, then starts again when the delay is positive, the timer runs and a callback is set.
    virtual void Restart();
    virtual void Kill() = 0;
    virtual void Start() = 0;
    // Calls the callback when one is set.
    virtual void Fire();
    virtual ~CTimer() = default;

    // Values below 1 become 1; a change restarts.
    void SetDelay(int32_t ms);
    void SetResolution(int32_t ms);
    void SetCallback(Callback callback, void* user);
    void SetRunning(bool running);
    int32_t Delay() const { return delay_; }
    int32_t Resolution() const { return resolution_; }
    bool Running() const { return running_; }

protected:
    int32_t delay_ = 1000;
    int32_t resolution_ = 10;  // advisory
    Callback callback_ = nullptr;
    void* user_ = nullptr;
    bool running_ = false;
};

// Fires every `delay` ms on a thread of its own; callbacks never overlap. Kill stops and joins it
// (never call it from the callback).
class CMMTimer : public CTimer {
public:
    ~CMMTimer() override;
    void Start() override;
    void Kill() override;

private:
    void Run(int32_t delay);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

// Fires only when the test calls Fire.
class CManualTimer : public CTimer {
public:
    ~CManualTimer() override = default;
    void Start() override { started_ = true; }
    void Kill() override { started_ = false; }
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace brinkel
