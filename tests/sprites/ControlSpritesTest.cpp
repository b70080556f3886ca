#include "sprites/ControlSprites.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "sprites/EditingPropertyInterface.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

using test::FrameColor;
using test::FrameOf;
using test::MakeSurface;
using test::PixelAt;
using test::TStripClip;

// The engine, a 64 x 64 target and a paint of the whole of it.
struct Scene {
    // Each Scene has its own engine, so sprites and input state never carry over from one test
    // case to the next.
    VSpriteEngine Engine;
    // Where a sprite did not draw, the target still holds this background colour.
    std::unique_ptr<VQSurface> Target = MakeSurface(64, 64, 0xFF0000FF);

    // Paints the whole target rectangle.
    void Paint() { Engine.PaintRect(*Target, {0, 0, 64, 64}, nullptr); }
    TARGBColor32 At(int32_t x, int32_t y) { return PixelAt(*Target, x, y); }
};

// Each handler appends one word, so a test can compare both which events fired and the order they
// fired in.
struct EventLog {
    std::vector<std::string> Lines;
    void StateChange(AbstractSprite*) { Lines.push_back("state"); }
    void Click(AbstractSprite*) { Lines.push_back("click"); }
    void Up(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) { Lines.push_back("up"); }
};

// The position and size are set before AddSprite takes ownership. The raw pointer returned stays
// valid only while the engine holds the sprite.
template <typename T>
T* Place(VSpriteEngine& engine, std::unique_ptr<T> sprite, TRect bounds) {
    sprite->SetPosition(bounds.Left, bounds.Top);
    sprite->SetWidth(bounds.Width());
    sprite->SetHeight(bounds.Height());
    return engine.AddSprite(std::move(sprite));
}

// ---- Button --------------------------------------------------------------------------------------

struct ButtonCase {
    const char* Name;
    int32_t FirstFrame, Stride;
    bool Hover, Press, Disable, NotClickable, Latch;
    // The expected frame index is FirstFrame + Stride x state. The states are normal 0, hovered 1,
    // pressed 2 and disabled 3, so a hovered button with first 6 and stride 7 gives 6 + 7 x 1 =
    // 13.
    int32_t Frame;
};

// Disabled overrides hover and press. A button that is not clickable shows the disabled frame.
// Latched shows the pressed frame, even when disabled.
TEST(ButtonSprite, StateChoosesTheFrame) {
    const ButtonCase cases[] = {
        {"normal", 0, 1, false, false, false, false, false, 0},
        {"hovered", 0, 1, true, false, false, false, false, 1},
        {"pressed", 0, 1, true, true, false, false, false, 2},
        {"disabled", 0, 1, false, false, true, false, false, 3},
        {"disabled and hovered", 0, 1, true, false, true, false, false, 3},
        {"disabled and pressed", 0, 1, true, true, true, false, false, 3},
        {"not clickable", 0, 1, true, false, false, true, false, 3},
        {"latched", 0, 1, false, false, false, false, true, 2},
        {"latched and disabled", 0, 1, false, false, true, false, true, 2},
        {"first 6 stride 7 hovered", 6, 7, true, false, false, false, false, 13},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The strip has 7 x 4 = 28 frames of 4 x 4 pixels, enough for the highest index used, 13.
        TStripClip strip(7, 4, 4, 4);
        Scene scene;
        auto* button =
            Place(scene.Engine, std::make_unique<VButtonSprite>(&strip.Clip, c.FirstFrame, c.Stride), {8, 8, 12, 12});
        // The point (9,9) lies inside the bounds {8,8,12,12}, so the move hovers the button and
        // the press lands on it.
        if (c.Hover) scene.Engine.MouseMove({}, 9, 9);
        if (c.Press) scene.Engine.MouseDown(mbLeft, {}, 9, 9);
        if (c.Disable) button->SetEnabled(false);
        if (c.NotClickable) button->SetClickable(false);
        if (c.Latch) button->SetLatched(true);
        EXPECT_EQ(button->GetFrameIndex(), c.Frame);
        scene.Paint();
        // Painting must agree with GetFrameIndex: the pixel's colour names the frame that was
        // drawn.
        EXPECT_EQ(FrameOf(scene.At(9, 9)), c.Frame);
    }
}

TEST(ButtonSprite, PressRestampsAndReleaseDecidesTheClick) {
    TStripClip strip(4, 1, 10, 10);
    Scene scene;
    auto* button = Place(scene.Engine, std::make_unique<VButtonSprite>(&strip.Clip, 0, 1), {0, 0, 10, 10});
    EventLog log;
    button->OnStateChange = TSpriteNotifyEvent::Of<&EventLog::StateChange>(&log);
    button->OnClick = TSpriteNotifyEvent::Of<&EventLog::Click>(&log);
    button->OnMouseUp = TSpriteMouseEvent::Of<&EventLog::Up>(&log);

    const int64_t before = button->GetStamp();
    scene.Engine.MouseDown(mbLeft, {}, 5, 5);
    // A press changes the button's look, so its stamp must rise to make the engine repaint it.
    EXPECT_GT(button->GetStamp(), before);
    EXPECT_TRUE(button->GetButtonPressed());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"state"}));

    log.Lines.clear();
    // The release happens outside the button at (30,30). It still ends the press and raises
    // OnMouseUp, but it raises no click.
    scene.Engine.MouseUp(mbLeft, {}, 30, 30);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"state", "up"}));
    EXPECT_FALSE(button->GetButtonPressed());

    log.Lines.clear();
    scene.Engine.MouseDown(mbLeft, {}, 5, 5);
    scene.Engine.MouseUp(mbLeft, {}, 5, 5);
    // A press and release inside give, in order: state on press, state on release, then up, and
    // click last.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"state", "state", "up", "click"}));

    log.Lines.clear();
    button->SetClickable(false);
    scene.Engine.MouseDown(mbLeft, {}, 5, 5);
    scene.Engine.MouseUp(mbLeft, {}, 5, 5);
    // A button that is not clickable raises no click, even for a press and release inside it.
    EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), "click"), 0);
}

// Removes the sprite from the engine from inside one of its own handlers.
struct EngineFreer {
    VSpriteEngine* Engine;
    void Free(AbstractSprite* sprite) { Engine->GetSprites().Remove(sprite); }
};

TEST(ButtonSprite, StateHandlerMayFreeTheButton) {
    TStripClip strip(4, 1, 10, 10);
    Scene scene;
    auto* button = Place(scene.Engine, std::make_unique<VButtonSprite>(&strip.Clip, 0, 1), {0, 0, 10, 10});
    EngineFreer freer{&scene.Engine};
    button->OnStateChange = TSpriteNotifyEvent::Of<&EngineFreer::Free>(&freer);
    scene.Engine.MouseDown(mbLeft, {}, 5, 5);
    // The button is gone as soon as its state handler returns during MouseDown.
    EXPECT_EQ(scene.Engine.GetSprites().Count(), 0);
    // The later input and the Tick only have to run without touching the removed button.
    scene.Engine.MouseUp(mbLeft, {}, 5, 5);
    scene.Engine.MouseMove({}, 6, 6);
    scene.Engine.Tick(16);
}

// ---- Alpha hit tests -------------------------------------------------------------------------------

struct HitCase {
    int32_t Threshold;
    uint8_t PixelAlpha;
    bool Hit;
};

// A pixel hits only when its alpha is above the threshold, so alpha 32 misses at threshold 32 and
// alpha 33 hits. A threshold of 0 or below hits anywhere in the rectangle, even on alpha 0.
TEST(AlphaHitTest, ThresholdIsExclusiveAndZeroOrBelowMeansTheRectangle) {
    const HitCase cases[] = {{32, 32, false}, {32, 33, true}, {0, 0, true}, {-1, 0, true}};
    for (const HitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Threshold) + "/" + std::to_string(c.PixelAlpha));
        // The case's alpha goes into the top byte of an otherwise green pixel, so every pixel of
        // the picture has the same alpha.
        auto picture = MakeSurface(4, 4, TARGBColor32(c.PixelAlpha) << 24 | 0x00FF00);
        VBitmapClip clip(GetGraphicFactory(), picture.get());
        // With stride 0 every state maps to frame 0 + 0 x state = 0, the whole picture.
        VButtonSprite button(&clip, 0, 0);
        button.SetWidth(4);
        button.SetHeight(4);
        button.SetHitAlphaThreshold(c.Threshold);
        EXPECT_EQ(button.HitTest(1, 1), c.Hit);
        // x = 4 is one past the width of 4, so it misses whatever the alpha.
        EXPECT_FALSE(button.HitTest(4, 1));

        // SetHitAlpha takes a byte, so the negative threshold has no bitmap-sprite counterpart.
        if (c.Threshold < 0) continue;
        VBitmapSprite bitmap(picture.get());
        bitmap.SetHitAlpha(uint8_t(c.Threshold));
        EXPECT_EQ(bitmap.HitTest(1, 1), c.Hit);
        EXPECT_FALSE(bitmap.HitTest(1, 4));
    }
}

TEST(AlphaHitTest, FrameOutsideTheClipMissesAndNoClipIsTheRectangle) {
    TStripClip strip(3, 1, 4, 4);
    // A disabled button needs frame 3, but the strip has only frames 0 to 2.
    VButtonSprite short_(&strip.Clip, 0, 1);  // four states on a three-frame strip
    short_.SetWidth(4);
    short_.SetHeight(4);
    short_.SetEnabled(false);
    EXPECT_EQ(short_.GetFrameIndex(), 3);
    // A frame that does not exist in the clip neither hits nor draws: the target keeps its colour.
    EXPECT_FALSE(short_.HitTest(1, 1));
    auto target = MakeSurface(8, 8, 0xFF123456);
    short_.Draw(*target);
    EXPECT_EQ(PixelAt(*target, 1, 1), 0xFF123456u);

    VButtonSprite none(nullptr, 0, 1);
    none.SetWidth(4);
    none.SetHeight(4);
    // With no clip at all, the hit test is the plain rectangle.
    EXPECT_TRUE(none.HitTest(1, 1));
}

// ---- Progress bar ------------------------------------------------------------------------------------

struct BarCase {
    // Directions 0 to 3 fill from the left, right, top and bottom edge respectively, as the cases
    // show.
    uint8_t Direction;
    TRect Source, Dest;  // Dest relative to the bar's left-top
};

// The position is 50 of a 0 to 200 range, that is 25%. Horizontally that gives 25 of 100 pixels.
// Vertically it gives 2.5 of 10 rows, which becomes 2. Only the destination moves with the bar's
// position (7,3); the source stays in picture coordinates.
TEST(ProgressBarSprite, DirectionsGiveSourceAndDestination) {
    const BarCase cases[] = {
        {0, {0, 0, 25, 10}, {0, 0, 25, 10}},
        {1, {75, 0, 100, 10}, {75, 0, 100, 10}},
        {2, {0, 0, 100, 2}, {0, 0, 100, 2}},
        {3, {0, 8, 100, 10}, {0, 8, 100, 10}},
    };
    auto picture = MakeSurface(100, 10, 0xFF00FF00);
    for (const BarCase& c : cases) {
        SCOPED_TRACE(int(c.Direction));
        // The constructor arguments after the direction act as max, min and position: the clamping
        // checks below show 200 as the upper limit.
        VProgressBarSprite bar(picture.get(), c.Direction, 200, 0, 50);
        bar.SetPosition(7, 3);
        bar.SetWidth(100);
        bar.SetHeight(10);
        TRect source, dest;
        ASSERT_TRUE(bar.BarRects(source, dest));
        EXPECT_EQ(source, c.Source);
        EXPECT_EQ(dest, (TRect{c.Dest.Left + 7, c.Dest.Top + 3, c.Dest.Right + 7, c.Dest.Bottom + 3}));
    }
}

TEST(ProgressBarSprite, LimitsAndClamping) {
    auto picture = MakeSurface(100, 10, 0xFF00FF00);
    VProgressBarSprite bar(picture.get(), 0, 200, 0, 50);
    bar.SetWidth(100);
    bar.SetHeight(10);
    TRect source, dest;

    bar.SetPosition(0);
    // At Min the filled part is empty, so BarRects returns false.
    EXPECT_FALSE(bar.BarRects(source, dest)) << "Position = Min draws nothing";

    bar.SetPosition(500);
    // SetPosition clamps to the limits: 500 becomes 200 and -5 becomes 0.
    EXPECT_EQ(bar.GetPosition(), 200);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.GetPosition(), 0);

    // A max below the min pulls the min down with it. The position is then left outside the range.
    bar.SetMax(-10);
    EXPECT_EQ(bar.GetMin(), -10);
    EXPECT_EQ(bar.GetMax(), -10);
    EXPECT_EQ(bar.GetPosition(), 0) << "the limits do not clamp Position again";

    VProgressBarSprite equal(picture.get(), 0, 5, 5, 5);
    equal.SetWidth(100);
    equal.SetHeight(10);
    ASSERT_TRUE(equal.BarRects(source, dest));
    // When Min equals Max there is no range to divide by, and the bar is drawn full.
    EXPECT_EQ(source, (TRect{0, 0, 100, 10})) << "Min = Max is full";

    // Max - Min beyond int32: still the right half.
    VProgressBarSprite wide(picture.get(), 0, INT32_MAX, INT32_MIN, 0);
    wide.SetWidth(100);
    wide.SetHeight(10);
    ASSERT_TRUE(wide.BarRects(source, dest));
    EXPECT_EQ(source, (TRect{0, 0, 50, 10}));
}

// The bar is 100 wide but its picture only 40. Both rectangles are cut to the picture, and even
// with direction 1 the destination starts at the bar's left edge, not at 60.
TEST(ProgressBarSprite, LargerThanItsPictureDrawsThePictureItHas) {
    auto picture = MakeSurface(40, 10, 0xFF00FF00);
    VProgressBarSprite bar(picture.get(), 1, 100, 0, 100);
    bar.SetWidth(100);
    bar.SetHeight(10);
    TRect source, dest;
    ASSERT_TRUE(bar.BarRects(source, dest));
    EXPECT_EQ(source, (TRect{0, 0, 40, 10}));
    EXPECT_EQ(dest, (TRect{0, 0, 40, 10}));
    auto target = MakeSurface(100, 10, 0xFF0000FF);
    bar.Draw(*target);
    EXPECT_EQ(PixelAt(*target, 39, 5), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*target, 40, 5), 0xFF0000FFu);
}

// With no picture, the fill colour is written as it is. The pixel keeps alpha 0x80 instead of
// being mixed with the background.
TEST(ProgressBarSprite, WithoutPictureFillsUnblended) {
    VProgressBarSprite bar(nullptr, 0, 10, 0, 10);
    bar.SetWidth(4);
    bar.SetHeight(4);
    bar.SetFillColor(0x80FF0000);
    auto target = MakeSurface(8, 8, 0xFF0000FF);
    bar.Draw(*target);
    EXPECT_EQ(PixelAt(*target, 2, 2), 0x80FF0000u);
    EXPECT_EQ(PixelAt(*target, 5, 5), 0xFF0000FFu);
}

// ---- Scaled-frame cache ------------------------------------------------------------------------------

TEST(ClipSprite, StretchedFrameIsResampledOncePerFrameIndex) {
    // The frames are 10 x 10 and the sprite is 20 x 10, so stretching doubles the width.
    TStripClip strip(2, 1, 10, 10);
    Scene scene;
    auto* sprite = Place(scene.Engine, std::make_unique<VSpriteWithBitmapClip>(&strip.Clip, 0), {0, 0, 20, 10});
    sprite->SetStretch(true);
    // With a non-zero filter, drawing resamples the frame once into a cached surface the size of
    // the sprite.
    sprite->SetStretchFilter(1);
    scene.Paint();
    ASSERT_NE(sprite->GetScaledFrame(), nullptr);
    EXPECT_EQ(sprite->GetScaledFrame()->GetWidth(), 20);
    EXPECT_EQ(sprite->GetScaledFrame()->GetHeight(), 10);
    // Resampling can round, so the colour is compared within one step per channel. x = 20 is one
    // past the sprite's right edge.
    EXPECT_TRUE(test::NearColor(scene.At(15, 5), FrameColor(0))) << std::hex << scene.At(15, 5);
    EXPECT_EQ(scene.At(20, 5), 0xFF0000FFu);

    // A changed picture is not seen while the cache holds the frame...
    strip.Surface->GetCanvas().FillRect({0, 0, 10, 10}, 0xFFFFFFFF, false);
    // Repainting reuses the cached frame, so the white fill of frame 0 stays unseen.
    for (int frame = 0; frame < 5; ++frame) scene.Paint();
    EXPECT_TRUE(test::NearColor(scene.At(5, 5), FrameColor(0)));
    // ...until the frame index changes or the sprite is Changed.
    sprite->SetFrameIndex(1);
    scene.Paint();
    EXPECT_TRUE(test::NearColor(scene.At(5, 5), FrameColor(1)));
    sprite->SetFrameIndex(0);
    scene.Paint();
    // Going back to frame 0 resamples again, and only now does the white picture show.
    EXPECT_TRUE(test::NearColor(scene.At(5, 5), 0xFFFFFFFF));
    strip.Surface->GetCanvas().FillRect({0, 0, 10, 10}, FrameColor(0), false);
    // Changed also discards the cache, so the restored colour is picked up.
    sprite->Changed();
    scene.Paint();
    EXPECT_TRUE(test::NearColor(scene.At(5, 5), FrameColor(0)));
}

// Filter 0 stretches on every draw without keeping a cached frame, but the stretched frame still
// reaches x = 19.
TEST(ClipSprite, FilterZeroStretchesWithoutCacheAndTransparencyFollowsTheFrame) {
    TStripClip strip(1, 1, 10, 10);
    Scene scene;
    auto* plain = Place(scene.Engine, std::make_unique<VSpriteWithBitmapClip>(&strip.Clip, 0), {0, 0, 20, 10});
    plain->SetStretch(true);
    scene.Paint();
    EXPECT_EQ(plain->GetScaledFrame(), nullptr);
    EXPECT_EQ(FrameOf(scene.At(19, 5)), 0);

    // The frame is fully clear and flagged transparent. The filtered copy must keep that flag, or
    // its clear pixels would cover the background.
    auto clear = MakeSurface(10, 10, 0x00000000);
    clear->SetTransparent(true);
    VBitmapClip clearClip(GetGraphicFactory(), clear.get());
    auto* filtered = Place(scene.Engine, std::make_unique<VSpriteWithBitmapClip>(&clearClip, 0), {0, 20, 20, 30});
    filtered->SetStretch(true);
    filtered->SetStretchFilter(2);
    scene.Paint();
    ASSERT_NE(filtered->GetScaledFrame(), nullptr);
    EXPECT_TRUE(filtered->GetScaledFrame()->IsTransparent());
    EXPECT_EQ(scene.At(5, 25), 0xFF0000FFu) << "a clear frame leaves the background";
}

// ---- Bitmap sprite ------------------------------------------------------------------------------------

class CountedSurface : public VQSurface {
public:
    // Gives the surface a real size, so a sprite can use it.
    explicit CountedSurface(int* freed) : freed_(freed) { Pixels->SetSize(2, 2); }
    // Counts its own destruction, which shows whether the sprite deleted it.
    ~CountedSurface() override { ++*freed_; }

private:
    int* freed_;
};

TEST(BitmapSprite, SurfaceOwnershipAndFill) {
    int freed = 0;
    VBitmapSprite sprite;
    EXPECT_EQ(sprite.GetPropertyCount(), 0);
    sprite.SetSurface(new CountedSurface(&freed));
    sprite.SetOwnsSurface(true);
    AbstractSurface* owned = sprite.GetSurface();
    // Setting the surface the sprite already owns neither frees it nor drops ownership.
    sprite.SetSurface(owned);  // the same one: still owned
    EXPECT_TRUE(sprite.GetOwnsSurface());

    CountedSurface second(&freed);
    const int64_t stamp = sprite.GetStamp();
    // Replacing the owned surface frees it exactly once, clears ownership and raises the stamp.
    sprite.SetSurface(&second);
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(sprite.GetOwnsSurface());
    EXPECT_GT(sprite.GetStamp(), stamp);

    // With no surface, the sprite fills its rectangle (1,1)-(4,4) with the fill colour, unblended.
    // The freed count stays 1 because `second` was never owned.
    sprite.SetSurface(nullptr);
    sprite.SetPosition(1, 1);
    sprite.SetWidth(3);
    sprite.SetHeight(3);
    sprite.SetFillColor(0x80FF0000);
    auto target = MakeSurface(6, 6, 0xFF0000FF);
    sprite.Draw(*target);
    EXPECT_EQ(PixelAt(*target, 2, 2), 0x80FF0000u);
    EXPECT_EQ(PixelAt(*target, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(freed, 1);
}

TEST(BitmapSprite, DrawsWholeSurfaceUnscaledOrStretched) {
    auto picture = MakeSurface(2, 2, 0xFF00FF00);
    // The sprite takes its width from the surface, 2.
    VBitmapSprite sprite(picture.get());
    EXPECT_EQ(sprite.GetWidth(), 2);
    sprite.SetWidth(4);
    auto target = MakeSurface(6, 6, 0xFF0000FF);
    // Without stretch, widening the sprite to 4 still draws the picture at 2 x 2, so x = 3 keeps
    // the background.
    sprite.Draw(*target);
    EXPECT_EQ(PixelAt(*target, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*target, 3, 1), 0xFF0000FFu);
    sprite.SetStretch(true);
    sprite.Draw(*target);
    // With stretch, the picture fills the full 4-pixel width.
    EXPECT_EQ(PixelAt(*target, 3, 1), 0xFF00FF00u);
}

// ---- Layer -----------------------------------------------------------------------------------------------

class FillSprite : public AbstractSprite {
public:
    // The bounds set the sprite's position and size. In a layer they are relative to the layer, as
    // the test below shows.
    FillSprite(TRect bounds, TARGBColor32 color) : color_(color) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    // Fills its absolute rectangle with blending; the colours used in the tests are opaque.
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), color_, true); }

private:
    TARGBColor32 color_;
};

// The layer is at (10,10) and is 30 x 10. Red covers absolute x 10 to 30 and green covers 20 to
// 40.
TEST(LayerSprite, OverlappingChildrenBlendOnceAsAGroup) {
    Scene scene;
    auto* layer = Place(scene.Engine, std::make_unique<VLayerSprite>(), {10, 10, 40, 20});
    layer->AddChild(std::make_unique<FillSprite>(TRect{0, 0, 20, 10}, 0xFFFF0000));
    layer->AddChild(std::make_unique<FillSprite>(TRect{10, 0, 30, 10}, 0xFF00FF00));
    // The alpha is set through the IByteAlpha interface, and GetLayerAlpha must show it.
    dynamic_cast<IByteAlpha*>(static_cast<AbstractSprite*>(layer))->SetByteAlpha(128);
    EXPECT_EQ(layer->GetLayerAlpha(), 128);
    scene.Paint();

    // Compares one byte, selected by the shift, within one step of the expected value, because
    // blending at 128 rounds.
    auto near = [](uint32_t pixel, int shift, int want) {
        const int got = int(pixel >> shift & 0xFF);
        return got >= want - 1 && got <= want + 1;
    };
    const TARGBColor32 overlap = scene.At(25, 15);
    EXPECT_TRUE(near(overlap, 16, 0)) << std::hex << overlap;
    EXPECT_TRUE(near(overlap, 8, 128)) << std::hex << overlap;
    // In the overlap, green wins inside the layer and only the group is blended at 128 over blue:
    // red 0, green 128, blue 127. Blending each child on its own would let red show through.
    EXPECT_TRUE(near(overlap, 0, 127)) << std::hex << overlap;
    const TARGBColor32 redOnly = scene.At(15, 15);
    EXPECT_TRUE(near(redOnly, 16, 128)) << std::hex << redOnly;
    EXPECT_TRUE(near(redOnly, 0, 127)) << std::hex << redOnly;
    EXPECT_EQ(scene.At(5, 5), 0xFF0000FFu);

    // A dirty rectangle over part of the layer paints the same pixels there.
    const TARGBColor32 whole = scene.At(32, 15);
    // Resets the target and repaints only the dirty rectangle (20,12)-(64,64). The pixels inside
    // it must match the full paint.
    scene.Target->GetCanvas().FillRect({0, 0, 64, 64}, 0xFF0000FF, false);
    scene.Engine.PaintRect(*scene.Target, {20, 12, 64, 64}, nullptr);
    EXPECT_EQ(scene.At(25, 15), overlap);
    EXPECT_EQ(scene.At(32, 15), whole);
    // The point (15,15) lies left of the dirty rectangle, so it keeps the reset background.
    EXPECT_EQ(scene.At(15, 15), 0xFF0000FFu) << "outside the dirty rectangle";

    const int64_t stamp = layer->GetStamp();
    scene.Engine.Tick(16);
    // The layer's stamp rises on every Tick, even with nothing changed.
    EXPECT_GT(layer->GetStamp(), stamp) << "re-stamped every frame";
}

TEST(LayerSprite, RecordingPassReportsItsRectangle) {
    Scene scene;
    // The layer reaches x = 80 on a 64-wide target.
    Place(scene.Engine, std::make_unique<VLayerSprite>(), {60, 60, 80, 70})
        ->AddChild(std::make_unique<FillSprite>(TRect{0, 0, 5, 5}, 0xFFFF0000));
    test::RectRecorder recorder(*scene.Target, 64, 64);
    scene.Engine.CollectRegions(
        recorder.View(), {0, 0, 64, 64}, [](void*, int64_t) {}, nullptr);
    ASSERT_FALSE(recorder.Rects.empty());
    // The last rectangle recorded is the layer's whole rectangle, including the part off the
    // target.
    EXPECT_EQ(recorder.Rects.back(), (TRect{60, 60, 80, 70}));
    scene.Paint();  // partly off the target: only what lies on it is copied
    // The child's red at (62,62) lies on the target, so that part is copied.
    EXPECT_EQ(scene.At(62, 62), 0xFFFF0000u);
}

// ---- Auto-free sprite -----------------------------------------------------------------------------------

class Tracked : public VObject {
public:
    // Sets the caller's flag on destruction, which shows when the sprite frees its object.
    explicit Tracked(bool* freed) : freed_(freed) {}
    ~Tracked() override { *freed_ = true; }

private:
    bool* freed_;
};

TEST(AutoFreeObjectSprite, ReleasedAtFirstTickFreedAtTheNext) {
    VSpriteEngine engine;
    bool freed = false;
    auto* sprite = engine.AddSprite(std::make_unique<AutoFreeObjectSprite>(std::make_unique<Tracked>(&freed)));
    // The sprite is hidden and disabled from the start.
    EXPECT_FALSE(sprite->GetVisible());
    EXPECT_FALSE(sprite->GetEnabled());
    // Tick(0) does not release the sprite. The following Tick(1) does, and the next tick frees the
    // object and removes the sprite from the engine.
    engine.Tick(0);
    EXPECT_FALSE(sprite->GetReleased());
    engine.Tick(1);
    EXPECT_TRUE(sprite->GetReleased());
    EXPECT_FALSE(freed);
    engine.Tick(1);
    EXPECT_TRUE(freed);
    EXPECT_EQ(engine.GetSprites().Count(), 0);
}

// ---- Stand-in pictures -------------------------------------------------------------------------------

TEST(StandInControlPictures, LoadInTheLayoutsTheSpritesRead) {
    test::TempFolder folder;
    WriteStandInAssets(folder.Path());
    auto load = [&](const char* name, int32_t cols) {
        auto surface = std::make_unique<VQSurface>();
        surface->LoadFromFile(folder.Path() + name, 1, cols);
        return surface;
    };

    auto buttons = load(kStandInButtonStrip, 4);
    VBitmapClip buttonClip(GetGraphicFactory(), buttons.get());
    buttonClip.SetGrid(1, 4);
    EXPECT_EQ(buttonClip.GetFrameWidth(), kStandInButtonWidth);
    EXPECT_EQ(buttonClip.GetFrameHeight(), kStandInButtonHeight);
    std::vector<TARGBColor32> faces;
    for (int32_t state = 0; state < 4; ++state)
        faces.push_back(buttons->Pixels->GetPixel(state * kStandInButtonWidth + 10, 12));
    for (size_t a = 0; a < faces.size(); ++a)
        for (size_t b = a + 1; b < faces.size(); ++b) EXPECT_NE(faces[a], faces[b]) << a << " " << b;

    auto bar = load(kStandInProgressBar, 1);
    // The bar picture loads as a single image of the stated size.
    EXPECT_EQ(bar->GetWidth(), kStandInBarWidth);
    EXPECT_EQ(bar->GetHeight(), kStandInBarHeight);

    // Number digits come in 12 frames and count-down digits in 10. The frame size must match the
    // digit size in both.
    for (auto [name, frames] : {std::pair{kStandInNumberDigits, 12}, std::pair{kStandInCountDownDigits, 10}}) {
        SCOPED_TRACE(name);
        auto digits = load(name, frames);
        VBitmapClip clip(GetGraphicFactory(), digits.get());
        clip.SetGrid(1, frames);
        EXPECT_EQ(clip.GetFrameWidth(), kStandInDigitWidth);
        EXPECT_EQ(clip.GetFrameHeight(), kStandInDigitHeight);
        // Every image differs from every other.
        for (int32_t a = 0; a < frames; ++a)
            for (int32_t b = a + 1; b < frames; ++b) {
                bool differs = false;
                // The scan stops at the first differing pixel. It fails only if two frames are
                // identical pixel for pixel.
                for (int32_t y = 0; y < kStandInDigitHeight && !differs; ++y)
                    for (int32_t x = 0; x < kStandInDigitWidth && !differs; ++x)
                        differs = digits->Pixels->GetPixel(a * kStandInDigitWidth + x, y) !=
                                  digits->Pixels->GetPixel(b * kStandInDigitWidth + x, y);
                EXPECT_TRUE(differs) << a << " " << b;
            }
    }
}

TEST(RegisterControlSprites, BitmapSpriteOnceForDesignTools) {
    RegisterControlSprites();
    // Registering twice must still leave exactly one VBitmapSprite record, with the caption, icon
    // and design interface checked below.
    RegisterControlSprites();
    int found = 0;
    for (const TClassRefData& record : SpriteReg().GetRecords()) {
        if (record.ClassName != "VBitmapSprite") continue;
        ++found;
        EXPECT_EQ(record.Caption, "bmpPage");
        EXPECT_EQ(record.IconFile, "Bitmap.ico");
        EXPECT_TRUE(record.HasDesignInterface);
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace morvek
