#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Exception.h"
#include "foundation/Method.h"
#include "foundation/unitInter.h"
#include "platform/HiddenWindow.h"
#include "platform/MultimediaTimer.h"

namespace morvek {

class ETimerError : public Exception {
public:
    using Exception::Exception;
};

class ETimerSetTimerError : public ETimerError {
public:
    ETimerSetTimerError() : ETimerError("Timer error, Set Timer Error. ") {}
};

class ETimerKillTimerError : public ETimerError {
public:
    ETimerKillTimerError() : ETimerError("Timer error, Kill Timer Error. ") {}
};

class TAbstractTimer;
// Fired with the timer.
using TTimerEvent = Method<void(TAbstractTimer*)>;

// A timer that runs while Enabled, with a positive Interval and an OnTimer handler. Every change
// that matters re-arms it at once; a failure to arm or disarm raises to whoever changed it.
class TAbstractTimer : public VObject {
public:
    TAbstractTimer() = default;
    TAbstractTimer(const TAbstractTimer&) = delete;
    TAbstractTimer& operator=(const TAbstractTimer&) = delete;

    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool value);
    uint32_t GetInterval() const { return Interval; }
    // 0 becomes 1.
    void SetInterval(uint32_t value);
    const TTimerEvent& GetOnTimer() const { return OnTimer; }
    // Re-arms even when the handler is the same.
    void SetOnTimer(TTimerEvent value);
    uint32_t GetResolution() const { return Resolution; }

    // Stop, then Start when Interval is not 0, Enabled is true and OnTimer is set.
    virtual void Update();
    virtual void Stop() {}
    virtual void Start() {}
    // Fires OnTimer; what the handler throws goes to the application's exception handler and the
    // timer goes on.
    virtual void DoTimer();
    // 0 becomes 1; used from the next Start on.
    virtual void SetResolution(uint32_t value);

protected:
    bool Enabled = false;
    uint32_t Interval = 1;
    TTimerEvent OnTimer;
    uint32_t Resolution = 1;
};

// A periodic multimedia timer whose callback only posts WM_TIMER to a hidden window, one at a time;
// OnTimer then runs on the loop thread.
class TMMTimer final : public TAbstractTimer {
public:
    explicit TMMTimer(platform::MultimediaTimer& service = platform::SystemMultimediaTimer(),
                      platform::MessageLoop* loop = platform::MessageLoop::Current());
    ~TMMTimer() override;

    void Stop() override;
    void Start() override;
    // Timer thread: posts WM_TIMER unless one is in flight.
    void DoTimer() override;

    // The next callback no sooner than delayMs from now (at least 1), then the interval again: for an
    // owner that knows nothing is due before, called from OnTimer. Nothing while stopped.
    void DelayNext(uint32_t delayMs);

    // True when no WM_TIMER of this timer is in flight.
    bool IsReady() const { return Ready.load(); }
    // The multimedia timer's id, 0 while stopped.
    uint32_t TimerId() const { return Id; }
    platform::WindowHandle Handle() const { return Window.Handle(); }

private:
    void WndProc(platform::Message& message);

    platform::MultimediaTimer& Service;
    platform::HiddenWindow Window;
    // Read by the callback thread too.
    std::atomic<uint32_t> Id{0};
    // OnTimer chose when the next callback comes.
    bool Delayed = false;
    // The callback thread and the loop thread both touch it.
    std::atomic<bool> Ready{true};
};

// A window timer (id 1) of the loop: WM_TIMER fires OnTimer directly.
class TWinTimer final : public TAbstractTimer {
public:
    static constexpr uintptr_t kTimerId = 1;

    explicit TWinTimer(platform::MessageLoop* loop = platform::MessageLoop::Current());
    ~TWinTimer() override;

    void Stop() override;
    void Start() override;
    bool IsRunning() const { return Running; }
    platform::WindowHandle Handle() const { return Window.Handle(); }

private:
    void WndProc(platform::Message& message);

    platform::HiddenWindow Window;
    bool Running = false;
};

}  // namespace morvek
