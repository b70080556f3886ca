#include "platform/ManualMultimediaTimer.h"

#include <vector>

namespace morvek::platform {

uint32_t ManualMultimediaTimer::Start(uint32_t intervalMs, uint32_t /*resolutionMs*/, Callback callback) {
    if (startFails_ || intervalMs == 0 || !callback) return 0;
    const uint32_t id = nextId_++;
    timers_[id] = Entry{intervalMs, std::make_shared<Callback>(std::move(callback))};
    return id;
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
    for (const auto& [id, entry] : timers_) ids.push_back(id);
    for (uint32_t id : ids) Fire(id);
}

uint32_t ManualMultimediaTimer::IntervalOf(uint32_t id) const {
    const auto found = timers_.find(id);
    return found == timers_.end() ? 0 : found->second.intervalMs;
}

}  // namespace morvek::platform
