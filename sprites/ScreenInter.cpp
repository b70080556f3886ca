#include "sprites/ScreenInter.h"

#include <algorithm>
#include <exception>

#include "sprites/Sprites.h"

namespace morvek {
namespace {

// How long a screen without an engine sleeps: no frame can run before SetSpriteEngine, which wakes
// the timer itself; the bound only keeps a lost wake-up from stopping the screen for good.
constexpr uint32_t kNoEngineSleepMs = 1000;

}  // namespace

AbstractScreen::AbstractScreen(platform::Clock& clock, platform::MultimediaTimer& timerService,
                               platform::MessageLoop* loop)
    : Clock(clock), Loop(*loop) {
    LastFrame = Clock.NowMs();
    MeasureMark = LastFrame;
    Timer = std::make_unique<TMMTimer>(timerService, loop);
    Timer->SetInterval(1);
    Timer->SetOnTimer(TTimerEvent::Of<&AbstractScreen::TimerTick>(this));
    Timer->SetEnabled(true);
    Loop.AddDeadlineSource(this);
}

AbstractScreen::~AbstractScreen() {
    Loop.RemoveDeadlineSource(this);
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

void AbstractScreen::SetForceFullRepaint(bool value) {
    if (value == ForceFullRepaint) return;
    ForceFullRepaint = value;
    // A still screen wakes: from now on every frame repaints it all.
    NoteSpriteActivity();
}

void AbstractScreen::SetSpriteEngine(VSpriteEngine* engine) {
    Engine = engine;
    FrameBusy = true;
    // Ticking resumes at once: a frame may have been due for long.
    SleepFor(1);
}

uint32_t AbstractScreen::FramePeriodMs() const {
    return static_cast<uint32_t>((1000 + static_cast<int64_t>(Fps) - 1) / static_cast<int64_t>(Fps));
}

bool AbstractScreen::IsStill() const { return Engine && !FrameBusy && !NeedsEveryFrame() && Engine->MsUntilDue() != 0; }

uint32_t AbstractScreen::MsUntilNextFrame() const {
    // Without an engine no frame runs until one is attached, and attaching one wakes the timer.
    if (!Engine) return kNoEngineSleepMs;
    const uint64_t period = FramePeriodMs();
    uint64_t wait = period;
    if (!FrameBusy && !NeedsEveryFrame()) {
        // The first frame on the frame grid at which the earliest sprite has gathered its time.
        if (const int64_t due = Engine->MsUntilDue(); due != 0)
            wait = due < 0 ? kStillSleepMs
                           : std::min<uint64_t>((static_cast<uint64_t>(due) + period - 1) / period * period,
                                                std::max<uint64_t>(kStillSleepMs, period));
    }
    const uint64_t at = LastFrame + wait;
    const uint64_t now = Clock.NowMs();
    return at > now ? static_cast<uint32_t>(std::min<uint64_t>(at - now, wait)) : 1;
}

bool AbstractScreen::ChangedSinceFrame() const { return Engine && !FrameBusy && SpriteActivityMark() != ActivityMark; }

int64_t AbstractScreen::MsUntilDue() { return ChangedSinceFrame() ? 0 : -1; }

void AbstractScreen::RunDue() {
    // Before the loop hands out anything (a message, input, a timer), so that what it starts starts
    // at the frame it comes in, as on a screen that never rests.
    CatchUp();
    if (!ChangedSinceFrame()) return;
    // The change shows at the next frame the pacing allows; the frames go on until one finds
    // nothing more to do.
    FrameBusy = true;
    SleepFor(MsUntilNextFrame());
}

void AbstractScreen::CatchUp() {
    if (InTick || !Engine || LastFrame == 0 || FrameBusy || NeedsEveryFrame() || ChangedSinceFrame()) return;
    const uint64_t now = Clock.NowMs();
    const uint64_t period = FramePeriodMs();
    if (now < LastFrame || now - LastFrame < period) return;
    uint64_t skipped = (now - LastFrame) / period * period;
    // The frame at which a sprite is due stays the timer's, which paints what it changes: the
    // engine's time goes up to the frame before it at most.
    if (const int64_t due = Engine->MsUntilDue(); due >= 0) {
        if (due == 0) return;
        skipped = std::min<uint64_t>(skipped, (static_cast<uint64_t>(due) - 1) / period * period);
        if (skipped == 0) return;
    }
    LastFrame += skipped;
    Rested = true;
    InTick = true;
    struct Clear {
        bool& inTick;
        ~Clear() { inTick = false; }
    } clear{InTick};
    try {
        // Nothing is due in this time, so the tick changes nothing to paint; were a sprite to change
        // all the same, its new stamp makes the next frame come as for any other change.
        Engine->Tick(static_cast<double>(skipped));
    } catch (...) {
        FrameBusy = true;
        platform::HandleException(std::current_exception());
    }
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
            if (screen.IsStill()) screen.Rested = true;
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
    if (Rested) {
        // The frames skipped while the screen rested are no measure of the rate: the count starts
        // again at the first frame that runs after them.
        Rested = false;
        MeasureMark = now;
        FrameCount = 0;
    }
    const int64_t elapsed = LastFrame == 0 ? 0 : static_cast<int64_t>(now - LastFrame);
    LastFrame = now;
    if (elapsed > 0) {
        // A frame that throws counts as busy: the next one comes at the usual time.
        FrameBusy = true;
        const int64_t before = SpriteActivityMark();
        Engine->Tick(static_cast<double>(elapsed));
        const bool changed = SpriteActivityMark() != before;
        Render();
        FrameBusy = changed;
        ActivityMark = SpriteActivityMark();
    }
}

}  // namespace morvek
