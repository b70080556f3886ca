#pragma once

#include <cstdint>
#include <map>

#include "platform/MultimediaTimer.h"

namespace morvek::platform {

// A timer for tests: no thread; callbacks run on the caller's thread when fired.
class ManualMultimediaTimer final : public MultimediaTimer {
public:
    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override;
    bool Kill(uint32_t id) override;

    // Runs the callback of one timer; false for an unknown id.
    bool Fire(uint32_t id);
    // Runs every timer once, in the order they were started.
    void FireAll();
    // Makes every later Start fail.
    void SetStartFails(bool fails) { startFails_ = fails; }

    size_t ActiveCount() const { return timers_.size(); }
    uint32_t IntervalOf(uint32_t id) const;

private:
    struct Entry {
        uint32_t intervalMs;
        std::shared_ptr<Callback> callback;
    };
    std::map<uint32_t, Entry> timers_;
    uint32_t nextId_ = 1;
    bool startFails_ = false;
};

}  // namespace morvek::platform
