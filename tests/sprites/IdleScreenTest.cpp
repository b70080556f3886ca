// What a screen costs while nothing moves: its timer's wake-ups and the window's presents, counted
// on the null window with a timer service that keeps due times as the real one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/Actions.h"
#include "sprites/EditSprite.h"
#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/q_Impl.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/sprites/MemoTestSupport.h"

namespace morvek {
namespace {

// A background and, when asked, a caret that changes its look every 500 ms of its own updates.
class SceneSprite final : public AbstractSprite {
public:
    SceneSprite(TRect bounds, int32_t blinkMs, std::vector<int32_t>& updates) : blinkMs_(blinkMs), updates_(updates) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    void Update(int32_t elapsedMs) override {
        updates_.push_back(elapsedMs);
        if (blinkMs_ == 0) return;
        sinceBlink_ += elapsedMs;
        if (sinceBlink_ < blinkMs_) return;
        sinceBlink_ -= blinkMs_;
        on_ = !on_;
        Touch();
    }
    void Draw(AbstractSurface& surface) override {
        surface.GetCanvas().FillRect(GetAbsoluteRect(), on_ ? 0xFFFFFFFF : 0xFF204060, false);
    }

private:
    const int32_t blinkMs_;
    std::vector<int32_t>& updates_;
    int32_t sinceBlink_ = 0;
    bool on_ = false;
};

// A picture with the base's empty Update: nothing is ever due on its own.
class StillSprite final : public AbstractSprite {
public:
    explicit StillSprite(TRect bounds) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), 0xFF204060, false); }
};

// The caret of SceneSprite as an edit box has it: it turns when more than blinkMs have gathered,
// says when that is, and records when it turned. Over it, it shows whether the pointer is on it,
// which it notices only in its update.
class DueSprite final : public AbstractSprite {
public:
    DueSprite(TRect bounds, int32_t blinkMs, platform::Clock& clock, std::vector<uint64_t>& turns)
        : blinkMs_(blinkMs), clock_(clock), turns_(turns) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    void Update(int32_t elapsedMs) override {
        AbstractSprite::Update(elapsedMs);
        if (shownHover_ != GetHovered()) {
            shownHover_ = GetHovered();
            Touch();
        }
        if (blinkMs_ == 0) return;
        gathered_ += elapsedMs;
        if (gathered_ <= blinkMs_) return;
        gathered_ = 0;
        on_ = !on_;
        turns_.push_back(clock_.NowMs());
        Touch();
    }
    int32_t UpdateDueMs() const override {
        if (shownHover_ != GetHovered()) return 0;
        return blinkMs_ == 0 ? kUpdateNeverDue : std::max(blinkMs_ - gathered_ + 1, 0);
    }
    void Draw(AbstractSurface& surface) override {
        surface.GetCanvas().FillRect(GetAbsoluteRect(), on_ || shownHover_ ? 0xFFFFFFFF : 0xFF204060, false);
    }

private:
    const int32_t blinkMs_;
    platform::Clock& clock_;
    std::vector<uint64_t>& turns_;
    int32_t gathered_ = 0;
    bool on_ = false;
    bool shownHover_ = false;
};

// What a screen's sprites are: ticked every frame (their Update says nothing), or saying when
// their Update is due.
enum class Sprites { Ticked, Declared };

// One screen on its own clock, loop, window and timer service.
struct Screen {
    Screen(int32_t blinkMs, Sprites kind) : Screen(blinkMs, true, kind) {}
    explicit Screen(int32_t blinkMs, bool attached = true, Sprites kind = Sprites::Ticked) {
        if (kind == Sprites::Ticked) {
            engine.AddSprite(std::make_unique<SceneSprite>(TRect{0, 0, 800, 600}, 0, updates));
            engine.AddSprite(std::make_unique<SceneSprite>(TRect{100, 100, 102, 116}, blinkMs, updates));
        } else {
            engine.AddSprite(std::make_unique<StillSprite>(TRect{0, 0, 800, 600}));
            caret = engine.AddSprite(std::make_unique<DueSprite>(TRect{100, 100, 102, 116}, blinkMs, clock, turns));
        }
        screen.SetFps(35);
        if (!attached) return;
        screen.SetSpriteEngine(&engine);
        // The first frames paint everything; what is counted starts after them.
        for (int i = 0; i < 100; ++i) EveryMillisecond();
        window.ClearLogs();
        updates.clear();
        wakeUps = 0;
    }
    ~Screen() { screen.SetSpriteEngine(nullptr); }

    // The timer as the system runs it: each callback when its due time comes, postponed or not.
    void RealTimer(uint64_t ms) {
        const uint64_t end = clock.NowMs() + ms;
        while (timers.NextDue() <= end) {
            clock.Advance(timers.NextDue() - clock.NowMs());
            wakeUps += timers.FireDue();
            loop.ProcessMessages();
        }
        clock.Advance(end - clock.NowMs());
    }
    // The reference: a callback every millisecond whatever was asked.
    void EveryMillisecond() {
        clock.Advance(1);
        timers.FireAll();
        ++wakeUps;
        loop.ProcessMessages();
    }

    platform::FakeClock clock;
    platform::ManualMultimediaTimer timers{&clock};
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timers};
    VSpriteEngine engine;
    std::vector<int32_t> updates;
    std::vector<uint64_t> turns;
    DueSprite* caret = nullptr;
    size_t wakeUps = 0;
};

// Counts the callbacks of the timers it hands out: each one is a wake-up of the loop that runs them.
class CountingTimer final : public platform::MultimediaTimer {
public:
    explicit CountingTimer(platform::MultimediaTimer& inner) : inner_(inner) {}
    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override {
        return inner_.Start(intervalMs, resolutionMs, [this, callback = std::move(callback)] {
            ++callbacks;
            callback();
        });
    }
    bool Kill(uint32_t id) override { return inner_.Kill(id); }
    bool Postpone(uint32_t id, uint32_t delayMs) override { return inner_.Postpone(id, delayMs); }
    size_t callbacks = 0;

private:
    platform::MultimediaTimer& inner_;
};

// The same scene on the timers the program uses, which the loop runs in its own sleep.
struct LoopScreen {
    explicit LoopScreen(int32_t blinkMs, Sprites kind = Sprites::Ticked) {
        if (kind == Sprites::Ticked) {
            engine.AddSprite(std::make_unique<SceneSprite>(TRect{0, 0, 800, 600}, 0, updates));
            engine.AddSprite(std::make_unique<SceneSprite>(TRect{100, 100, 102, 116}, blinkMs, updates));
        } else {
            engine.AddSprite(std::make_unique<StillSprite>(TRect{0, 0, 800, 600}));
            engine.AddSprite(std::make_unique<DueSprite>(TRect{100, 100, 102, 116}, blinkMs, clock, turns));
        }
        screen.SetFps(35);
        screen.SetSpriteEngine(&engine);
        for (int i = 0; i < 100; ++i) Millisecond();
        window.ClearLogs();
        updates.clear();
        counting.callbacks = 0;
    }
    ~LoopScreen() { screen.SetSpriteEngine(nullptr); }
    // The loop's clock moves on by one millisecond and the loop runs what has come due.
    void Millisecond() {
        clock.Advance(1);
        loop.ProcessMessages();
    }

    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::LoopMultimediaTimer timers{loop, clock};
    CountingTimer counting{timers};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, counting};
    VSpriteEngine engine;
    std::vector<int32_t> updates;
    std::vector<uint64_t> turns;
};

TEST(IdleScreenTest, AStillScreenWakesOncePerFrameAndPresentsOnlyWhatChanged) {
    struct Case {
        const char* name;
        int32_t blinkMs;
        size_t presents;  // in one second
    };
    for (const Case c : {Case{"still", 0, 0}, Case{"caret", 500, 2}}) {
        SCOPED_TRACE(c.name);
        Screen sleeping(c.blinkMs);
        sleeping.RealTimer(1000);
        Screen ticking(c.blinkMs);
        for (int ms = 0; ms < 1000; ++ms) ticking.EveryMillisecond();

        // The same frames at the same times (35 fps: one each 29 ms, each updating both sprites).
        EXPECT_EQ(sleeping.updates, ticking.updates);
        EXPECT_EQ(sleeping.updates.size(), 2u * (1000 / 29));
        EXPECT_EQ(sleeping.window.Presents().size(), c.presents);
        EXPECT_EQ(ticking.window.Presents().size(), c.presents);
        // One wake-up a frame, where ticking every millisecond woke a thousand times.
        EXPECT_LE(sleeping.wakeUps, 1000u / 29 + 2);
        EXPECT_EQ(ticking.wakeUps, 1000u);

        // Run by the loop itself: the same frames, and again one callback a frame.
        LoopScreen inLoop(c.blinkMs);
        for (int ms = 0; ms < 1000; ++ms) inLoop.Millisecond();
        EXPECT_EQ(inLoop.updates, ticking.updates);
        EXPECT_EQ(inLoop.window.Presents().size(), c.presents);
        EXPECT_LE(inLoop.counting.callbacks, 1000u / 29 + 2);
    }
}

// A screen whose engine is not attached yet (the main form behind the login dialog) has no frame to
// run: it sleeps instead of looking once a frame, and the frames begin at the same times as on a
// screen ticked every millisecond once an engine comes.
TEST(IdleScreenTest, AScreenWithoutAnEngineSleepsUntilOneIsAttached) {
    Screen sleeping(500, false);
    Screen ticking(500, false);
    sleeping.RealTimer(10000);
    for (int ms = 0; ms < 10000; ++ms) ticking.EveryMillisecond();
    EXPECT_TRUE(sleeping.updates.empty());
    EXPECT_LE(sleeping.wakeUps, 12u);
    // What the window shows of itself (its first paint) and nothing more.
    EXPECT_EQ(sleeping.window.Presents().size(), ticking.window.Presents().size());

    // Attached between two ticks, at a time that is no multiple of any period.
    for (Screen* s : {&sleeping, &ticking}) {
        s->clock.Advance(7);
        s->screen.SetSpriteEngine(&s->engine);
    }
    sleeping.RealTimer(1000);
    for (int ms = 0; ms < 1000; ++ms) ticking.EveryMillisecond();
    EXPECT_FALSE(sleeping.updates.empty());
    EXPECT_EQ(sleeping.updates, ticking.updates);
    EXPECT_EQ(sleeping.window.Presents().size(), ticking.window.Presents().size());
}

// A tick that finds messages waiting runs no frame and puts nothing off: the next millisecond looks
// again, so input stays ahead of painting and the frame is late by a millisecond only.
TEST(IdleScreenTest, ATickSkippedForWaitingMessagesLooksAgainTheNextMillisecond) {
    Screen screen(0);
    screen.RealTimer(30);
    const size_t frames = screen.updates.size();
    platform::HiddenWindow other([](platform::Message&) {}, &screen.loop);
    screen.clock.Advance(screen.timers.NextDue() - screen.clock.NowMs());
    screen.timers.FireDue();              // the frame's tick is posted
    other.Post(platform::WM_USER, 0, 0);  // and a message comes behind it
    screen.loop.ProcessMessages();
    EXPECT_EQ(screen.updates.size(), frames);
    EXPECT_EQ(screen.timers.NextDue(), screen.clock.NowMs() + 1);
    screen.RealTimer(1);
    EXPECT_EQ(screen.updates.size(), frames + 2);
}

// Sprites that say when their Update is next due let a still screen skip the frames between: a
// screen with nothing due wakes about once a kStillSleepMs and presents nothing, and a caret turns
// at the same times as on a screen ticked every millisecond, with a wake-up for each turn only.
TEST(IdleScreenTest, AScreenWhoseSpritesHaveNothingDueSleepsUntilOneIs) {
    struct Case {
        const char* name;
        int32_t blinkMs;
        size_t turns;  // in ten seconds: one every 522 ms (18 frames of 29 ms gather more than 500)
    };
    for (const Case c : {Case{"still", 0, 0}, Case{"caret", 500, 19}}) {
        SCOPED_TRACE(c.name);
        Screen sleeping(c.blinkMs, true, Sprites::Declared);
        Screen ticking(c.blinkMs, true, Sprites::Declared);
        sleeping.turns.clear();
        ticking.turns.clear();
        sleeping.RealTimer(10000);
        for (int ms = 0; ms < 10000; ++ms) ticking.EveryMillisecond();

        EXPECT_EQ(ticking.turns.size(), c.turns);
        EXPECT_EQ(sleeping.turns, ticking.turns);
        EXPECT_EQ(sleeping.window.Presents().size(), c.turns);
        EXPECT_EQ(ticking.window.Presents().size(), c.turns);
        // A wake-up for each turn, the frame after it (whose tick changed something), and one a
        // kStillSleepMs at most, where the screen ticked once a frame before (344 in ten seconds).
        EXPECT_LE(sleeping.wakeUps, 2 * c.turns + 10000 / AbstractScreen::kStillSleepMs + 2);

        LoopScreen inLoop(c.blinkMs, Sprites::Declared);
        inLoop.turns.clear();
        for (int ms = 0; ms < 10000; ++ms) inLoop.Millisecond();
        EXPECT_EQ(inLoop.window.Presents().size(), c.turns);
        EXPECT_LE(inLoop.counting.callbacks, 2 * c.turns + 10000 / AbstractScreen::kStillSleepMs + 2);
    }
}

// A still screen wakes for what changes without its sprites being due: a sprite moved by a
// message's handler, and input that a sprite notices in its update; each shows at the next frame.
TEST(IdleScreenTest, AStillScreenWakesForAMessagesChangeAndForInput) {
    Screen screen(0, true, Sprites::Declared);
    screen.RealTimer(3000);
    ASSERT_TRUE(screen.screen.IsStill());
    screen.window.ClearLogs();
    screen.wakeUps = 0;

    platform::HiddenWindow mover([&](platform::Message&) { screen.caret->SetLeft(200); }, &screen.loop);
    mover.Post(platform::WM_USER, 0, 0);
    screen.loop.ProcessMessages();
    // At the next frame the pacing allows: a whole frame period after the last.
    screen.RealTimer(screen.screen.FramePeriodMs());
    ASSERT_EQ(screen.window.Presents().size(), 1u);
    // The old place and the new.
    EXPECT_EQ(screen.window.Presents()[0], (std::vector<TRect>{{100, 100, 102, 116}, {200, 100, 202, 116}}));

    screen.RealTimer(3000);
    screen.window.ClearLogs();
    screen.window.SetPointer(201, 101);
    screen.window.Input().MouseMove(201, 101, 0);
    screen.loop.ProcessMessages();
    screen.RealTimer(screen.screen.FramePeriodMs());
    EXPECT_TRUE(screen.caret->GetHovered());
    ASSERT_EQ(screen.window.Presents().size(), 1u);
    EXPECT_EQ(screen.window.Presents()[0], (std::vector<TRect>{{200, 100, 202, 116}}));

    // Then it is still again: a few wake-ups in five seconds, nothing presented.
    screen.RealTimer(1000);
    screen.window.ClearLogs();
    screen.wakeUps = 0;
    screen.RealTimer(5000);
    EXPECT_TRUE(screen.window.Presents().empty());
    EXPECT_LE(screen.wakeUps, 5000 / AbstractScreen::kStillSleepMs + 1);
}

// ---- What starts on a still screen ----------------------------------------------------------------

// Its Update says nothing about when it is due, so a screen holding it runs every frame: the loop as
// it is without resting.
class EveryFrameSprite final : public AbstractSprite {
public:
    void Update(int32_t) override {}
};

// What a message, a click or a key starts, and how.
enum class Started { CountDown, Frames, Move, ClickedMove, Caret };

// The held button of ClickedMove.
constexpr uint64_t kHeldMs = 150;

// One scene on one screen: what it starts, how the start comes, and what it shows.
class StartedScene {
public:
    StartedScene(VSpriteEngine& engine, platform::MessageLoop& loop, platform::NullWindow& window, Started what)
        : engine_(engine), loop_(loop), window_(window), what_(what) {
        switch (what) {
            case Started::CountDown:
                countDown_ = engine.AddSprite(std::make_unique<VCountDownSprite>(&strip_.Clip));
                countDown_->SetPosition(300, 300);
                break;
            case Started::Frames:
                frames_ = engine.AddSprite(std::make_unique<VStrMotiveFrame>(&strip_.Clip, 120));
                frames_->SetPosition(300, 300);
                frames_->SetWidth(3);
                frames_->SetHeight(4);
                break;
            case Started::Move:
            case Started::ClickedMove:
                mover_ = engine.AddSprite(std::make_unique<StillSprite>(TRect{400, 100, 410, 110}));
                button_ = engine.AddSprite(std::make_unique<StillSprite>(TRect{500, 500, 540, 520}));
                button_->OnClick = TSpriteNotifyEvent::Of<&StartedScene::Clicked>(this);
                break;
            case Started::Caret:
                edit_ = engine.AddSprite(std::make_unique<VEditSprite>());
                edit_->SetPosition(200, 400);
                edit_->SetWidth(120);
                edit_->SetHeight(20);
                edit_->CaretBlink = true;
                edit_->SetFocus();
                break;
        }
    }
    // The sprites go first: they show the scene's clip.
    ~StartedScene() {
        move_.reset();
        engine_.GetSprites().Clear();
    }

    // The message, the press of the button or the key; the release comes kHeldMs later.
    void Start() {
        platform::InputTranslator& in = window_.Input();
        if (what_ == Started::ClickedMove)
            in.MouseButton(platform::MouseButtonKind::Left, true, 510, 510, 0);
        else if (what_ == Started::Caret)
            in.Text("a", 0);
        else
            starter_.Post(platform::WM_USER, 0, 0);
        loop_.ProcessMessages();
    }
    void Release() {
        if (what_ != Started::ClickedMove) return;
        window_.Input().MouseButton(platform::MouseButtonKind::Left, false, 510, 510, 0);
        loop_.ProcessMessages();
    }

    std::string Look() const {
        switch (what_) {
            case Started::CountDown: return "value " + std::to_string(countDown_->GetValue());
            case Started::Frames:
                return "frame " + std::to_string(frames_->GetFrameIndex()) + " state " +
                       std::to_string(frames_->GetPlayState());
            case Started::Move:
            case Started::ClickedMove: return "at " + std::to_string(mover_->GetLeft());
            case Started::Caret: return "caret " + std::to_string(edit_->CaretPhase);
        }
        return "";
    }

private:
    void Begin() {
        switch (what_) {
            case Started::CountDown: countDown_->Start(2, 1, 1, 1000); break;
            case Started::Frames: frames_->Play(); break;
            case Started::Move:
            case Started::ClickedMove:
                move_ = MakeAction<TMoveAction>(&engine_.GetRoot(), mover_, 400, 100, 700, 100, 300, false);
                move_->Execute();
                break;
            case Started::Caret: break;
        }
    }
    void Clicked(AbstractSprite*) { Begin(); }

    VSpriteEngine& engine_;
    platform::MessageLoop& loop_;
    platform::NullWindow& window_;
    const Started what_;
    test::MemoGlyphs glyphs_;
    test::TStripClip strip_{4, 1, 3, 4};
    platform::HiddenWindow starter_{[this](platform::Message&) { Begin(); }, &loop_};
    VCountDownSprite* countDown_ = nullptr;
    VStrMotiveFrame* frames_ = nullptr;
    StillSprite* mover_ = nullptr;
    StillSprite* button_ = nullptr;
    VEditSprite* edit_ = nullptr;
    TOwned<TMoveAction> move_;
};

// What the scene showed, from its start: the milliseconds at which it changed and what it showed then.
using SceneChanges = std::vector<std::pair<uint64_t, std::string>>;

// The timers a screen runs on: the test's, which fire when their due time comes, or the loop's own.
enum class Timers { Manual, Loop };

// The scene started at the same time on a screen that has rested for a second and on one that runs
// every frame; each looked at after every millisecond.
template <typename S>
SceneChanges StartSceneOn(Started what, bool rests, const std::function<void(S&)>& millisecond) {
    S s(0, Sprites::Declared);
    if (!rests) s.engine.AddSprite(std::make_unique<EveryFrameSprite>());
    StartedScene scene(s.engine, s.loop, s.window, what);
    // As after any handler that changed the screen: the loop looks at its deadlines again.
    s.loop.ProcessMessages();
    auto run = [&](uint64_t ms, const std::function<void(uint64_t)>& look) {
        for (uint64_t i = 1; i <= ms; ++i) {
            millisecond(s);
            look(i);
        }
    };
    // Long enough for the screen to go still, and off the blinking caret's frames.
    run(1400, [](uint64_t) {});
    EXPECT_EQ(s.screen.IsStill(), rests);
    scene.Start();
    SceneChanges shown{{0, scene.Look()}};
    run(2500, [&](uint64_t ms) {
        if (ms == kHeldMs) scene.Release();
        if (std::string now = scene.Look(); now != shown.back().second) shown.emplace_back(ms, std::move(now));
    });
    return shown;
}

SceneChanges StartSceneOn(Started what, bool rests, Timers timers) {
    if (timers == Timers::Loop) return StartSceneOn<LoopScreen>(what, rests, [](LoopScreen& s) { s.Millisecond(); });
    return StartSceneOn<Screen>(what, rests, [rests](Screen& s) { rests ? s.RealTimer(1) : s.EveryMillisecond(); });
}

// Whatever a message, a click or a key starts on a still screen starts at the frame it comes in:
// the time the screen rested before is not handed to it. A count-down steps once a second, a frame
// animation plays its 480 ms, a move takes its 300 ms from the click (not from the press), and a
// caret shows for its blink time after a key, as on a screen that never rests.
TEST(IdleScreenTest, WhatStartsOnAStillScreenStartsAtTheFrameItComesIn) {
    struct Case {
        const char* name;
        Started what;
        bool last;       // the change looked at: the last (else the first)
        uint64_t after;  // when it comes on the screen that never rests, within a frame
    };
    for (const Case c :
         {Case{"count-down", Started::CountDown, false, 1000}, Case{"frames", Started::Frames, true, 480},
          Case{"move", Started::Move, true, 300}, Case{"clicked move", Started::ClickedMove, true, kHeldMs + 300},
          Case{"caret", Started::Caret, false, 500}}) {
        for (const Timers timers : {Timers::Manual, Timers::Loop}) {
            SCOPED_TRACE(std::string(c.name) + (timers == Timers::Loop ? " on the loop's timers" : ""));
            const SceneChanges running = StartSceneOn(c.what, false, timers);
            ASSERT_GT(running.size(), 1u);
            const uint64_t at = c.last ? running.back().first : running[1].first;
            EXPECT_LE(std::llabs(int64_t(at) - int64_t(c.after)), 29) << at;
            EXPECT_EQ(StartSceneOn(c.what, true, timers), running);
        }
    }
}

// The frame-rate label shown after a still period measures the frames that run while it shows
// (about 34.5 a second at 35 fps: one each 29 ms), not the frames the screen skipped. The still
// screen has a blinking caret: it ran two frames a turn, a few a second.
TEST(IdleScreenTest, TheFrameRateLabelShownAfterAStillPeriodMeasuresTheFramesThatRun) {
    for (const bool rests : {false, true}) {
        SCOPED_TRACE(rests ? "rested" : "running");
        Screen s(500, Sprites::Declared);
        if (!rests) s.engine.AddSprite(std::make_unique<EveryFrameSprite>());
        for (int ms = 0; ms < 10000; ++ms) rests ? s.RealTimer(1) : s.EveryMillisecond();
        s.window.Input().KeyDown('R', platform::kShiftBitCtrl);
        s.loop.ProcessMessages();
        ASSERT_TRUE(s.screen.GetPaintControl()->GetShowFps());
        // The caption each frame paints (the label is painted by every frame while it shows).
        std::vector<std::string> captions;
        for (int ms = 0; ms < 1000; ++ms) {
            const uint64_t lastFrame = s.screen.GetLastFrame();
            rests ? s.RealTimer(1) : s.EveryMillisecond();
            if (s.screen.GetLastFrame() == lastFrame) continue;
            const std::string caption = s.screen.GetPaintControl()->GetFpsLabel().GetCaption();
            if (captions.empty() || captions.back() != caption) captions.push_back(caption);
        }
        EXPECT_FALSE(captions.empty());
        for (const std::string& caption : captions) {
            const double rate = std::atof(caption.c_str());
            EXPECT_GT(rate, 1000.0 / 29 * 0.95) << caption;
            EXPECT_LT(rate, 1000.0 / 29 * 1.05) << caption;
        }
    }
}

}  // namespace
}  // namespace morvek
