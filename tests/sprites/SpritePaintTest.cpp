/*
 * Checks how the sprite engine paints onto a surface: the group-alpha path for a translucent
 * parent, painting of a sub-rectangle, frame outlines, design-time marking with a text label, and
 * the recording pass that hands out stamps. Most tests put sprites over an opaque blue surface and
 * run RecordedRegions' recording pass first, so PaintRect can tell whether children overlap. They
 * then read single pixels back with PixelAt. The GroupAlphaPool counters show which of the two
 * blend paths was taken: one snapshot of the composite, or alpha multiplied into each child.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Q_DrawTextCache.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "sprites/Sprites.h"
#include "tests/sprites/SpriteTestSupport.h"

namespace morvek {
namespace {

using test::FilledSurface;
using test::PixelAt;
using test::RecordedRegions;
using test::TestSprite;

// Colours are ARGB with full alpha; Channel reads red at shift 16, green at 8 and blue at 0.
constexpr TARGBColor32 kBlue = 0xFF0000FF;
constexpr TARGBColor32 kRed = 0xFFFF0000;
constexpr TARGBColor32 kGreen = 0xFF00FF00;

// Truncating to uint8_t keeps only the addressed byte, so the alpha byte above red never leaks in.
uint8_t Channel(TARGBColor32 c, int shift) { return uint8_t(c >> shift); }

// Each channel may miss by one, because a half blend such as 255 × 0.5 = 127.5 can round either
// way. The byte is promoted to int before the subtraction, so std::abs sees a signed difference.
void ExpectChannels(TARGBColor32 pixel, int r, int g, int b, const std::string& where) {
    EXPECT_LE(std::abs(Channel(pixel, 16) - r), 1) << where << " red of " << std::hex << pixel;
    EXPECT_LE(std::abs(Channel(pixel, 8) - g), 1) << where << " green of " << std::hex << pixel;
    EXPECT_LE(std::abs(Channel(pixel, 0) - b), 1) << where << " blue of " << std::hex << pixel;
}

// A parent at Alpha 0.5 over opaque blue with a red and a green child, 20 x 20 in all.
class GroupAlpha : public ::testing::Test {
protected:
    // The parent has no colour, so it fills nothing itself and only its two children reach the
    // surface; the alpha is set after both children are in the tree.
    void Build(TRect red, TRect green) {
        parent = engine.AddSprite(std::make_unique<TestSprite>("P", TRect{0, 0, 20, 20}));
        parent->AddChild(std::make_unique<TestSprite>("R", red, nullptr, kRed));
        parent->AddChild(std::make_unique<TestSprite>("G", green, nullptr, kGreen));
        parent->SetAlpha(0.5f);
    }
    // The recording pass always runs, but its regions reach PaintRect only when asked, so false
    // makes the engine paint without overlap information. Regions are keyed by the stamps current
    // at recording, so a sprite restamped afterwards would not be found.
    void Paint(bool withRegions) {
        RecordedRegions regions;
        regions.Record(engine, *surface);
        engine.PaintRect(*surface, {0, 0, 20, 20}, withRegions ? &regions : nullptr);
    }

    // Each test gets its own fresh 20 × 20 blue surface, so pixels no sprite touches read back as
    // exactly kBlue.
    std::unique_ptr<VQSurface> surface = FilledSurface(20, 20, kBlue);
    VSpriteEngine engine;
    TestSprite* parent = nullptr;
};

// Red covers x 0 to 9 and green x 5 to 14, so they share columns 5 to 9 and the snapshot path is
// expected.
TEST_F(GroupAlpha, OverlappingChildrenArePaintedOpaqueThenBlended) {
    Build({0, 0, 10, 10}, {5, 0, 15, 10});
    Paint(true);
    // The pool counters show which path ran: one snapshot and no multiplied group.
    EXPECT_EQ(engine.GroupAlphaPool().Snapshots, 1);
    EXPECT_EQ(engine.GroupAlphaPool().Multiplied, 0);
    // At (2,2) red at half alpha over blue gives about 127 red and 127 blue; at (7,2) the group
    // was composed opaque first, so only green and blue appear.
    ExpectChannels(PixelAt(*surface, 2, 2), 127, 0, 127, "red only");
    ExpectChannels(PixelAt(*surface, 7, 2), 0, 127, 127, "overlap");  // no red shows through the green
    ExpectChannels(PixelAt(*surface, 12, 2), 0, 127, 127, "green only");
    // Pixels outside both children, from x 15 on or from y 10 down, keep the exact background.
    EXPECT_EQ(PixelAt(*surface, 17, 2), kBlue);
    EXPECT_EQ(PixelAt(*surface, 2, 15), kBlue);
    // The surface alpha used while blending is back at 1 once painting ends.
    EXPECT_EQ(surface->Alpha, 1.0f);
}

// Red ends where green begins at x 10, and Right is exclusive, so the regions are disjoint. Each
// child is then drawn once with the surface alpha at 0.5 and no snapshot is taken.
TEST_F(GroupAlpha, SideBySideChildrenBlendThroughTheSurfaceAlpha) {
    Build({0, 0, 10, 10}, {10, 0, 20, 10});  // touching edges do not overlap
    Paint(true);
    EXPECT_EQ(engine.GroupAlphaPool().Snapshots, 0);
    EXPECT_EQ(engine.GroupAlphaPool().Multiplied, 1);
    ExpectChannels(PixelAt(*surface, 5, 5), 127, 0, 127, "red");
    ExpectChannels(PixelAt(*surface, 15, 5), 0, 127, 127, "green");
    EXPECT_EQ(PixelAt(*surface, 5, 15), kBlue);
}

// With no region lookup the engine cannot tell the children apart and takes the snapshot path even
// for disjoint children.
TEST_F(GroupAlpha, WithoutRegionsChildrenCountAsOverlapping) {
    Build({0, 0, 10, 10}, {10, 0, 20, 10});
    Paint(false);
    EXPECT_EQ(engine.GroupAlphaPool().Snapshots, 1);
    ExpectChannels(PixelAt(*surface, 15, 5), 0, 127, 127, "green");
    // The whole surface went through the snapshot: the blend's rounding may take one off.
    ExpectChannels(PixelAt(*surface, 5, 15), 0, 0, 255, "background");
}

// R's only child G lies inside R, so a nested overlap alone needs a snapshot in every frame. Three
// frames take three snapshots, but the pool creates its buffer once and reuses it.
TEST_F(GroupAlpha, GrandchildrenCountAndSnapshotsAreReused) {
    parent = engine.AddSprite(std::make_unique<TestSprite>("P", TRect{0, 0, 20, 20}));
    TestSprite* red = parent->AddChild(std::make_unique<TestSprite>("R", TRect{0, 0, 10, 10}, nullptr, kRed));
    // G's rectangle is relative to R, covering absolute 5 to 9 on both axes, wholly inside R.
    red->AddChild(std::make_unique<TestSprite>("G", TRect{5, 5, 10, 10}, nullptr, kGreen));
    parent->SetAlpha(0.5f);
    for (int frame = 0; frame < 3; ++frame) Paint(true);
    EXPECT_EQ(engine.GroupAlphaPool().Snapshots, 3);
    EXPECT_EQ(engine.GroupAlphaPool().Created, 1);
}

// A parent at alpha 0 and a hidden parent both leave the overlap pixel exactly blue, so neither
// case blends anything into the surface.
TEST_F(GroupAlpha, InvisibleOrTransparentSpritesPaintNothing) {
    Build({0, 0, 10, 10}, {5, 0, 15, 10});
    parent->SetAlpha(0.0f);
    Paint(true);
    EXPECT_EQ(PixelAt(*surface, 7, 2), kBlue);
    parent->SetAlpha(1.0f);
    parent->SetVisible(false);
    Paint(true);
    EXPECT_EQ(PixelAt(*surface, 7, 2), kBlue);
}

// The sprite spans x 10 to 29, but only x 20 to 39 is painted, so red shows only at x 20 to 29.
// Painting a sub-rectangle must not shift the root or the sprite's absolute position.
TEST(SpritePainting, PaintRectKeepsScreenCoordinatesOnTheSubSurface) {
    auto surface = FilledSurface(40, 30, kBlue);
    VSpriteEngine engine;
    auto* s = engine.AddSprite(std::make_unique<TestSprite>("S", TRect{10, 10, 30, 20}, nullptr, kRed));
    engine.PaintRect(*surface, {20, 0, 40, 30}, nullptr);
    EXPECT_EQ(PixelAt(*surface, 15, 15), kBlue);  // outside the painted rectangle
    EXPECT_EQ(PixelAt(*surface, 25, 15), kRed);
    EXPECT_EQ(PixelAt(*surface, 35, 15), kBlue);
    EXPECT_EQ(engine.GetRoot().GetLeft(), 0);
    EXPECT_EQ(s->GetAbsolutePos(), (TPoint{10, 10}));
    // A rectangle reaching past the surface is clipped to it.
    engine.PaintRect(*surface, {-10, -10, 100, 100}, nullptr);
    // After the clipped full repaint, the left part of the sprite at x 15 is red as well.
    EXPECT_EQ(PixelAt(*surface, 15, 15), kRed);
}

// The sprite has no fill colour, so only the frame changes pixels. With Right and Bottom exclusive
// the frame runs along x and y 2 and 5, leaving (3,3) inside and (6,6) outside untouched.
TEST(SpritePainting, ShowFrameOutlinesInWhite) {
    auto surface = FilledSurface(10, 10, kBlue);
    VSpriteEngine engine;
    auto* s = engine.AddSprite(std::make_unique<TestSprite>("S", TRect{2, 2, 6, 6}));
    s->SetShowFrame(true);
    engine.PaintRect(*surface, {0, 0, 10, 10}, nullptr);
    EXPECT_EQ(PixelAt(*surface, 2, 2), 0xFFFFFFFF);
    EXPECT_EQ(PixelAt(*surface, 5, 5), 0xFFFFFFFF);
    EXPECT_EQ(PixelAt(*surface, 5, 2), 0xFFFFFFFF);
    EXPECT_EQ(PixelAt(*surface, 3, 3), kBlue);
    EXPECT_EQ(PixelAt(*surface, 6, 6), kBlue);
}

// Design painting needs a text cache in scope for its label; the fake rasterizer records the runs
// it is asked for and the fake clock is handed to the cache. The sprite itself has no parent and
// no engine.
TEST(SpritePainting, DesignPaintingMarksTheSpriteAndNamesItBelow) {
    platform::FakeGlyphRasterizer rasterizer;
    platform::FakeClock clock;
    TDrawTextCache cache(rasterizer, clock);
    ScopedDrawTextCache scoped(cache);
    auto surface = FilledSurface(120, 60, 0xFF000000);
    TestSprite s("Ok", {10, 10, 110, 30});
    s.PaintDesign(*surface);
    // MakeColor32(70, 20, 250, 75) blended over black inside, its outline opaque enough to show.
    const TARGBColor32 inside = PixelAt(*surface, 50, 20);
    // The blended fill is checked only by channel order, blue above red above green, so exact
    // blend rounding does not matter.
    EXPECT_GT(Channel(inside, 0), Channel(inside, 16));
    EXPECT_GT(Channel(inside, 16), Channel(inside, 8));
    EXPECT_EQ(PixelAt(*surface, 5, 5), 0xFF000000u);
    // "Ok: TestSprite" is written under the rectangle.
    bool text = false;
    // Scans the band under the rectangle, y 30 to 59 and x 10 to 109, for any pixel that is no
    // longer black.
    for (int32_t y = 30; y < 60; ++y)
        for (int32_t x = 10; x < 110; ++x) text = text || PixelAt(*surface, x, y) != 0xFF000000u;
    EXPECT_TRUE(text);
    // The glyph cache asks for each character once, in the order of the text.
    ASSERT_FALSE(rasterizer.Calls().empty());
    // Only the first run requested is checked, and it holds just the start of the label: the
    // sprite name, a colon and the class name.
    EXPECT_EQ(rasterizer.Calls().front().Run, u"Ok: TestSpri");
}

// CollectRegions walks the tree in list order, handing each sprite's stamp to the callback before
// that sprite draws into the view. A hidden sprite is still stamped, but neither it nor its
// subtree draws. A sprite with OwnChildPaint draws once, and its children get no stamp of their
// own.
TEST(SpriteRecording, StampsInListOrderAndOnlyVisibleSubtreesDraw) {
    VSpriteEngine engine;
    auto* a = engine.AddSprite(std::make_unique<TestSprite>("A", TRect{0, 0, 5, 5}, nullptr, kRed));
    auto* inner = a->AddChild(std::make_unique<TestSprite>("I", TRect{1, 1, 2, 2}, nullptr, kRed));
    auto* hidden = engine.AddSprite(std::make_unique<TestSprite>("H", TRect{0, 0, 5, 5}, nullptr, kRed));
    auto* hiddenChild = hidden->AddChild(std::make_unique<TestSprite>("HC", TRect{0, 0, 5, 5}, nullptr, kRed));
    auto* owner = engine.AddSprite(std::make_unique<TestSprite>("O", TRect{0, 0, 5, 5}, nullptr, kRed));
    auto* owned = owner->AddChild(std::make_unique<TestSprite>("OC", TRect{0, 0, 5, 5}, nullptr, kRed));
    hidden->SetVisible(false);
    owner->OwnChildPaint = true;

    struct Stamps {
        std::vector<int64_t> seen;
        // The callback is a plain function taking a void pointer, so the struct is passed as data
        // and cast back.
        static void Add(void* data, int64_t stamp) { static_cast<Stamps*>(data)->seen.push_back(stamp); }
    } stamps;
    auto surface = FilledSurface(5, 5, kBlue);
    auto view = GetGraphicFactory().CreateView(*surface, {0, 0, 5, 5});
    engine.CollectRegions(*view, {0, 0, 5, 5}, &Stamps::Add, &stamps);
    EXPECT_EQ(stamps.seen,
              (std::vector<int64_t>{a->GetStamp(), inner->GetStamp(), hidden->GetStamp(), owner->GetStamp()}));
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(inner->draws, 1);
    // The hidden sprite's child and the owner's child are never drawn, and the hidden sprite
    // itself is not drawn despite its stamp.
    EXPECT_EQ(hidden->draws + hiddenChild->draws + owned->draws, 0);
    EXPECT_EQ(owner->draws, 1);
    // a and inner filled red into the view, yet the surface alpha is unchanged, and so are its
    // pixels.
    EXPECT_EQ(surface->Alpha, 1.0f);
    EXPECT_EQ(PixelAt(*surface, 0, 0), kBlue);  // recording paints nothing
}

}  // namespace
}  // namespace morvek
