#pragma once

#include <cstdint>
#include <map>

#include "platform/Clock.h"
#include "platform/MultimediaTimer.h"

namespace morvek::platform {

// A timer for tests: no thread; callbacks run on the caller's thread when fired. Given a clock, it
// also keeps each timer's due time as the real one would (periods, postponements), for tests that
// count how often a timer would have woken.
class ManualMultimediaTimer final : public MultimediaTimer {
public:
    explicit ManualMultimediaTimer(const Clock* clock = nullptr) : clock_(clock) {}

    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override;
    bool Kill(uint32_t id) override;
    // Remembers the delay; with a clock the timer's due time moves.
    bool Postpone(uint32_t id, uint32_t delayMs) override;

    // Runs the callback of one timer; false for an unknown id.
    bool Fire(uint32_t id);
    // Runs every timer once, in the order they were started.
    void FireAll();
    // Makes every later Start fail.
    void SetStartFails(bool fails) { startFails_ = fails; }

    size_t ActiveCount() const { return timers_.size(); }
    uint32_t IntervalOf(uint32_t id) const;
    // The delay of the timer's last Postpone since it started; 0 when none came.
    uint32_t PostponedBy(uint32_t id) const;

    // With a clock: the earliest due time of any timer (UINT64_MAX: none), and firing every timer
    // whose time has come once, each then due at its next period after now, as a late real timer
    // skips what it missed. Returns the callbacks run.
    uint64_t NextDue() const;
    size_t FireDue();

private:
    struct Entry {
        uint32_t intervalMs;
        std::shared_ptr<Callback> callback;
        uint64_t dueMs = 0;
        uint32_t postponedBy = 0;
    };
    const Clock* clock_;
    std::map<uint32_t, Entry> timers_;
    uint32_t nextId_ = 1;
    bool startFails_ = false;
};

}  // namespace morvek::platform
