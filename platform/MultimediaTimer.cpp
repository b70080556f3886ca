/*
 * Provides two periodic-callback timers behind the same Start, Kill and Postpone calls.
 * ThreadMultimediaTimer runs callbacks on a thread of its own, started with the first timer, which
 * polls a timerfd armed at the earliest deadline together with an eventfd that the destructor
 * writes to stop it. LoopMultimediaTimer registers as a deadline source of a MessageLoop instead,
 * so its callbacks run on the loop thread from RunDue, while the loop computes its sleep from
 * MsUntilDue. Both record running_, so a Kill from another thread can wait out a callback in
 * progress, and SystemMultimediaTimer hands out a single process-wide thread timer.
 */
#include "platform/MultimediaTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <utility>
#include <vector>

namespace morvek::platform {

// Either descriptor may fail and be negative; poll ignores a negative descriptor, and without a
// timerfd the thread uses poll's own timeout.
ThreadMultimediaTimer::ThreadMultimediaTimer()
    : timerFd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadMultimediaTimer::~ThreadMultimediaTimer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // The eventfd write ends the thread's poll, after which it sees stop_ and leaves its loop.
    if (stopFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    }
    // Joined before the descriptors close, so the thread never polls a closed descriptor.
    if (thread_.joinable()) thread_.join();
    if (timerFd_ >= 0) ::close(timerFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
}

void ThreadMultimediaTimer::ArmLocked() {
    itimerspec when{};
    // With no timers the zeroed itimerspec disarms the timerfd.
    if (!timers_.empty()) {
        const auto next = std::min_element(timers_.begin(), timers_.end(),
                                           [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        // steady_clock is CLOCK_MONOTONIC; a deadline already past fires at once (0 would disarm).
        const auto ns = std::max<int64_t>(next->second.due.time_since_epoch().count(), 1);
        when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    if (timerFd_ >= 0) ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

uint32_t ThreadMultimediaTimer::Start(uint32_t intervalMs, uint32_t /*resolutionMs*/, Callback callback) {
    // Returns 0, never a valid id, for a zero interval, an empty callback or a timer being
    // destroyed.
    if (intervalMs == 0 || !callback) return 0;
    std::lock_guard lock(mutex_);
    if (stop_) return 0;
    const uint32_t id = nextId_++;
    // On wrap-around, ids restart at 1, skipping 0.
    if (nextId_ == 0) nextId_ = 1;
    const std::chrono::nanoseconds interval = std::chrono::milliseconds(intervalMs);
    timers_[id] =
        Entry{interval, std::chrono::steady_clock::now() + interval, std::make_shared<Callback>(std::move(callback))};
    // The thread starts with the first timer and then lives until destruction.
    if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
    ArmLocked();
    return id;
}

bool ThreadMultimediaTimer::Kill(uint32_t id) {
    std::unique_lock lock(mutex_);
    // Erased first so the thread cannot start this timer again; a callback already running for
    // this id is then waited out.
    if (timers_.erase(id) == 0) return false;
    ArmLocked();
    // Inside its own callback the kill cannot wait for that callback.
    if (std::this_thread::get_id() != thread_.get_id()) changed_.wait(lock, [this, id] { return running_ != id; });
    return true;
}

bool ThreadMultimediaTimer::Postpone(uint32_t id, uint32_t delayMs) {
    std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end()) return false;
    // A delay of 0 becomes 1 ms; the interval is kept, and later ticks follow from the new due
    // time.
    found->second.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<uint32_t>(delayMs, 1));
    // The sleeping thread is not woken: its timerfd now expires at the new earliest deadline.
    ArmLocked();
    return true;
}

void ThreadMultimediaTimer::ThreadMain() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Recomputed each round, since Start, Kill and Postpone change the timers while the thread
        // is unlocked.
        const auto next = std::min_element(timers_.begin(), timers_.end(),
                                           [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        const auto now = std::chrono::steady_clock::now();
        if (next == timers_.end() || next->second.due > now) {
            // Every change re-arms the timerfd under the lock, so what it holds is the earliest
            // deadline, whoever set it last.
            ArmLocked();
            // Without a timerfd the poll's own time-out is the deadline.
            int timeoutMs = -1;
            if (timerFd_ < 0 && next != timers_.end())
                timeoutMs =
                    static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next->second.due - now).count());
            lock.unlock();
            pollfd waits[2] = {{timerFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            ::poll(waits, 2, timeoutMs);
            if (waits[0].revents & POLLIN) {
                // Reading drains the expiration count, so the timerfd is not readable again until
                // the next arming fires.
                uint64_t expirations = 0;
                [[maybe_unused]] const ssize_t read = ::read(timerFd_, &expirations, sizeof expirations);
            }
            lock.lock();
            continue;
        }
        Entry& entry = next->second;
        const auto late = now - entry.due;
        // Skips missed periods instead of firing them all: due 100 ms, interval 30 and now 175
        // give late 75, 75/30 = 2, and a new due time of 100 + 30 × 3 = 190.
        entry.due += entry.interval * (late / entry.interval + 1);
        const uint32_t id = next->first;
        // Held through its own shared_ptr, so a Kill that erases the entry during the call does
        // not destroy the callback while it runs.
        const std::shared_ptr<Callback> callback = entry.callback;
        running_ = id;
        lock.unlock();
        (*callback)();
        lock.lock();
        running_ = 0;
        changed_.notify_all();
    }
}

LoopMultimediaTimer::LoopMultimediaTimer(MessageLoop& loop, Clock& clock) : loop_(loop), clock_(clock) {
    // AddDeadlineSource and RemoveDeadlineSource assert the loop thread, so this object is made
    // and destroyed there.
    loop_.AddDeadlineSource(this);
}

LoopMultimediaTimer::~LoopMultimediaTimer() { loop_.RemoveDeadlineSource(this); }

uint32_t LoopMultimediaTimer::Start(uint32_t intervalMs, uint32_t /*resolutionMs*/, Callback callback) {
    if (intervalMs == 0 || !callback) return 0;
    uint32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (nextId_ == 0) nextId_ = 1;
        // Due times come from the supplied Clock, the same one the loop's timers use.
        timers_[id] = Entry{intervalMs, clock_.NowMs() + intervalMs, std::make_shared<Callback>(std::move(callback))};
    }
    // A start from another thread wakes the loop to recompute its sleep; on the loop thread the
    // next wait reads MsUntilDue anyway.
    if (!loop_.IsLoopThread()) loop_.Wake();
    return id;
}

bool LoopMultimediaTimer::Kill(uint32_t id) {
    std::unique_lock lock(mutex_);
    if (timers_.erase(id) == 0) return false;
    // On the loop thread a running callback is the caller itself.
    if (!loop_.IsLoopThread()) changed_.wait(lock, [this, id] { return running_ != id; });
    return true;
}

bool LoopMultimediaTimer::Postpone(uint32_t id, uint32_t delayMs) {
    {
        std::lock_guard lock(mutex_);
        const auto found = timers_.find(id);
        if (found == timers_.end()) return false;
        found->second.dueMs = clock_.NowMs() + std::max<uint32_t>(delayMs, 1);
    }
    if (!loop_.IsLoopThread()) loop_.Wake();
    return true;
}

int64_t LoopMultimediaTimer::MsUntilDue() {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return -1;
    uint64_t earliest = UINT64_MAX;
    for (const auto& [id, entry] : timers_) earliest = std::min(earliest, entry.dueMs);
    const uint64_t now = clock_.NowMs();
    // Example: earliest 2000 and now 1950 give 50; a deadline already past gives 0; the gap is
    // capped at INT32_MAX.
    return earliest > now ? static_cast<int64_t>(std::min<uint64_t>(earliest - now, INT32_MAX)) : 0;
}

void LoopMultimediaTimer::RunDue() {
    std::unique_lock lock(mutex_);
    // Each timer due now fires once, in the order of their deadlines; what a callback starts or
    // postpones waits for the next round.
    const uint64_t now = clock_.NowMs();
    std::vector<std::pair<uint64_t, uint32_t>> due;
    for (const auto& [id, entry] : timers_)
        if (entry.dueMs <= now) due.emplace_back(entry.dueMs, id);
    // Sorted by due time, with the id breaking ties.
    std::sort(due.begin(), due.end());
    for (const auto& [dueMs, id] : due) {
        const auto found = timers_.find(id);
        // Checked again because an earlier callback ran unlocked and may have killed or postponed
        // this timer.
        if (found == timers_.end() || found->second.dueMs > now) continue;
        Entry& entry = found->second;
        // Example: due 1000, interval 40 and now 1090 give 1000 + 40 × (90/40 + 1) = 1120.
        entry.dueMs += uint64_t(entry.interval) * ((now - entry.dueMs) / entry.interval + 1);
        const std::shared_ptr<Callback> callback = entry.callback;
        running_ = id;
        lock.unlock();
        try {
            (*callback)();
        } catch (...) {
            // A callback's exception goes to the application handler, and the remaining due timers
            // still run.
            HandleException(std::current_exception());
        }
        lock.lock();
        running_ = 0;
        changed_.notify_all();
    }
}

MultimediaTimer& SystemMultimediaTimer() {
    // A function-local static, initialised once on first use even with concurrent callers and
    // destroyed at exit.
    static ThreadMultimediaTimer timer;
    return timer;
}

}  // namespace morvek::platform
