/*
 * Runs a VQScreen with a fake clock, a manual multimedia timer and a NullWindow through whole
 * frames, and checks what each frame dirties, paints, invalidates and presents. The fixture
 * attaches a VSpriteEngine with an 800 x 600 background, sends the engine's key and mouse events
 * into a text log, and runs a first frame so that every test starts from a fully painted window.
 * Frame() moves the clock, runs a frame and then pumps the message loop so that the frame's paint
 * is handled. The tests cover merging of changed rectangles, buffer resizing, engine switching,
 * input, the frame-rate label, cursors, timer-driven frames and a randomized check against a full
 * repaint.
 */
#include "sprites/q_Impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/WindowMessages.h"
#include "tests/support/TempFolder.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

// Fills its rectangle and logs each Draw's target size and the root offset it was painted at.
class PaintedSprite : public AbstractSprite {
public:
    // The bounds are in parent coordinates and are applied through the sprite's own position and
    // size setters; with a null log Draw records nothing.
    PaintedSprite(TRect bounds, TARGBColor32 color, std::vector<std::string>* log = nullptr)
        : color_(color), log_(log) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    // Logs the target surface's size and the absolute top-left in the form "WxH@left,top", then
    // fills the absolute rectangle before the base Draw, so whatever the base draws lands on top
    // of the fill.
    void Draw(AbstractSurface& surface) override {
        const TRect r = GetAbsoluteRect();
        if (log_)
            log_->push_back(std::to_string(surface.GetWidth()) + "x" + std::to_string(surface.GetHeight()) + "@" +
                            std::to_string(r.Left) + "," + std::to_string(r.Top));
        surface.GetCanvas().FillRect(r, color_, true);
        AbstractSprite::Draw(surface);
    }
    void SetColor(TARGBColor32 color) {
        color_ = color;
        // Touch follows the change because color_ is private to this class; the randomized test
        // expects a recolor to show on the next frame.
        Touch();
    }

private:
    TARGBColor32 color_;
    std::vector<std::string>* log_;
};

// Takes the vector by value and orders it by Top, Left, Bottom, Right, so that comparisons don't
// depend on the order the regions were recorded in: {15,10,35,30} and {10,10,30,30} share Top 10,
// so Left puts the second first.
std::vector<TRect> SortedRects(std::vector<TRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) {
        return std::tie(a.Top, a.Left, a.Bottom, a.Right) < std::tie(b.Top, b.Left, b.Bottom, b.Right);
    });
    return rects;
}

class ScreenHostTest : public ::testing::Test {
protected:
    ScreenHostTest() {
        // The engine is attached before the background is added and before the first frames, so
        // those frames paint the engine's tree.
        screen.SetSpriteEngine(&engine);
        background = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{0, 0, 800, 600}, 0xFF204060));
        engine.OnKeyDown = TEngineKeyEvent::Of<&ScreenHostTest::KeyDown>(this);
        engine.OnKeyPress = TEngineKeyPressEvent::Of<&ScreenHostTest::KeyPress>(this);
        engine.OnMouseDown = TEngineMouseEvent::Of<&ScreenHostTest::MouseDown>(this);
        engine.OnMouseUp = TEngineMouseEvent::Of<&ScreenHostTest::MouseUp>(this);
        screen.RunFrame();  // the frame loop's first call only starts its clock
        Frame();            // the first frame after the buffer grew paints everything
    }
    // Members are destroyed in reverse order of declaration, so engine goes before screen;
    // detaching it first keeps screen from holding a pointer to a destroyed engine.
    ~ScreenHostTest() override { screen.SetSpriteEngine(nullptr); }

    // One frame and the WM_PAINT it asks for; the logs of the window start empty.
    void Frame() {
        window.ClearLogs();
        clock.Advance(1);
        screen.RunFrame();
        loop.ProcessMessages();
    }
    VQFastPaintBox& box() { return *screen.GetPaintControl(); }
    // Hands back the log and leaves it empty, so each check sees only the input since the last
    // one.
    std::vector<std::string> TakeInput() { return std::exchange(input, {}); }

    void KeyDown(VSpriteEngine*, uint16_t& key, TShiftState) {
        input.push_back("KeyDown(" + std::to_string(key) + ")");
    }
    void KeyPress(VSpriteEngine*, char& key) {
        // The char goes through uint8_t so that bytes above 127 log as 128 to 255 rather than as
        // negative numbers.
        input.push_back("KeyPress(" + std::to_string(static_cast<uint8_t>(key)) + ")");
    }
    void MouseDown(VSpriteEngine*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        input.push_back("MouseDown(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void MouseUp(VSpriteEngine*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        input.push_back("MouseUp(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }

    // Members are initialized in declaration order: loop needs clock, window needs loop, and
    // screen needs window, clock and timer, so these lines can't be reordered.
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    VSpriteEngine engine;
    AbstractSprite* background = nullptr;
    std::vector<std::string> input;
};

// A timer service that starts timers but cannot stop them.
class UnstoppableTimer final : public platform::MultimediaTimer {
public:
    // Counts each start and passes it on to an inner manual timer, so starting still works as
    // usual.
    uint32_t Start(uint32_t intervalMs, uint32_t resolutionMs, Callback callback) override {
        ++started;
        return inner.Start(intervalMs, resolutionMs, std::move(callback));
    }
    // Reports failure for every id, so the screen's destructor always meets a failed stop.
    bool Kill(uint32_t) override { return false; }
    int started = 0;

private:
    platform::ManualMultimediaTimer inner;
};

// Passes if a screen constructed with this timer starts exactly one timer and is destroyed without
// the failed Kill escaping.
TEST(ScreenHostLifetimeTest, AScreenWhoseTimerCannotBeStoppedStillGoesQuietly) {
    platform::FakeClock clock;
    UnstoppableTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 100, 100};
    {
        VQScreen screen{window, clock, timer};
        EXPECT_EQ(timer.started, 1);
    }  // the failed stop stays inside the destructor
    SUCCEED();
}

// Moving the sprite 5 pixels right must dirty its old and new places, paint them once as one
// rectangle and present only that rectangle.
TEST_F(ScreenHostTest, AMovedSpriteRepaintsTheUnionOfItsOldAndNewRectangleOnce) {
    EXPECT_EQ(box().GetBuffer().GetWidth(), 800);
    EXPECT_EQ(window.FrontPixel(400, 300), 0xFF204060u);
    std::vector<std::string> draws;
    auto* sprite = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{10, 10, 30, 30}, 0xFFFF0000, &draws));
    Frame();
    draws.clear();

    sprite->SetPosition(15, 10);
    Frame();
    EXPECT_EQ(SortedRects(box().GetRegions().GetDirty()), (std::vector<TRect>{{10, 10, 30, 30}, {15, 10, 35, 30}}));
    // The painted rectangle reaches one row lower (Bottom 31) than the invalidated and presented
    // one (Bottom 30).
    EXPECT_EQ(box().GetPaintedRects(), (std::vector<TRect>{{10, 10, 35, 31}}));
    EXPECT_EQ(window.Invalidations(), (std::vector<TRect>{{10, 10, 35, 30}}));
    EXPECT_EQ(window.Presents(), (std::vector<std::vector<TRect>>{{{10, 10, 35, 30}}}));
    // The recording pass and one paint of a 25 x 21 sub-surface, the sprite at its screen place.
    EXPECT_EQ(draws, (std::vector<std::string>{"800x600@15,10", "25x21@5,0"}));
    // (12,12) lies in the old place but left of the new Left 15, so it must show the background
    // again; (34,29) is inside the new place.
    EXPECT_EQ(window.FrontPixel(12, 12), 0xFF204060u);
    EXPECT_EQ(window.FrontPixel(34, 29), 0xFFFF0000u);
    EXPECT_TRUE(box().GetPendingRegion().IsEmpty());
}

TEST_F(ScreenHostTest, NothingChangedPaintsNothingAndAHiddenSpriteDirtiesOnlyItsOldPlace) {
    auto* sprite = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{100, 100, 140, 120}, 0xFF00FF00));
    // The first frame paints the added sprite; the second has nothing changed and must leave every
    // log empty.
    Frame();
    Frame();
    EXPECT_TRUE(box().GetRegions().GetDirty().empty());
    EXPECT_TRUE(box().GetPaintedRects().empty());
    EXPECT_TRUE(window.Invalidations().empty());
    EXPECT_TRUE(window.Presents().empty());

    sprite->SetVisible(false);
    Frame();
    // A hidden sprite has no new place, so only its old rectangle is dirty.
    EXPECT_EQ(box().GetRegions().GetDirty(), (std::vector<TRect>{{100, 100, 140, 120}}));
    EXPECT_EQ(window.FrontPixel(120, 110), 0xFF204060u);
}

// Dot i covers x 10i..10i+2 and y 5i..5i+2; with 21 dots the last is {200,100,202,102}, so the
// bounding box is {0,0,202,103}, again one row below the dots.
TEST_F(ScreenHostTest, MoreThanTwentyRectanglesArePaintedAsTheirBoundingBox) {
    for (const int count : {21, 20}) {
        SCOPED_TRACE(count);
        std::vector<AbstractSprite*> dots;
        for (int i = 0; i < count; ++i)
            dots.push_back(engine.AddSprite(
                std::make_unique<PaintedSprite>(TRect{i * 10, i * 5, i * 10 + 2, i * 5 + 2}, 0xFFFFFFFF)));
        Frame();
        for (AbstractSprite* dot : dots) dot->SetVisible(false);
        Frame();
        if (count == 21) {
            EXPECT_EQ(box().GetPaintedRects(), (std::vector<TRect>{{0, 0, 202, 103}}));
        } else {
            ASSERT_EQ(box().GetPaintedRects().size(), 20u);
            // With 20 dots each is painted alone; dot 19 is {190,95,192,97}, painted one row
            // deeper.
            EXPECT_EQ(box().GetPaintedRects()[19], (TRect{190, 95, 192, 98}));
        }
        // This pass's dots are released and an engine tick and a frame run before the next count,
        // so the two passes are measured apart.
        for (AbstractSprite* dot : dots) dot->Release();
        engine.Tick(1);
        Frame();
    }
}

// Widths 780 and 760 and height 560 keep the 800 x 600 buffer, while width 750 replaces it: a
// shrink of 40 stays within the margin and a shrink of 50 does not; any growth, as to 810,
// resizes.
TEST_F(ScreenHostTest, TheBufferFollowsTheClientWithinItsMargin) {
    const struct {
        int32_t width, height, bufferWidth, bufferHeight;
        bool full;
    } steps[] = {
        {780, 590, 800, 600, false}, {760, 560, 800, 600, false}, {750, 600, 750, 600, true},
        {810, 600, 810, 600, true},  {0, 0, 0, 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
        window.ClearLogs();
        window.SetClientSize(step.width, step.height);
        loop.ProcessMessages();
        EXPECT_EQ(box().GetBuffer().GetWidth(), step.bufferWidth);
        EXPECT_EQ(box().GetBuffer().GetHeight(), step.bufferHeight);
        // A resized buffer is filled by the paint the resize asks for, before it is shown: the
        // window never shows the part the buffer grew by unpainted (an empty client has no paint).
        EXPECT_EQ(box().GetBufferResized(), step.width == 0);
        if (step.full && step.width > 0) {
            EXPECT_EQ(box().GetPaintedRects(), (std::vector<TRect>{{0, 0, step.width, step.height}}));
            // Every present covers the whole client, so the presented pixel count is a whole
            // multiple of its area.
            EXPECT_EQ(window.PresentedPixels() % (uint64_t(step.width) * step.height), 0u);
            EXPECT_GT(window.PresentedPixels(), 0u);
        }
        // The paint the resize asked for already covered the client, so the frame after it paints
        // nothing.
        Frame();
        EXPECT_TRUE(box().GetPaintedRects().empty());
    }
    EXPECT_TRUE(window.Presents().empty());  // a 0 x 0 client shows nothing
}

// The next screen (another engine, the server list after the login) is shown by the paint that
// comes right after it is attached, before any frame: never the buffer as the last screen left it,
// whenever the frame timer wakes.
TEST_F(ScreenHostTest, ANewEngineIsShownByTheNextPaintWithoutWaitingForAFrame) {
    // A second engine, with a full-size sprite in a colour different from the fixture's
    // background.
    VSpriteEngine next(0);
    next.AddSprite(std::make_unique<PaintedSprite>(TRect{0, 0, 800, 600}, 0xFF306090));
    window.ClearLogs();
    screen.SetSpriteEngine(&next);
    // Only the message loop runs here, no frame, so what is shown comes from the paint that
    // attaching asks for.
    loop.ProcessMessages();
    EXPECT_EQ(window.FrontPixel(400, 300), 0xFF306090u);
    // The whole 800 x 600 client is presented, not only changed parts.
    EXPECT_EQ(window.PresentedPixels(), 800u * 600u);
    screen.SetSpriteEngine(&engine);
    loop.ProcessMessages();
    EXPECT_EQ(window.FrontPixel(400, 300), 0xFF204060u);
}

TEST_F(ScreenHostTest, TypedTextAndKeysReachTheEngine) {
    platform::InputTranslator& in = window.Input();
    in.Text("\xE5\x95\x8A", 0);  // the GBK character B0 A1
    in.KeyDown('A', 0);
    in.Text("a", 0);
    in.KeyDown(9, 0);
    loop.ProcessMessages();
    // Each byte of the text arrives as its own KeyPress, unsigned; key 9 gives both a KeyDown and
    // a KeyPress with the same code although no text was sent for it.
    EXPECT_EQ(TakeInput(), (std::vector<std::string>{"KeyPress(176)", "KeyPress(161)", "KeyDown(65)", "KeyPress(97)",
                                                     "KeyDown(9)", "KeyPress(9)"}));
}

TEST_F(ScreenHostTest, ControlRTogglesTheFrameRateLabelOfTheAttachedEngineOnly) {
    {
        // Until the paint box has measured a rate the caption shows the frame loop's.
        platform::NullWindow form(loop, 100, 100);
        // A separate window and screen, so the label is checked before any frame has measured a
        // rate.
        VQScreen fresh(form, clock, timer);
        VSpriteEngine freshEngine;
        fresh.SetSpriteEngine(&freshEngine);
        fresh.SetFps(60);
        fresh.Render();
        // The caption shows the set rate with one decimal.
        EXPECT_EQ(fresh.GetPaintControl()->GetFpsLabel().GetCaption(), "60.0fps");
        fresh.SetSpriteEngine(nullptr);
    }
    // Ctrl+R goes through the window's input and the loop, as a user's key would.
    auto ctrlR = [&] {
        window.Input().KeyDown('R', platform::kShiftBitCtrl);
        loop.ProcessMessages();
    };
    ctrlR();
    EXPECT_TRUE(box().GetShowFps());
    Frame();
    EXPECT_EQ(engine.GetSprites().Count(), 1);  // the label is in the tree only during the frame
    ASSERT_FALSE(window.Presents().empty());
    // The first rectangle of the first present holds the label, which must stay inside 0..102 wide
    // and above row 22.
    const TRect shown = window.Presents()[0][0];
    EXPECT_GE(shown.Left, 0);
    EXPECT_LE(shown.Right, 102);  // the glow reaches two pixels past the label
    EXPECT_LE(shown.Bottom, 22);
    ctrlR();
    EXPECT_FALSE(box().GetShowFps());
    Frame();  // the label's place is painted over again
    // The 110 x 30 area checked covers the label and its glow, which all must show the background
    // again.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 110; ++x) ASSERT_EQ(window.FrontPixel(x, y), 0xFF204060u) << x << "," << y;

    VSpriteEngine other;
    screen.SetSpriteEngine(&other);
    uint16_t key = 'R';
    // Ctrl+R given straight to an engine no longer attached must not toggle the label; the same
    // keys through the window reach the attached engine.
    engine.KeyDown(key, TShiftState{ssCtrl});
    EXPECT_FALSE(box().GetShowFps());
    ctrlR();
    EXPECT_TRUE(box().GetShowFps());
    // other is destroyed at the end of the test, before the fixture's destructor runs, so the
    // fixture's engine is attached again first.
    screen.SetSpriteEngine(&engine);
}

TEST_F(ScreenHostTest, APressHeldOutsideEndsInAMouseUpAndTheCursorFollowsTheEngine) {
    auto* hand = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{50, 50, 90, 90}, 0xFF0000FF));
    hand->Cursor = -21;
    // The sprite's own Cursor value is used only while UseDefaultCursor is false.
    hand->UseDefaultCursor = false;
    platform::InputTranslator& in = window.Input();
    in.MouseMove(60, 60, 0);
    loop.ProcessMessages();
    EXPECT_EQ(window.Cursor(), -21);
    in.MouseButton(platform::MouseButtonKind::Left, true, 60, 60, 0);
    // The press starts inside the client, and the pointer then leaves it to a negative y before
    // release.
    in.MouseMove(900, -20, 0);
    in.MouseButton(platform::MouseButtonKind::Left, false, 900, -20, 0);
    loop.ProcessMessages();
    // The release outside still reaches the engine as a MouseUp, with the outside coordinates
    // unclamped.
    EXPECT_EQ(TakeInput(), (std::vector<std::string>{"MouseDown(60,60)", "MouseUp(900,-20)"}));
    EXPECT_TRUE(window.Focused());
    in.MouseMove(5, 5, 0);
    loop.ProcessMessages();
    // Over the background the window's cursor is 0 again.
    EXPECT_EQ(window.Cursor(), 0);
}

TEST_F(ScreenHostTest, TheSoftwareCursorFollowsThePointerWhileTheEngineShowsItsDefaultCursor) {
    test::TempFolder folder;
    // Writes the asset files into the temporary folder, from which the cursor image is read.
    WriteStandInAssets(folder.Path());
    screen.SetCursorImage(folder.Path() + "Cursor.PNG", 1, 2);
    screen.SetSoftwareCursor(true);
    window.SetPointer(100, 100);
    Frame();
    ASSERT_FALSE(window.Presents().empty());
    // The 1 and 2 passed with the image are subtracted from the pointer: 100 − 1 = 99 and 100 − 2
    // = 98.
    EXPECT_EQ(window.Presents()[0][0].Left, 99);
    EXPECT_EQ(window.Presents()[0][0].Top, 98);
    // The software cursor is drawn without being added to the engine's tree.
    EXPECT_EQ(engine.GetSprites().Count(), 1);

    auto* hand = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{200, 200, 260, 260}, 0xFF0000FF));
    hand->Cursor = -21;
    hand->UseDefaultCursor = false;
    window.SetPointer(210, 210);
    window.Input().MouseMove(210, 210, 0);
    loop.ProcessMessages();
    // Over a sprite with its own cursor the software cursor is hidden at once, on the mouse move
    // alone.
    EXPECT_FALSE(box().GetCursorSprite().GetVisible());
    Frame();
    EXPECT_EQ(window.FrontPixel(100, 101), 0xFF204060u);  // gone from its old place
    window.SetPointer(900, 10);                           // outside: not drawn
    Frame();
    // With the pointer outside the client no cursor is drawn over the sprite.
    EXPECT_EQ(window.FrontPixel(211, 212), 0xFF0000FFu);
}

TEST_F(ScreenHostTest, FramesComeFromTheTimer) {
    auto* sprite = engine.AddSprite(std::make_unique<PaintedSprite>(TRect{0, 0, 10, 10}, 0xFFFFFFFF));
    Frame();
    // At 50 fps a frame period is 20 ms, which the clock advances below, so the timer's firing
    // runs a frame.
    screen.SetFps(50);
    screen.GetTimer().SetEnabled(true);
    sprite->SetPosition(5, 5);
    window.ClearLogs();
    clock.Advance(20);
    timer.FireAll();
    loop.ProcessMessages();
    // The move from {0,0,10,10} to {5,5,15,15} is presented as the exact union in three bands
    // (rows 0..5, 5..10 and 10..15), not as one bounding box.
    EXPECT_EQ(window.Presents(), (std::vector<std::vector<TRect>>{{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}}));
    EXPECT_EQ(window.FrontPixel(14, 14), 0xFFFFFFFFu);
}

// After every frame and its paint the window shows exactly what a full repaint would, whatever the
// script did (within 1 per channel where a subtree fades).
TEST_F(ScreenHostTest, PartialFramesShowWhatAFullRepaintShows) {
    // A small client keeps the per-pixel comparison cheap.
    constexpr int kW = 200, kH = 150;
    window.SetClientSize(kW, kH);
    loop.ProcessMessages();
    // A fixed seed makes every run take the same steps, so a failing frame number can be
    // reproduced.
    std::mt19937 random(20261216);
    std::vector<PaintedSprite*> sprites;
    // Gives a number from 0 to n − 1; n must be positive.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto add = [&] {
        // Keeps each new sprite's corner at least 20 pixels from the right and bottom; each side
        // is 10 to 49 pixels, with an opaque random colour.
        const int x = pick(kW - 20), y = pick(kH - 20);
        auto* parent =
            engine.AddSprite(std::make_unique<PaintedSprite>(TRect{x, y, x + 10 + pick(40), y + 10 + pick(40)},
                                                             0xFF000000u | static_cast<uint32_t>(random() & 0xFFFFFF)));
        // Every other sprite carries a child, so that fading covers whole subtrees too.
        if (sprites.size() % 2 == 0) parent->AddChild(std::make_unique<PaintedSprite>(TRect{2, 2, 8, 8}, 0x80FFFFFF));
        sprites.push_back(parent);
    };
    for (int i = 0; i < 12; ++i) add();
    // A label adds drawn text to the changes; case 9 below changes its caption.
    auto* label = engine.AddSprite(std::make_unique<VLabelSprite>());
    label->SetPosition(20, 20);
    label->SetWidth(120);
    label->SetHeight(20);
    label->SetFontColor(0xFFFFFF00);
    for (int frame = 0; frame < 200; ++frame) {
        PaintedSprite* s = sprites[static_cast<size_t>(pick(static_cast<int>(sprites.size())))];
        switch (pick(10)) {
            case 0: s->SetPosition(pick(kW) - 10, pick(kH) - 10); break;
            case 1: s->SetWidth(5 + pick(50)); break;
            case 2: s->SetVisible(false); break;
            case 3: s->SetVisible(true); break;
            // Alpha steps through 0, 0.25, 0.5, 0.75 and 1.
            case 4: s->SetAlpha(static_cast<float>(pick(5)) / 4.0f); break;
            case 5: s->BringToFront(); break;
            case 6:
                // Removal only happens above four sprites, so the list never falls below four and
                // pick always gets a positive count.
                if (sprites.size() > 4) {
                    s->Release();
                    sprites.erase(std::find(sprites.begin(), sprites.end(), s));
                }
                break;
            case 7: add(); break;
            case 8: s->SetColor(0xFF000000u | static_cast<uint32_t>(random() & 0xFFFFFF)); break;
            case 9: label->SetCaption(std::to_string(random() % 100000)); break;
        }
        Frame();
        // A fresh surface of the client's size gets the whole scene painted at once, as the
        // reference for this frame.
        VQSurface fresh;
        fresh.Pixels->SetSize(kW, kH);
        engine.PaintRect(fresh, TRect{0, 0, kW, kH}, &box().GetRegions());
        const TARGBColor32BufRef view = fresh.Pixels->GetBufRef();
        int worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t want =
                    reinterpret_cast<const uint32_t*>(view.Bits + static_cast<size_t>(y) * view.Pitch)[x];
                const uint32_t got = window.FrontPixel(x, y);
                // Shifts 0, 8 and 16 compare the three low bytes of each pixel; the top byte is
                // not compared.
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(static_cast<int>(want >> shift & 0xFF) -
                                                     static_cast<int>(got >> shift & 0xFF)));
            }
        // Stops at the first frame whose largest channel difference is above 1, naming that frame.
        ASSERT_LE(worst, 1) << "frame " << frame;
    }
}

}  // namespace
}  // namespace morvek
