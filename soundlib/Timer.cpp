/*
 * CTimer keeps a delay, a resolution, a callback and a running flag. A setter that really changes
 * a value calls Restart, which kills the current run and starts a new one only when the timer is
 * running and has a callback. CMMTimer runs the ticks on a worker thread that waits on a condition
 * variable until the next deadline or a stop request.
 */
#include "soundlib/Timer.h"

#include <algorithm>
#include <chrono>

namespace brinkel {

void CTimer::Restart() {
    Kill();
    if (delay_ > 0 && running_ && callback_ != nullptr) Start();
}

void CTimer::Fire() {
    if (callback_ != nullptr) callback_(this, user_);
}

void CTimer::SetDelay(int32_t ms) {
    // Values below 1 ms become 1, and an unchanged value does not restart the timer.
    ms = std::max(ms, 1);
    if (ms == delay_) return;
    delay_ = ms;
    Restart();
}

void CTimer::SetResolution(int32_t ms) {
    ms = std::max(ms, 1);
    if (ms == resolution_) return;
    resolution_ = ms;
    Restart();
}

void CTimer::SetCallback(Callback callback, void* user) {
    if (callback == callback_ && user == user_) return;
    callback_ = callback;
    user_ = user;
    Restart();
}

void CTimer::SetRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    Restart();
}

CMMTimer::~CMMTimer() { Kill(); }

void CMMTimer::Start() {
    Kill();
    stop_ = false;
    // The delay is passed by value, so the thread keeps the period it started with, and a later
    // change restarts the thread.
    thread_ = std::thread(&CMMTimer::Run, this, delay_);
}

void CMMTimer::Kill() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the mutex means the worker cannot miss it between checking the
        // flag and going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CMMTimer::Run(int32_t delay) {
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds period(delay);
    Clock::time_point next = Clock::now() + period;
    std::unique_lock lock(mutex_);
    while (true) {
        // wait_until answers the predicate, so true means a stop was requested.
        if (wake_.wait_until(lock, next, [this] { return stop_; })) return;
        lock.unlock();
        try {
            Fire();
        } catch (...) {
            // A failing tick must not end the process; the next one tries again.
        }
        lock.lock();
        next += period;
        // More than a period late (a slow callback, a suspended machine): no burst of catch-up calls.
        const Clock::time_point now = Clock::now();
        // Example with a 20 ms period: a tick fires at 20 and its callback ends at 70. next
        // becomes 40; because 70 is past 60, next moves to 90.
        if (now > next + period) next = now + period;
    }
}

}  // namespace brinkel
