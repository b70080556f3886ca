#include "platform/MultimediaTimer.h"

#include <algorithm>

namespace morvek::platform {

ThreadMultimediaTimer::~ThreadMultimediaTimer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint32_t ThreadMultimediaTimer::Start(uint32_t intervalMs, uint32_t /*resolutionMs*/, Callback callback) {
    if (intervalMs == 0 || !callback) return 0;
    std::lock_guard lock(mutex_);
    if (stop_) return 0;
    const uint32_t id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    const std::chrono::nanoseconds interval = std::chrono::milliseconds(intervalMs);
    timers_[id] =
        Entry{interval, std::chrono::steady_clock::now() + interval, std::make_shared<Callback>(std::move(callback))};
    if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
    changed_.notify_all();
    return id;
}

bool ThreadMultimediaTimer::Kill(uint32_t id) {
    std::unique_lock lock(mutex_);
    if (timers_.erase(id) == 0) return false;
    changed_.notify_all();
    // Inside its own callback the kill cannot wait for that callback.
    if (std::this_thread::get_id() != thread_.get_id()) changed_.wait(lock, [this, id] { return running_ != id; });
    return true;
}

bool ThreadMultimediaTimer::Postpone(uint32_t id, uint32_t delayMs) {
    std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end()) return false;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<uint32_t>(delayMs, 1));
    // A later deadline is seen when the thread next looks; only an earlier one needs it woken.
    const bool sooner = due < found->second.due;
    found->second.due = due;
    if (sooner) changed_.notify_all();
    return true;
}

void ThreadMultimediaTimer::ThreadMain() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (timers_.empty()) {
            changed_.wait(lock);
            continue;
        }
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        const auto now = std::chrono::steady_clock::now();
        if (next->second.due > now) {
            // An absolute deadline on CLOCK_MONOTONIC that a Start or Kill can cut short; a copy,
            // because a Kill meanwhile frees the entry.
            const auto due = next->second.due;
            changed_.wait_until(lock, due);
            continue;
        }
        Entry& entry = next->second;
        const auto late = now - entry.due;
        entry.due += entry.interval * (late / entry.interval + 1);
        const uint32_t id = next->first;
        const std::shared_ptr<Callback> callback = entry.callback;
        running_ = id;
        lock.unlock();
        (*callback)();
        lock.lock();
        running_ = 0;
        changed_.notify_all();
    }
}

MultimediaTimer& SystemMultimediaTimer() {
    static ThreadMultimediaTimer timer;
    return timer;
}

}  // namespace morvek::platform
