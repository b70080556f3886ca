#include "sprites/ScreenInter.h"

#include "sprites/Sprites.h"

namespace morvek {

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
}

void AbstractScreen::TimerTick(TAbstractTimer*) {
    if (InTick) return;
    InTick = true;
    // Cleared however the frame ends, so a frame that throws does not stop the next ones.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{InTick};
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
