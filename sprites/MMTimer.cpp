#include "sprites/MMTimer.h"

#include <exception>
#include <thread>

#include "platform/WindowMessages.h"

namespace morvek {
namespace {

// How long a timer whose WM_TIMER is in flight sleeps at most: the handler wakes it sooner.
constexpr uint32_t kInFlightMs = 1000;

}  // namespace

void TAbstractTimer::SetEnabled(bool value) {
    if (value == Enabled) return;
    Enabled = value;
    Update();
}

void TAbstractTimer::SetInterval(uint32_t value) {
    if (value == 0) value = 1;
    if (value == Interval) return;
    Interval = value;
    Update();
}

void TAbstractTimer::SetOnTimer(TTimerEvent value) {
    OnTimer = value;
    Update();
}

void TAbstractTimer::SetResolution(uint32_t value) { Resolution = value == 0 ? 1 : value; }

void TAbstractTimer::Update() {
    Stop();
    if (Interval != 0 && Enabled && OnTimer) Start();
}

void TAbstractTimer::DoTimer() {
    if (!OnTimer) return;
    try {
        OnTimer(this);
    } catch (...) {
        platform::HandleException(std::current_exception());
    }
}

TMMTimer::TMMTimer(platform::MultimediaTimer& service, platform::MessageLoop* loop)
    : Service(service), Window([this](platform::Message& message) { WndProc(message); }, loop) {}

TMMTimer::~TMMTimer() {
    // Kill waits for a running callback, so nothing touches this object afterwards.
    try {
        Stop();
    } catch (...) {
    }
}

void TMMTimer::Stop() {
    const uint32_t id = Id.exchange(0);
    if (id == 0) return;
    if (!Service.Kill(id)) throw ETimerKillTimerError();
}

void TMMTimer::Start() {
    Stop();
    Ready = true;
    const uint32_t id = Service.Start(Interval, Resolution, [this] { DoTimer(); });
    if (id == 0) throw ETimerSetTimerError();
    Id = id;
}

void TMMTimer::DelayNext(uint32_t delayMs) {
    if (const uint32_t id = Id.load()) Service.Postpone(id, delayMs);
    Delayed = true;
}

void TMMTimer::DoTimer() {
    bool expected = true;
    if (!Ready.compare_exchange_strong(expected, false)) return;
    // Until the message is handled every callback would find it in flight and do nothing: the
    // timer sleeps meanwhile, and the handler sets the next callback. Put off before the post, so
    // that the handler's choice comes last.
    const uint32_t id = Id.load();
    if (id != 0) Service.Postpone(id, kInFlightMs);
    // A full queue refuses the post: stay ready, or no tick would ever come again.
    if (!Window.Post(platform::WM_TIMER, 0, 0)) {
        Ready = true;
        if (id != 0) Service.Postpone(id, Interval);
    }
}

void TMMTimer::WndProc(platform::Message& message) {
    if (message.Msg != platform::WM_TIMER) return;
    // A frame waits while anything else does, so input and the network stay ahead of painting. The
    // loop itself then hands out the waiting messages in order: pumping here would run whatever they
    // open (a modal box, say) inside this tick and freeze the next ones behind it. A message still
    // queued from before a Stop fires nothing.
    Delayed = false;
    if (Id.load() != 0 && !Window.Loop().AnyMessageWaiting()) {
        TAbstractTimer::DoTimer();
        // The rest of the time slice goes to other threads. A loop with nothing queued sleeps next,
        // which gives it up anyway: a yield there would only cost a switch and a wake-up.
        if (Window.Loop().AnyQueuedWork()) std::this_thread::yield();
    }
    Ready = true;
    // The period goes on from here unless OnTimer chose otherwise; a skipped tick looks again one
    // interval later, as before.
    if (!Delayed) DelayNext(Interval);
}

TWinTimer::TWinTimer(platform::MessageLoop* loop)
    : Window([this](platform::Message& message) { WndProc(message); }, loop) {}

TWinTimer::~TWinTimer() {
    try {
        Stop();
    } catch (...) {
    }
}

void TWinTimer::Stop() {
    if (!Running) return;
    Running = false;
    if (!Window.KillTimer(kTimerId)) throw ETimerKillTimerError();
}

void TWinTimer::Start() {
    Stop();
    if (!Window.SetTimer(kTimerId, Interval)) throw ETimerSetTimerError();
    Running = true;
}

void TWinTimer::WndProc(platform::Message& message) {
    if (message.Msg == platform::WM_TIMER && message.WParam == kTimerId) DoTimer();
}

}  // namespace morvek
