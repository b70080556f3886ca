#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/unitInter.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "sprites/MMTimer.h"

namespace morvek {

class VSpriteEngine;
class VQFastPaintBox;

// How a control sits in its parent.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Fired with the control that painted.
using TScreenNotifyEvent = Method<void(VObject* Sender)>;

// The frame driver of one screen: a 1 ms multimedia timer whose ticks run a frame (engine tick,
// then Render) whenever 1000 / Fps milliseconds have passed and nothing else waits in the loop.
// Frames run only while an engine is attached. The drawing side is the screen host's.
// A tick that finds no frame due puts the timer off until the next one is (the 1 ms ticks between
// would find nothing to do), so a busy screen wakes once a frame, not once a millisecond; a screen
// without an engine has no frame to run and sleeps until one is attached.
// A still screen skips the frames that would find nothing to do: after a frame whose tick changed
// nothing (no new stamp, no activity), while no animation runs and no sprite's Update is due, the
// timer sleeps until the frame at which the earliest sprite is due, or at most kStillSleepMs; a new
// stamp or activity from anywhere else (input, a message's handler, a timer) wakes it for the next
// frame. The frames that run keep the pacing: each comes at a tick at which a whole frame period has
// passed, and the tick is handed all the time since the last one. Before the loop hands out a
// message, input or a timer, a still screen's engine is ticked, without a paint, up to the frame it
// would be at had no frame been skipped (never as far as a sprite's due frame): what the handler
// starts then gets the time from that frame on, as on a screen that never rests, not the time the
// screen slept.
class AbstractScreen : private platform::DeadlineSource {
public:
    explicit AbstractScreen(platform::Clock& clock = platform::SystemClock(),
                            platform::MultimediaTimer& timerService = platform::SystemMultimediaTimer(),
                            platform::MessageLoop* loop = platform::MessageLoop::Current());
    // Stops the timer before anything else goes.
    virtual ~AbstractScreen();
    AbstractScreen(const AbstractScreen&) = delete;
    AbstractScreen& operator=(const AbstractScreen&) = delete;

    virtual TAlign GetAlign() = 0;
    virtual void SetAlign(TAlign value) = 0;
    // Paints what changed; nothing here.
    virtual void Render() {}
    virtual void SetHeight(int32_t value) = 0;
    virtual void SetLeft(int32_t value) = 0;
    virtual void SetTop(int32_t value) = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetLeft() = 0;
    virtual int32_t GetTop() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int16_t GetCursor() = 0;
    virtual void SetCursor(int16_t value) = 0;
    virtual void SetOnAfterPaint(TScreenNotifyEvent value) = 0;
    virtual TScreenNotifyEvent GetOnAfterPaint() = 0;
    virtual platform::WindowHandle GetHandle() = 0;
    virtual bool GetSoftwareCursor() { return false; }
    virtual void SetSoftwareCursor(bool) {}
    virtual void SetCursorImage(const std::string&, int32_t, int32_t) {}
    // Not owned; null detaches and stops the frames.
    virtual void SetSpriteEngine(VSpriteEngine* engine);
    virtual void Redraw() = 0;
    virtual void InvalidateRect(const TRect& rect) = 0;
    virtual VQFastPaintBox* GetPaintControl() = 0;

    // Values of 0 or less change nothing; otherwise the measurement starts again at this rate.
    void SetFps(int32_t value);
    int32_t GetFps() const { return Fps; }
    double GetMeasuredFps() const { return MeasuredFps; }
    int32_t GetFrameCount() const { return FrameCount; }
    uint64_t GetLastFrame() const { return LastFrame; }
    uint64_t GetMeasureMark() const { return MeasureMark; }
    bool GetForceFullRepaint() const { return ForceFullRepaint; }
    void SetForceFullRepaint(bool value);
    VSpriteEngine* GetSpriteEngine() const { return Engine; }
    TMMTimer& GetTimer() { return *Timer; }
    bool IsInTick() const { return InTick; }
    platform::Clock& GetClock() const { return Clock; }

    // The timer's handler: a frame when one is due, never inside another. A modal loop run from
    // inside a frame keeps InTick set, so this screen stands still until that loop ends.
    void TimerTick(TAbstractTimer* sender);
    // One frame: the measurement, then the engine's tick with the elapsed time and Render.
    void RunFrame();
    // The whole milliseconds a frame takes at Fps: the first at which elapsed x Fps reaches 1000.
    uint32_t FramePeriodMs() const;
    // The milliseconds from now until a tick next has work: the next frame's time, at least 1
    // (without an engine: a long sleep, which SetSpriteEngine cuts short; on a still screen the
    // frame at which a sprite is next due).
    uint32_t MsUntilNextFrame() const;
    // The last frame's tick changed nothing and nothing is due at the next frame: the frames until
    // a sprite is due or something changes are skipped.
    bool IsStill() const;

    // The longest a still screen sleeps: a change that came without a stamp or a note of activity
    // shows at the latest then.
    static constexpr uint32_t kStillSleepMs = 1000;

protected:
    // The drawing side needs every frame whatever its sprites do (a frame-rate label, a software
    // cursor, a resized buffer to fill).
    virtual bool NeedsEveryFrame() const { return ForceFullRepaint; }
    // Puts the timer off by delayMs.
    void SleepFor(uint32_t delayMs) noexcept;

    platform::Clock& Clock;
    int32_t Fps = 33;
    int32_t FrameCount = 0;
    double MeasuredFps = 33.0;
    uint64_t MeasureMark = 0;
    bool ForceFullRepaint = false;
    std::unique_ptr<TMMTimer> Timer;
    VSpriteEngine* Engine = nullptr;
    uint64_t LastFrame = 0;
    bool InTick = false;

private:
    // Wakes a still screen when the sprites' activity mark has moved since its last frame.
    int64_t MsUntilDue() override;
    void RunDue() override;
    bool ChangedSinceFrame() const;
    // A still screen's engine brought up to the last frame the pacing gives before now, unpainted.
    void CatchUp();

    platform::MessageLoop& Loop;
    // The last frame's tick took a new stamp or noted activity (true until a frame has shown not).
    bool FrameBusy = true;
    // The activity mark after the last frame: its own painting is no change.
    int64_t ActivityMark = 0;
    // The screen rested (skipped frames) since the last frame that ran: that frame starts the rate's
    // measurement again.
    bool Rested = false;
};

}  // namespace morvek
