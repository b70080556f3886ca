/*
 * Implements MultimediaTimer for tests: timers live in a map ordered by id and run only when a
 * test calls Fire, FireAll or FireDue. With a clock, Start and Postpone set each due time, and
 * FireDue moves it past now before running the callbacks. Without one, due times stay 0, NextDue
 * gives UINT64_MAX and FireDue does nothing.
 */
#include "platform/ManualMultimediaTimer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace morvek::platform {

uint32_t ManualMultimediaTimer::Start(uint32_t intervalMs, uint32_t /*resolutionMs*/, Callback callback) {
    // 0 is the failure id; ids count up from 1, so map order is start order.
    if (startFails_ || intervalMs == 0 || !callback) return 0;
    const uint32_t id = nextId_++;
    // The callback is held by shared_ptr so that Fire can keep it alive while it runs, even when
    // it kills its own timer.
    timers_[id] = Entry{intervalMs, std::make_shared<Callback>(std::move(callback)),
                        clock_ ? clock_->NowMs() + intervalMs : 0, 0};
    return id;
}

bool ManualMultimediaTimer::Postpone(uint32_t id, uint32_t delayMs) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return false;
    // A zero delay is raised to 1 ms.
    delayMs = std::max<uint32_t>(delayMs, 1);
    found->second.postponedBy = delayMs;
    if (clock_) found->second.dueMs = clock_->NowMs() + delayMs;
    return true;
}

uint32_t ManualMultimediaTimer::PostponedBy(uint32_t id) const {
    const auto found = timers_.find(id);
    return found == timers_.end() ? 0 : found->second.postponedBy;
}

uint64_t ManualMultimediaTimer::NextDue() const {
    uint64_t earliest = std::numeric_limits<uint64_t>::max();
    if (!clock_) return earliest;
    for (const auto& [id, entry] : timers_) earliest = std::min(earliest, entry.dueMs);
    return earliest;
}

size_t ManualMultimediaTimer::FireDue() {
    if (!clock_) return 0;
    const uint64_t now = clock_->NowMs();
    std::vector<uint32_t> due;
    for (auto& [id, entry] : timers_) {
        if (entry.dueMs > now) continue;
        // Skips every missed period: interval 100, due 1000, now 1250 gives 1000 + 100 * (250 /
        // 100 + 1) = 1300.
        entry.dueMs += entry.intervalMs * ((now - entry.dueMs) / entry.intervalMs + 1);
        due.push_back(id);
    }
    size_t fired = 0;
    // Ids are gathered first because callbacks may start or kill timers; a timer killed by an
    // earlier callback is skipped and not counted.
    for (uint32_t id : due) fired += Fire(id) ? 1 : 0;
    return fired;
}

bool ManualMultimediaTimer::Kill(uint32_t id) { return timers_.erase(id) > 0; }

bool ManualMultimediaTimer::Fire(uint32_t id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return false;
    // A copy: the callback may kill its own timer.
    const std::shared_ptr<Callback> callback = found->second.callback;
    (*callback)();
    return true;
}

void ManualMultimediaTimer::FireAll() {
    std::vector<uint32_t> ids;
    // Timers started during this pass wait for the next one.
    for (const auto& [id, entry] : timers_) ids.push_back(id);
    for (uint32_t id : ids) Fire(id);
}

uint32_t ManualMultimediaTimer::IntervalOf(uint32_t id) const {
    const auto found = timers_.find(id);
    return found == timers_.end() ? 0 : found->second.intervalMs;
}

}  // namespace morvek::platform
