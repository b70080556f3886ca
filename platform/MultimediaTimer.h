#pragma once

#include <condition_variable>  // also std::chrono: <chrono> itself cannot be compiled to GBK
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/MessageLoop.h"

namespace morvek::platform {

// Periodic callbacks on a timer thread (the system's multimedia timers).
class MultimediaTimer {
public:
    using Callback = std::function<void()>;
    virtual ~MultimediaTimer() = default;
    // Starts a periodic timer; 0 is a failure.
    virtual uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) = 0;
    // Stops it: returns only after a running callback of it has returned (unless called from that
    // callback), and it never runs again. False for an unknown id.
    virtual bool Kill(uint32_t id) = 0;
    // The timer's next callback comes delayMs (at least 1) from now instead of at its next period,
    // and the periods go on from there: a caller that knows nothing is due meanwhile lets the timer
    // thread and the loop sleep. False for an unknown id, or where the service cannot; the timer
    // then simply keeps its period.
    virtual bool Postpone(uint32_t /*id*/, uint32_t /*delayMs*/) { return false; }
};

// One thread, started by the first Start, serves every timer with absolute deadlines on the
// monotonic clock; after a late callback the missed periods are skipped. The thread sleeps on a
// timerfd that every change re-arms for the earliest deadline, so a Start or a Postpone never wakes
// it before that deadline.
class ThreadMultimediaTimer final : public MultimediaTimer {
public:
    ThreadMultimediaTimer();
    ~ThreadMultimediaTimer() override;
    ThreadMultimediaTimer(const ThreadMultimediaTimer&) = delete;
    ThreadMultimediaTimer& operator=(const ThreadMultimediaTimer&) = delete;

    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override;
    bool Kill(uint32_t id) override;
    bool Postpone(uint32_t id, uint32_t delayMs) override;

private:
    struct Entry {
        std::chrono::nanoseconds interval;
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<Callback> callback;
    };
    void ThreadMain();
    // Sets the timerfd to the earliest deadline (none: disarmed); the lock is held.
    void ArmLocked();

    const int timerFd_;
    const int stopFd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, Entry> timers_;
    uint32_t nextId_ = 1;
    uint32_t running_ = 0;  // the id whose callback runs now
    bool stop_ = false;
    std::thread thread_;
};

// Timers whose callbacks the message loop itself runs, on its thread, when they come due: the loop
// sleeps until the earliest deadline instead of a timer thread waking to post to it. For callbacks
// that only post to that loop (the frame timers) this halves the wake-ups of every period. Due
// times are the clock's milliseconds; after a late callback the missed periods are skipped. Start
// and Postpone may come from any thread (they wake the loop); Kill from another thread waits for a
// running callback of the timer.
class LoopMultimediaTimer final : public MultimediaTimer, private DeadlineSource {
public:
    // Loop thread; the timers outlive nothing of the loop's: every one is killed before they go.
    LoopMultimediaTimer(MessageLoop& loop, Clock& clock);
    ~LoopMultimediaTimer() override;
    LoopMultimediaTimer(const LoopMultimediaTimer&) = delete;
    LoopMultimediaTimer& operator=(const LoopMultimediaTimer&) = delete;

    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override;
    bool Kill(uint32_t id) override;
    bool Postpone(uint32_t id, uint32_t delayMs) override;

private:
    struct Entry {
        uint32_t interval;
        uint64_t dueMs;
        std::shared_ptr<Callback> callback;
    };
    int64_t MsUntilDue() override;
    void RunDue() override;

    MessageLoop& loop_;
    Clock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, Entry> timers_;
    uint32_t nextId_ = 1;
    uint32_t running_ = 0;  // the id whose callback runs now
};

// The process's timer service.
MultimediaTimer& SystemMultimediaTimer();

}  // namespace morvek::platform
