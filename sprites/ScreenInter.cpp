#include "sprites/ScreenInter.h"

#include <algorithm>

#include "sprites/Sprites.h"

namespace morvek {
namespace {

// How long a screen without an engine sleeps: no frame can run before SetSpriteEngine, which wakes
// the timer itself; the bound only keeps a lost wake-up from stopping the screen for good.
constexpr uint32_t kNoEngineSleepMs = 1000;

}  // namespace

AbstractScreen::AbstractScreen(platform::Clock& clock, platform::MultimediaTimer& timerService,
                               platform::MessageLoop* loop)
    : Clock(clock) {
    LastFrame = Clock.NowMs();
    MeasureMark = LastFrame;
    Timer = std::make_unique<TMMTimer>(timerService, loop);
    Timer->SetInterval(1);
    Timer->SetOnTimer(TTimerEvent::Of<&AbstractScreen::TimerTick>(this));
    Timer->SetEnabled(true);
}

AbstractScreen::~AbstractScreen() {
    // The timer's destructor kills the multimedia timer and waits for a running callback.
    Timer.reset();
}

void AbstractScreen::SetFps(int32_t value) {
    if (value <= 0) return;
    Fps = value;
    MeasuredFps = value;
    FrameCount = 0;
    MeasureMark = Clock.NowMs();
    // A shorter period may be due sooner than the tick that was put off.
    SleepFor(1);
}

void AbstractScreen::SetSpriteEngine(VSpriteEngine* engine) {
    Engine = engine;
    // Ticking resumes at once: a frame may have been due for long.
    SleepFor(1);
}

uint32_t AbstractScreen::FramePeriodMs() const {
    return static_cast<uint32_t>((1000 + static_cast<int64_t>(Fps) - 1) / static_cast<int64_t>(Fps));
}

uint32_t AbstractScreen::MsUntilNextFrame() const {
    // Without an engine no frame runs until one is attached, and attaching one wakes the timer.
    if (!Engine) return kNoEngineSleepMs;
    const uint64_t period = FramePeriodMs();
    const uint64_t due = LastFrame + period;
    const uint64_t now = Clock.NowMs();
    return due > now ? static_cast<uint32_t>(std::min<uint64_t>(due - now, period)) : 1;
}

void AbstractScreen::SleepFor(uint32_t delayMs) noexcept {
    if (!Timer) return;
    try {
        Timer->DelayNext(delayMs);
    } catch (...) {
        // The timer keeps its 1 ms period: only the wake-ups saved are lost.
    }
}

void AbstractScreen::TimerTick(TAbstractTimer*) {
    // Inside a modal loop run from a frame: nothing can happen here before that frame ends, and
    // its end puts the timer off again.
    if (InTick) {
        SleepFor(FramePeriodMs());
        return;
    }
    InTick = true;
    // Cleared however the frame ends, so a frame that throws does not stop the next ones.
    struct Clear {
        AbstractScreen& screen;
        ~Clear() {
            screen.InTick = false;
            screen.SleepFor(screen.MsUntilNextFrame());
        }
    } clear{*this};
    const uint64_t now = Clock.NowMs();
    if (static_cast<double>(now - LastFrame) * Fps >= 1000.0) RunFrame();
}

void AbstractScreen::RunFrame() {
    if (!Engine) return;
    const uint64_t now = Clock.NowMs();
    ++FrameCount;
    if (FrameCount % 15 == 0) {
        MeasuredFps = now == MeasureMark ? 0.0 : 15000.0 / static_cast<double>(now - MeasureMark);
        MeasureMark = now;
        FrameCount = 0;
    }
    const int64_t elapsed = LastFrame == 0 ? 0 : static_cast<int64_t>(now - LastFrame);
    LastFrame = now;
    if (elapsed > 0) {
        Engine->Tick(static_cast<double>(elapsed));
        Render();
    }
}

}  // namespace morvek
