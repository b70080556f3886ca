/*
 * Exercises the canvases of VQSurface and its views against the pixel routines they should reduce
 * to. A view over a rectangle of a source either reports each operation's rectangle to its OnDraw
 * event and writes nothing, or, with no event bound, exposes that rectangle of the source for
 * reading. Group alpha, bevels, lines, rotations and text are checked by running the matching
 * low-level routine on a copy of the starting pixels through Expected and comparing whole images.
 * The text tests rely on TextFixture keeping a draw-text cache over a fake rasterizer in scope,
 * and the last tests cover the graphic factory and the surface properties.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/Exception.h"
#include "graphics/Q_Draw.h"
#include "graphics/Q_DrawText.h"
#include "graphics/Q_DrawTextCache.h"
#include "graphics/Q_Graphic.h"
#include "graphics/graphicFactoryInter.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"

namespace morvek {
namespace {

using Pixels = std::vector<uint32_t>;

// Reads the canvas buffer row by row, so index y * width + x holds pixel (x, y); in a 5-wide
// surface index 8 is (3, 1).
Pixels PixelsOf(AbstractSurface& surface) {
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    Pixels out;
    for (int32_t y = 0; y < view.Height; ++y)
        for (int32_t x = 0; x < view.Width; ++x) out.push_back(GetPixel32(view, x, y));
    return out;
}

// Sizes the pixel store first, then writes the values in the row-major order PixelsOf reads back:
// value i goes to (i % width, i / width). Width must be non-zero, and only the first pixels.size()
// positions are written.
std::unique_ptr<VQSurface> Surface(int32_t width, int32_t height, const Pixels& pixels) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    TARGBColor32BufRef view = surface->Pixels->GetBufRef();
    for (size_t i = 0; i < pixels.size(); ++i) SetPixel32(view, int32_t(i % width), int32_t(i / width), pixels[i]);
    return surface;
}

// Deterministic mixed pixel values: the same count and seed always give the same vector, so a test
// can rebuild the image it started from and compare after painting. The arithmetic wraps modulo
// 2^32.
Pixels Pattern(size_t count, uint32_t seed) {
    Pixels out;
    for (size_t i = 0; i < count; ++i) out.push_back(uint32_t(i * 0x01030507u + seed) * 2654435761u);
    return out;
}

// Glyphs from the fake rasterizer: 7 pixels a character.
class TextFixture : public ::testing::Test {
protected:
    // Members are constructed in declaration order, so the rasterizer and clock exist before
    // cache_ takes them, and scoped_, declared last, is destroyed before the cache it was given.
    platform::FakeGlyphRasterizer rasterizer_;
    platform::FakeClock clock_;
    TDrawTextCache cache_{rasterizer_, clock_};
    ScopedDrawTextCache scoped_{cache_};
};

// Collects every rectangle passed to OnDraw in call order; the surface argument is ignored.
struct Recorder {
    std::vector<TRect> rects;
    void OnDraw(AbstractSurface*, const TRect& rect) { rects.push_back(rect); }
};

class RecordingView : public TextFixture {
protected:
    // The view covers source columns 2 to 9 and rows 1 to 6, an 8 x 6 area, which is why the
    // test's whole rectangle is {0, 0, 8, 6}. Binding OnDraw makes its canvas a recording one; the
    // fields below are already built when SetUp runs.
    void SetUp() override {
        view_ = GetGraphicFactory().CreateView(*source_, {2, 1, 10, 7});
        view_->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&Recorder::OnDraw>(&recorder_);
    }

    // A 12 x 8 source holding 96 pattern values, and a 3 x 2 sprite whose 6 values are checked
    // again after the rotations.
    std::unique_ptr<VQSurface> source_ = Surface(12, 8, Pattern(96, 7));
    std::unique_ptr<VQSurface> sprite_ = Surface(3, 2, Pattern(6, 1));
    std::unique_ptr<VConstPixelsSurface> view_;
    Recorder recorder_;
};

TEST_F(RecordingView, EveryOperationReportsItsRectangleAndPaintsNothing) {
    const Pixels before = PixelsOf(*source_);
    AbstractCanvas& canvas = view_->GetCanvas();
    const TRect whole{0, 0, 8, 6};
    // Each case lists the rectangles the call should report, in the view's coordinates and
    // unclipped. Line (5, 5) to (2, 9) gives {2, 5, 6, 10}: both ends are covered, so right and
    // bottom are one past the larger ends. TextOut of three characters at x 1 reaches 1 + 3 * 7 =
    // 22. Zero alpha makes text and image draws report nothing, yet a blended FillRect at alpha 0
    // still reports; an empty rectangle reports nothing, a zero-width one with height still does,
    // and DrawAdd at x -1 keeps its negative left.
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<TRect> expected;
    };
    // One row a case: the formatter would break every lambda that holds a braced rectangle.
    // clang-format off
    const Case cases[] = {
        {"Line", [&] { canvas.Line(5, 5, 2, 9, 0xFF000000); }, {{2, 5, 6, 10}}},
        {"TextOut", [&] { canvas.TextOut(1, 2, "abc", 0x01FFFFFF); }, {{1, 2, 22, 2 + rasterizer_.Height()}}},
        {"TextOut, alpha 0", [&] { canvas.TextOut(1, 2, "abc", 0x00FFFFFF); }, {}},
        {"TextOutClipped", [&] { canvas.TextOutClipped(1, 2, {3, 0, 10, 4}, "abc", 0xFF000000); }, {{3, 2, 10, 4}}},
        {"TextOutClipped, alpha 0", [&] { canvas.TextOutClipped(1, 2, {3, 0, 10, 4}, "abc", 0); }, {}},
        {"DrawText", [&] { canvas.DrawText({1, 1, 30, 9}, 2, "abc", 0x80000000); }, {{1, 1, 30, 9}}},
        {"DrawText, alpha 0", [&] { canvas.DrawText({1, 1, 30, 9}, 2, "abc", 0); }, {}},
        {"Draw", [&] { canvas.Draw(*sprite_, 4, 5, 1); }, {{4, 5, 7, 7}}},
        {"Draw, alpha 0", [&] { canvas.Draw(*sprite_, 4, 5, 0); }, {}},
        {"DrawRect", [&] { canvas.DrawRect(*sprite_, {0, 0, 3, 2}, {1, 1, 7, 5}, 9); }, {{1, 1, 7, 5}}},
        {"DrawRect, alpha 0", [&] { canvas.DrawRect(*sprite_, {0, 0, 3, 2}, {1, 1, 7, 5}, 0); }, {}},
        {"RotateRightTo", [&] { canvas.RotateRightTo(*sprite_); }, {whole}},
        {"Rotate180To", [&] { canvas.Rotate180To(*sprite_); }, {whole}},
        {"RotateLeftTo", [&] { canvas.RotateLeftTo(*sprite_); }, {whole}},
        {"Clear", [&] { canvas.Clear(0, false); }, {whole}},
        {"FillRect, alpha 0", [&] { canvas.FillRect({1, 2, 3, 4}, 0x00FF0000, true); }, {{1, 2, 3, 4}}},
        {"FillRect, empty", [&] { canvas.FillRect({3, 3, 3, 3}, 0xFFFF0000, false); }, {}},
        {"FillRect, no width", [&] { canvas.FillRect({3, 3, 3, 5}, 0xFFFF0000, false); }, {{3, 3, 3, 5}}},
        {"Bevel", [&] { canvas.Bevel({0, 0, 4, 4}, 2); }, {{0, 0, 4, 4}}},
        {"DrawAdd", [&] { canvas.DrawAdd(*sprite_, -1, 0, 255); }, {{-1, 0, 2, 2}}},
        {"DrawAddRect", [&] { canvas.DrawAddRect(*sprite_, {0, 0, 1, 1}, {0, 0, 2, 2}, 3); }, {{0, 0, 2, 2}}},
        {"DrawModulated", [&] { canvas.DrawModulated(*sprite_, 1, 1, 0, true); }, {{1, 1, 4, 3}}},
        {"DrawModulatedRect", [&] { canvas.DrawModulatedRect(*sprite_, {0, 0, 1, 1}, {2, 2, 5, 5}, 0, false); },
         {{2, 2, 5, 5}}},
        {"BlendRect", [&] { canvas.BlendRect({0, 1, 2, 3}, 0xFFFFFFFF); }, {{0, 1, 2, 3}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Cleared per case so each expectation sees only that case's reports; the source is
        // compared with its starting pixels after every call.
        recorder_.rects.clear();
        c.draw();
        EXPECT_EQ(recorder_.rects, c.expected) << c.name;
        EXPECT_EQ(PixelsOf(*source_), before) << c.name;
    }
    EXPECT_EQ(PixelsOf(*sprite_), Pattern(6, 1));  // the rotations' targets stay as they were

    // The buffers of a recording canvas are reported and empty, so nothing writes through them.
    recorder_.rects.clear();
    // Seeded with a non-null pointer that is never dereferenced and a width of 4, so the checks
    // show GetBufRef overwrote the fields rather than leaving them.
    TARGBColor32BufRef buffer{reinterpret_cast<uint8_t*>(1), 4, 1, 1};
    canvas.GetBufRef(buffer);
    EXPECT_EQ(buffer.Bits, nullptr);
    EXPECT_EQ(buffer.Width, 0);
    // Reset to non-zero so the next check shows GetSubBufRef clears the width itself.
    buffer.Width = 5;
    canvas.GetSubBufRef({1, 1, 3, 3}, buffer);
    EXPECT_EQ(buffer.Bits, nullptr);
    EXPECT_EQ(buffer.Width, 0);
    // Both requests are reported: the whole view for GetBufRef and the sub-rectangle exactly as
    // requested.
    EXPECT_EQ(recorder_.rects, (std::vector<TRect>{whole, {1, 1, 3, 3}}));
}

TEST_F(RecordingView, WithoutOnDrawAViewIsASourceOfItsRectangle) {
    // An empty event removes the recording, so the canvas serves the source instead.
    view_->GetViewCanvas().OnDraw = {};
    TARGBColor32BufRef buffer;
    view_->GetCanvas().GetBufRef(buffer);
    EXPECT_EQ(buffer.Width, 8);
    EXPECT_EQ(buffer.Height, 6);
    // View (0, 0) is source (2, 1), the top left of the view's rectangle.
    EXPECT_EQ(GetPixel32(buffer, 0, 0), source_->Pixels->GetPixel(2, 1));
    // The request {1, 1, 20, 20} is clipped to the view: width 8 - 1 = 7, and its origin (1, 1) is
    // source (3, 2).
    view_->GetCanvas().GetSubBufRef({1, 1, 20, 20}, buffer);
    EXPECT_EQ(buffer.Width, 7);
    EXPECT_EQ(GetPixel32(buffer, 0, 0), source_->Pixels->GetPixel(3, 2));
    // Filling through the view still leaves the source's pixels as they were, as the next check
    // expects.
    view_->GetCanvas().FillRect({0, 0, 8, 6}, 0xFFFFFFFF, false);
    EXPECT_EQ(PixelsOf(*source_), Pattern(96, 7));

    // Drawing a view draws its rectangle of the source.
    auto target = Surface(8, 6, Pixels(48, 0));
    target->GetCanvas().Draw(*view_, 0, 0, 255);
    // Target (7, 5) is view (7, 5), which is source (7 + 2, 5 + 1) = (9, 6).
    EXPECT_EQ(target->Pixels->GetPixel(7, 5), source_->Pixels->GetPixel(9, 6));

    // Fonts and measures come from the source's canvas.
    view_->GetCanvas().GetFont().SetSize(17);
    // The view's font is the source canvas's font, so a size set through the view shows there.
    EXPECT_EQ(source_->GetCanvas().GetFont().Size(), 17);
    int32_t width = 0, height = 0;
    view_->GetCanvas().TextExtent("ab", width, height);
    // Two characters at 7 pixels each from the fake rasterizer give 14.
    EXPECT_EQ(width, 14);

    // Alpha 0x7F at view (0, 0); the next checks show a pixel counts as opaque only when its alpha
    // is above the threshold: 0x7F passes 0x7E but not 0x7F.
    source_->Pixels->SetPixel(2, 1, 0x7F000000);
    EXPECT_TRUE(view_->IsView());
    EXPECT_TRUE(view_->IsOpaqueAt(0, 0, 0x7E));
    EXPECT_FALSE(view_->IsOpaqueAt(0, 0, 0x7F));
    // Points outside the view, x equal to its width or y below 0, are not opaque even for
    // threshold 0.
    EXPECT_FALSE(view_->IsOpaqueAt(8, 0, 0));
    EXPECT_FALSE(view_->IsOpaqueAt(0, -1, 0));
    // Transparency is read from the source, not kept by the view.
    source_->SetTransparent(true);
    EXPECT_TRUE(view_->IsTransparent());
}

// The same blit applied to a copy of the destination.
Pixels Expected(const Pixels& destination, int32_t width, int32_t height,
                const std::function<void(const TARGBColor32BufRef&)>& blit) {
    // A fresh surface built from the destination values, so the caller's vector is never changed;
    // the result comes back in PixelsOf order for a direct comparison.
    auto copy = Surface(width, height, destination);
    blit(copy->Pixels->GetBufRef());
    return PixelsOf(*copy);
}

// Each case draws on a 4 x 4 surface whose Alpha is set and expects the routine the call maps to,
// with the alpha already scaled. At 0.5, 255 gives 128 and 253 gives 126; at 0.25, 200 gives 50;
// at 0.5 a colour alpha of 0x80 gives 0x40 and 0xFF gives 0x80; at 0.001 nothing is drawn. A
// transparent sprite takes the blending forms: BlitBlendAlpha, StretchBlendAlpha when the
// rectangle sizes differ, and BlitAddAlphaSrcAlpha for DrawAdd.
TEST(VQCanvas, GroupAlphaScalesEveryAlpha) {
    const Pixels back = Pattern(16, 3);
    const Pixels front = Pattern(4, 9);
    auto sprite = Surface(2, 2, front);
    const TARGBColor32BufRef spriteView = sprite->Pixels->GetBufRef();
    // Transparent, so the cases take the routines that use the sprite's own alpha; it is made
    // opaque again after the loop.
    sprite->SetTransparent(true);

    struct Case {
        const char* name;
        float alpha;
        std::function<void(AbstractCanvas&)> draw;
        std::function<void(const TARGBColor32BufRef&)> blit;
    };
    const Case cases[] = {
        {"transparent at 255", 0.5f, [&](AbstractCanvas& c) { c.Draw(*sprite, 1, 1, 255); },
         [&](const TARGBColor32BufRef& v) { BlitBlendAlpha(v, 1, 1, spriteView, 128); }},
        {"transparent at 253", 0.5f, [&](AbstractCanvas& c) { c.Draw(*sprite, 1, 1, 253); },
         [&](const TARGBColor32BufRef& v) { BlitBlendAlpha(v, 1, 1, spriteView, 126); }},
        {"scaled at 0.5", 0.5f,
         [&](AbstractCanvas& c) {
             // A 2 x 2 source drawn into 4 x 3, so the stretching blend is expected.
             c.DrawRect(*sprite, {0, 0, 2, 2}, {0, 0, 4, 3}, 255);
         },
         [&](const TARGBColor32BufRef& v) { StretchBlendAlpha(v, 0, 0, 4, 3, 0, 0, 2, 2, spriteView, 128); }},
        {"add", 0.25f, [&](AbstractCanvas& c) { c.DrawAdd(*sprite, 0, 0, 200); },
         [&](const TARGBColor32BufRef& v) { BlitAddAlphaSrcAlpha(v, 0, 0, spriteView, 50); }},
        {"fill", 0.5f,
         [&](AbstractCanvas& c) {
             // A plain fill writes the scaled colour itself, alpha 0x40 included, instead of
             // blending it.
             c.FillRect({0, 0, 2, 2}, 0x80FF0000, false);
         },
         [&](const TARGBColor32BufRef& v) { FillRect32(v, 0, 0, 2, 2, 0x40FF0000); }},
        {"blended fill", 0.5f,
         [&](AbstractCanvas& c) {
             // With the blend flag the fill becomes FillRectBlend32, its alpha 0xFF scaled to
             // 0x80.
             c.FillRect({0, 0, 3, 2}, 0xFF00FF00, true);
         },
         [&](const TARGBColor32BufRef& v) { FillRectBlend32(v, 0, 0, 3, 2, 0x8000FF00); }},
        {"blend rect", 0.5f,
         [&](AbstractCanvas& c) {
             c.BlendRect({1, 0, 3, 2}, 0xFF00FF00);
         },
         [&](const TARGBColor32BufRef& v) { FillRectBlend32(v, 1, 0, 3, 2, 0x8000FF00); }},
        {"modulated", 0.5f, [&](AbstractCanvas& c) { c.DrawModulated(*sprite, 2, 2, 0xFF808080, true); },
         [&](const TARGBColor32BufRef& v) { BlitTint(v, 2, 2, spriteView, 0x80808080, true); }},
        {"nothing at alpha 0", 0.001f, [&](AbstractCanvas& c) { c.Draw(*sprite, 0, 0, 255); },
         [&](const TARGBColor32BufRef&) {}},
    };
    // A new surface per case, so no case draws over another's result.
    for (const Case& c : cases) {
        auto surface = Surface(4, 4, back);
        surface->Alpha = c.alpha;
        c.draw(surface->GetCanvas());
        EXPECT_EQ(PixelsOf(*surface), Expected(back, 4, 4, c.blit)) << c.name;
    }

    // An opaque source ignores its own alpha: a copy at 255, a weighted blend below.
    sprite->SetTransparent(false);
    // At 255 an opaque sprite is copied outright, its alpha ignored.
    auto surface = Surface(4, 4, back);
    surface->GetCanvas().Draw(*sprite, 2, 1, 255);
    EXPECT_EQ(PixelsOf(*surface),
              Expected(back, 4, 4, [&](const TARGBColor32BufRef& v) { BlitCopy(v, 2, 1, 0, 0, 2, 2, spriteView); }));
    // Target (3, 2) is sprite (1, 1), which is value 1 * 2 + 1 = 3 of the front pattern.
    EXPECT_EQ(surface->Pixels->GetPixel(3, 2), front[3]);
    surface = Surface(4, 4, back);
    // Below 255 an opaque sprite is weighted with BlitWeight, and DrawAdd uses BlitAddAlpha rather
    // than the source-alpha form.
    surface->GetCanvas().Draw(*sprite, 0, 0, 128);
    EXPECT_EQ(PixelsOf(*surface),
              Expected(back, 4, 4, [&](const TARGBColor32BufRef& v) { BlitWeight(v, 0, 0, spriteView, 128); }));
    surface = Surface(4, 4, back);
    surface->GetCanvas().DrawAdd(*sprite, 0, 0, 77);
    EXPECT_EQ(PixelsOf(*surface),
              Expected(back, 4, 4, [&](const TARGBColor32BufRef& v) { BlitAddAlpha(v, 0, 0, spriteView, 77); }));
}

TEST(VQCanvas, BevelLineAndRotations) {
    // The frame inside the rectangle, its depth not scaled by the group alpha.
    for (int32_t depth : {2, -2}) {
        auto surface = Surface(4, 4, Pixels(16, 0xFF808080));
        surface->Alpha = 0.5f;
        // Compared with Frame3D at the same depth while Alpha is 0.5; Frame3D takes inclusive
        // corners, so rectangle {0, 0, 4, 4} becomes 0, 0, 3, 3.
        surface->GetCanvas().Bevel({0, 0, 4, 4}, depth);
        EXPECT_EQ(PixelsOf(*surface), Expected(Pixels(16, 0xFF808080), 4, 4,
                                               [&](const TARGBColor32BufRef& v) { Frame3D(v, 0, 0, 3, 3, depth); }))
            << depth;
    }
    // Depths 200 and -200 check direction only; even at 200 the inner pixel (1, 1) keeps its grey.
    auto surface = Surface(4, 4, Pixels(16, 0xFF808080));
    surface->GetCanvas().Bevel({0, 0, 4, 4}, 200);
    EXPECT_GT(surface->Pixels->GetPixel(1, 0) & 0xFF, 0x80u);  // raised: white on top
    EXPECT_LT(surface->Pixels->GetPixel(1, 3) & 0xFF, 0x80u);  // black below
    EXPECT_EQ(surface->Pixels->GetPixel(1, 1), 0xFF808080u);
    surface = Surface(4, 4, Pixels(16, 0xFF808080));
    surface->GetCanvas().Bevel({0, 0, 4, 4}, -200);
    EXPECT_LT(surface->Pixels->GetPixel(1, 0) & 0xFF, 0x80u);  // sunken
    EXPECT_GT(surface->Pixels->GetPixel(1, 3) & 0xFF, 0x80u);

    // Both ends of a line are drawn.
    surface = Surface(5, 3, Pixels(15, 0));
    // From (0, 0) to (3, 1) on a 5-wide surface: index 5 + 3 is (3, 1), and exactly four pixels,
    // one per column 0 to 3, take the colour.
    surface->GetCanvas().Line(0, 0, 3, 1, 0xFF123456);
    const Pixels line = PixelsOf(*surface);
    EXPECT_EQ(line[0], 0xFF123456u);
    EXPECT_EQ(line[5 + 3], 0xFF123456u);
    EXPECT_EQ(std::count(line.begin(), line.end(), 0xFF123456u), 4);

    // Source rows are {1, 2, 3} and {4, 5, 6}; the 1 x 1 target is resized to fit, so its earlier
    // size does not matter.
    auto source = Surface(3, 2, {1, 2, 3, 4, 5, 6});
    auto target = Surface(1, 1, {9});
    source->GetCanvas().RotateRightTo(*target);
    EXPECT_EQ(target->GetWidth(), 2);
    EXPECT_EQ(target->GetHeight(), 3);
    // Turning right puts the bottom-left value 4 first: target rows {4, 1}, {5, 2}, {6, 3}.
    EXPECT_EQ(PixelsOf(*target), (Pixels{4, 1, 5, 2, 6, 3}));
    source->GetCanvas().Rotate180To(*target);
    EXPECT_EQ(PixelsOf(*target), (Pixels{6, 5, 4, 3, 2, 1}));
    source->GetCanvas().RotateLeftTo(*target);
    // Turning left puts the top-right value 3 first: rows {3, 6}, {2, 5}, {1, 4}.
    EXPECT_EQ(PixelsOf(*target), (Pixels{3, 6, 2, 5, 1, 4}));
}

TEST_F(TextFixture, TextTakesTheScaledColourAndTheSurfaceTransparency) {
    auto surface = Surface(30, 20, Pixels(600, 0xFF00FF00));
    surface->Alpha = 0.5f;
    // With Alpha 0.5 the font keeps the colour's lower three bytes and only its alpha byte is
    // scaled, 0xFF to 0x80.
    surface->GetCanvas().TextOut(0, 0, "a", 0xFF102030);
    EXPECT_EQ(surface->GetCanvas().GetFont().Color(), 0x80102030u);
    int32_t width = 0, height = 0;
    surface->GetCanvas().TextExtent("a", width, height);
    EXPECT_EQ(width, 7);
    // Not transparent: the text is blended, so coverage 0 leaves the background.
    const Pixels blended = PixelsOf(*surface);
    EXPECT_NE(blended, Pixels(600, 0xFF00FF00));
    // Index 29 is (29, 0), past the single 7-pixel glyph, so it keeps the background.
    EXPECT_EQ(blended[size_t(29)], 0xFF00FF00u);

    // Transparent: the glyph cell replaces the pixels (0 where there is no coverage).
    auto transparent = Surface(30, 20, Pixels(600, 0xFF00FF00));
    transparent->SetTransparent(true);
    transparent->GetCanvas().DrawText({0, 0, 30, 20}, 1, "a", 0xFF102030);
    size_t cleared = 0;
    // The background holds no zero pixel, so any pixel that became exactly 0 came from the glyph
    // cell.
    for (uint32_t p : PixelsOf(*transparent)) cleared += p == 0;
    EXPECT_GT(cleared, 0u);
}

TEST(GraphicFactory, SurfacesViewsAndSubSurfaces) {
    AbstractGraphicFactory& factory = GetGraphicFactory();
    // Every call returns the same factory object.
    EXPECT_EQ(&factory, &GetGraphicFactory());
    std::unique_ptr<AbstractSurface> created = factory.CreateSurface();
    // A new surface starts empty, with Alpha 1, scalable and not transparent.
    EXPECT_TRUE(created->IsEmpty());
    EXPECT_FLOAT_EQ(created->Alpha, 1.0f);
    EXPECT_TRUE(created->Scalable);
    EXPECT_FALSE(created->IsTransparent());

    auto source = Surface(6, 4, Pixels(24, 0x11111111));
    source->SetTransparent(true);
    // The part shares the source's pixels over columns 2 to 4 and rows 1 to 2 and takes its
    // transparency.
    std::unique_ptr<VQSurface> part = factory.CreateSubSurface(*source, {2, 1, 5, 3});
    EXPECT_EQ(part->GetWidth(), 3);
    EXPECT_TRUE(part->IsTransparent());
    part->GetCanvas().FillRect({0, 0, 1, 1}, 0xFFABCDEF, false);
    // Part (0, 0) is source (2, 1); the neighbour (1, 1) outside the part keeps its value.
    EXPECT_EQ(source->Pixels->GetPixel(2, 1), 0xFFABCDEFu);
    EXPECT_EQ(source->Pixels->GetPixel(1, 1), 0x11111111u);
    part->SetWidth(10);  // a reference keeps the source's memory as it is
    EXPECT_EQ(part->GetWidth(), 3);

    // Width and height resize with the content kept; Clear empties.
    source->SetWidth(7);
    EXPECT_EQ(source->Pixels->GetPixel(2, 1), 0xFFABCDEFu);
    // The added column 6 starts at 0.
    EXPECT_EQ(source->Pixels->GetPixel(6, 1), 0u);
    // That pixel's alpha 0xFF is above 254 but not above 255, and x 7 is past the new width.
    EXPECT_TRUE(source->IsOpaqueAt(2, 1, 254));
    EXPECT_FALSE(source->IsOpaqueAt(2, 1, 255));
    EXPECT_FALSE(source->IsOpaqueAt(7, 0, 0));
    source->SetName("Back");
    source->FileName = "pic\\back.png";
    auto copy = Surface(1, 1, {0});
    // Assign replaces the 1 x 1 target's pixels, name, file name and transparency with the
    // source's.
    copy->Assign(*source);
    EXPECT_EQ(PixelsOf(*copy), PixelsOf(*source));
    EXPECT_EQ(copy->GetName(), "Back");
    EXPECT_EQ(copy->FileName, "pic\\back.png");
    EXPECT_TRUE(copy->IsTransparent());
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());
}

TEST(GraphicFactory, SurfaceProperties) {
    auto surface = Surface(5, 3, Pixels(15, 0));
    // Five properties in a fixed order, compared name by name as given.
    EXPECT_EQ(surface->GetPropertyCount(), 5);
    const std::vector<std::string> names = {"名称", "是否透明", "图片文件名", "宽度", "高度"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(surface->GetPropertyName(i), names[size_t(i)]);
    // The file-name property has the file-name kind, the width property is read-only, and the
    // transparency property is text.
    EXPECT_EQ(surface->GetPropertyKind("图片文件名"), kPropertyKindFileName);
    EXPECT_EQ(surface->GetPropertyKind("宽度"), kPropertyKindReadOnly);
    EXPECT_EQ(surface->GetPropertyKind("是否透明"), kPropertyKindText);
    // The transparency value reads False or True, and lower-case true is accepted when setting it.
    EXPECT_EQ(surface->GetPropertyValue("是否透明"), "False");
    surface->SetPropertyValue("是否透明", "true");
    EXPECT_TRUE(surface->IsTransparent());
    EXPECT_EQ(surface->GetPropertyValue("是否透明"), "True");
    EXPECT_EQ(surface->GetPropertyValue("宽度"), "5");
    // Setting the height property resizes the surface.
    surface->SetPropertyValue("高度", "4");
    EXPECT_EQ(surface->GetHeight(), 4);
    // The checks accept an empty file name and even x for transparency, and reject x-y as a name
    // and any value for the read-only width.
    EXPECT_TRUE(surface->CheckPropertyValue("图片文件名", ""));
    EXPECT_TRUE(surface->CheckPropertyValue("是否透明", "x"));
    EXPECT_FALSE(surface->CheckPropertyValue("名称", "x-y"));
    EXPECT_FALSE(surface->CheckPropertyValue("宽度", "1"));

    // An empty surface only stores a new file name; it is loaded on first use.
    VQSurface empty;
    empty.SetPropertyValue("图片文件名", "no such file.png");
    EXPECT_EQ(empty.FileName, "no such file.png");
    // On a surface that has pixels, the same missing file makes SetFileName throw.
    EXPECT_THROW(surface->SetFileName("no such file.png"), Exception);
}

}  // namespace
}  // namespace morvek
