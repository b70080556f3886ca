/*
 * Tests how a picture is fitted into a larger or smaller client area and drawn there. `PictureFit`
 * chooses a centred target that keeps the picture's shape, the bars around it, a whole factor and
 * a filter reach, and maps points and changed rectangles between the two spaces. `PictureScaler`
 * draws by that fit and must match `DrawPictureReference` pixel for pixel. A `NullWindow` at
 * 200x120 showing an 80x60 picture checks that presents are scaled and bars painted, and that
 * pointer input arrives in picture pixels.
 */
#include "platform/PictureScale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// A fixed seed makes failures repeatable, and full 32-bit values make neighbouring pixels differ
// in every byte.
std::vector<uint32_t> Noise(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t& pixel : pixels) pixel = random();
    return pixels;
}

// The whole client drawn from the picture (bars left 0).
std::vector<uint32_t> Shown(const PictureFit& fit, const std::vector<uint32_t>& picture) {
    std::vector<uint32_t> client(static_cast<size_t>(fit.ClientWidth()) * fit.ClientHeight(), 0);
    PictureScaler scaler;
    // Both row strides equal the widths, so the rows are packed, and the area drawn is the whole
    // client.
    scaler.Draw(fit, picture.data(), fit.PictureWidth(), client.data(), fit.ClientWidth(),
                TRect{0, 0, fit.ClientWidth(), fit.ClientHeight()});
    return client;
}

TEST(PictureFitTest, ThePictureKeepsItsShapeCentredWithBarsAndAWholeFactorWhereItFits) {
    struct Case {
        int32_t clientWidth, clientHeight;
        TRect target;
        int32_t wholeFactor;
        size_t bars;
    };
    // The scale is the smaller of the two ratios: for 1920x1080 it is min(2.4, 1.8) = 1.8, so 1440
    // wide with (1920-1440)/2 = 240 on each side; for 1366x768 it is 1.28, so 1024 wide and 171 on
    // the left.
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}, 1, 0},        // the picture itself
        {1600, 1200, {0, 0, 1600, 1200}, 2, 0},    // each pixel doubled
        {1920, 1080, {240, 0, 1680, 1080}, 0, 2},  // 1.8: smooth, bars left and right
        {1600, 1300, {0, 50, 1600, 1250}, 2, 2},   // doubled, bars above and below
        {1000, 600, {100, 0, 900, 600}, 1, 2},     // unscaled between bars
        {400, 300, {0, 0, 400, 300}, 0, 0},        // halved: smooth
        {1366, 768, {171, 0, 1195, 768}, 0, 2},
    };
    for (const Case& c : cases) {
        const PictureFit fit(800, 600, c.clientWidth, c.clientHeight);
        SCOPED_TRACE(std::to_string(c.clientWidth) + "x" + std::to_string(c.clientHeight));
        EXPECT_EQ(fit.Target(), c.target);
        EXPECT_EQ(fit.WholeFactor(), c.wholeFactor);
        // Smoothing reaches one neighbouring pixel only when there is no whole factor; repeated
        // pixels need none.
        EXPECT_EQ(fit.FilterReach(), c.wholeFactor == 0 ? 1 : 0);
        EXPECT_EQ(fit.Bars().size(), c.bars);
        // The bars and the target tile the client area.
        int64_t area = int64_t{fit.Target().Width()} * fit.Target().Height();
        for (const TRect& bar : fit.Bars()) area += int64_t{bar.Width()} * bar.Height();
        EXPECT_EQ(area, int64_t{c.clientWidth} * c.clientHeight);
    }
    EXPECT_TRUE(PictureFit(800, 600, 800, 600).Identity());
    EXPECT_FALSE(PictureFit(800, 600, 1000, 600).Identity());
}

TEST(PictureFitTest, EveryCornerMapsBackToItsPixelAndTheBarsLieOutsideThePicture) {
    for (const auto& [width, height] : {std::pair{1600, 1200}, {1920, 1080}, {1000, 600}, {1366, 768}, {400, 300}}) {
        const PictureFit fit(800, 600, width, height);
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const TRect t = fit.Target();
        // The target's corner pixels are the picture's corner pixels (reduced, one of the two
        // picture pixels a client pixel covers).
        const int32_t slack = fit.Scale() < 1 ? 1 : 0;
        const auto near = [&](TPoint client, TPoint picture) {
            const TPoint got = fit.ClientToPicture(client);
            EXPECT_LE(std::abs(got.X - picture.X), slack) << client.X << "," << client.Y;
            EXPECT_LE(std::abs(got.Y - picture.Y), slack) << client.X << "," << client.Y;
            // Whatever the slack, a corner never maps outside the picture.
            EXPECT_TRUE(got.X >= 0 && got.Y >= 0 && got.X < 800 && got.Y < 600);
        };
        near({t.Left, t.Top}, {0, 0});
        near({t.Right - 1, t.Top}, {799, 0});
        near({t.Left, t.Bottom - 1}, {0, 599});
        near({t.Right - 1, t.Bottom - 1}, {799, 599});
        // One pixel beyond, in a bar or past the client's edge, is beyond the picture.
        EXPECT_LT(fit.ClientToPicture({t.Left - 1, t.Top}).X, 0);
        EXPECT_LT(fit.ClientToPicture({t.Left, t.Top - 1}).Y, 0);
        EXPECT_GE(fit.ClientToPicture({t.Right, t.Bottom - 1}).X, 800);
        EXPECT_GE(fit.ClientToPicture({t.Right - 1, t.Bottom}).Y, 600);
        for (const TRect& bar : fit.Bars())
            for (const TPoint p : {TPoint{bar.Left, bar.Top}, TPoint{bar.Right - 1, bar.Bottom - 1}}) {
                const TPoint picture = fit.ClientToPicture(p);
                EXPECT_TRUE(picture.X < 0 || picture.Y < 0 || picture.X >= 800 || picture.Y >= 600);
            }
        // Enlarged, every picture pixel's place maps back to it.
        if (fit.Scale() >= 1) {
            // The round trip is checked only when enlarged, since a reduction maps two picture
            // pixels onto one client pixel.
            for (int32_t x = 0; x < 800; ++x) ASSERT_EQ(fit.ClientToPicture(fit.PictureToClient({x, 0})).X, x);
            for (int32_t y = 0; y < 600; ++y) ASSERT_EQ(fit.ClientToPicture(fit.PictureToClient({0, y})).Y, y);
        }
    }
    // The picture itself maps every point to itself, bars or not.
    EXPECT_EQ(PictureFit(800, 600, 800, 600).ClientToPicture({-3, 700}), (TPoint{-3, 700}));
    // Doubled with no bars: 336*2 = 672 and 494*2 = 988.
    EXPECT_EQ(PictureFit(800, 600, 1600, 1200).PictureToClient({336, 494}), (TPoint{672, 988}));
}

TEST(PictureFitTest, AChangedRectangleGrowsByTheFilterReachAndCoversEveryPixelItChanges) {
    // A whole factor needs no reach: 10..20 doubled gives 20..40.
    EXPECT_EQ(PictureFit(800, 600, 1600, 1200).ChangedClientRect({10, 10, 20, 20}), (TRect{20, 20, 40, 40}));
    EXPECT_EQ(PictureFit(800, 600, 800, 600).ChangedClientRect({10, 10, 20, 20}), (TRect{10, 10, 20, 20}));
    // At 1.8 the rectangle is one picture pixel larger on each side: 9..21 -> 16..38 (x offset 240).
    EXPECT_EQ(PictureFit(800, 600, 1920, 1080).ChangedClientRect({10, 10, 20, 20}), (TRect{256, 16, 278, 38}));
    // Clipped to the picture's place.
    EXPECT_EQ(PictureFit(800, 600, 1920, 1080).ChangedClientRect({790, 590, 900, 700}),
              (TRect{1660, 1060, 1680, 1080}));
    // A rectangle wholly outside the picture gives an empty rectangle.
    EXPECT_EQ(PictureFit(800, 600, 1920, 1080).ChangedClientRect({900, 0, 950, 10}), (TRect{}));

    // Changing the rectangle's pixels changes no client pixel outside what it gives.
    const int32_t pw = 40, ph = 30;
    const std::vector<uint32_t> before = Noise(pw, ph, 1);
    // A small picture keeps the exhaustive pixel check quick across enlargements, a shape that
    // leaves bars, an exact doubling, an odd reduction and an uneven ratio.
    for (const auto& [cw, ch] : {std::pair{72, 54}, {96, 54}, {80, 60}, {23, 17}, {130, 61}}) {
        const PictureFit fit(pw, ph, cw, ch);
        for (const TRect changed : {TRect{0, 0, 3, 2}, TRect{17, 11, 23, 12}, TRect{37, 25, 40, 30}}) {
            std::vector<uint32_t> after = before;
            for (int32_t y = changed.Top; y < changed.Bottom; ++y)
                for (int32_t x = changed.Left; x < changed.Right; ++x)
                    after[static_cast<size_t>(y) * pw + x] ^= 0x80808080u;
            const std::vector<uint32_t> a = Shown(fit, before), b = Shown(fit, after);
            const TRect covered = fit.ChangedClientRect(changed);
            for (int32_t y = 0; y < ch; ++y)
                for (int32_t x = 0; x < cw; ++x) {
                    const bool inside =
                        x >= covered.Left && x < covered.Right && y >= covered.Top && y < covered.Bottom;
                    // Pixels inside the covered rectangle may or may not change; only those
                    // outside must be identical.
                    if (!inside) {
                        ASSERT_EQ(a[static_cast<size_t>(y) * cw + x], b[static_cast<size_t>(y) * cw + x])
                            << cw << "x" << ch << " pixel " << x << "," << y;
                    }
                }
        }
    }
}

TEST(PictureScalerTest, WholeFactorsRepeatEachPixelAndTheFastPathDrawsAsTheReference) {
    const std::vector<uint32_t> picture = Noise(800, 600, 7);
    const PictureFit doubled(800, 600, 1600, 1200);
    const std::vector<uint32_t> shown = Shown(doubled, picture);
    for (const TPoint p :
         {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 1}, TPoint{1, 1}, TPoint{799, 599}, TPoint{1598, 1199}})
        EXPECT_EQ(shown[static_cast<size_t>(p.Y) * 1600 + p.X], picture[static_cast<size_t>(p.Y / 2) * 800 + p.X / 2]);
    // The last client pixel shows the last picture pixel.
    EXPECT_EQ(shown[1199u * 1600 + 1599], picture.back());

    // Every fit and part of it: the scaler's pixels are the reference's.
    for (const auto& [cw, ch] :
         {std::pair{1920, 1080}, {1600, 1300}, {1366, 768}, {400, 300}, {1000, 600}, {2400, 1800}}) {
        const PictureFit fit(800, 600, cw, ch);
        // The areas are the whole client, a small strip at an uneven offset and the bottom-right
        // corner.
        for (const TRect area :
             {TRect{0, 0, cw, ch}, TRect{cw / 3, ch / 4, cw / 3 + 67, ch / 4 + 9}, TRect{cw - 5, ch - 3, cw, ch}}) {
            // Both buffers start at zero and are compared whole, so anything either one writes
            // outside the area must agree as well.
            std::vector<uint32_t> fast(static_cast<size_t>(cw) * ch, 0), plain(static_cast<size_t>(cw) * ch, 0);
            PictureScaler scaler;
            scaler.Draw(fit, picture.data(), 800, fast.data(), cw, area);
            DrawPictureReference(fit, picture.data(), 800, plain.data(), cw, area);
            ASSERT_EQ(fast, plain) << cw << "x" << ch << " area " << area.Left << "," << area.Top;
        }
    }
}

class ScaledWindowTest : public ::testing::Test {
protected:
    ScaledWindowTest() {
        window.SetPictureSize(80, 60);
        // The client logs mouse messages with their positions, plus entering and leaving, so tests
        // can read what the game would see.
        window.SetClient([this](Message& m) {
            if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK)
                events.push_back(std::to_string(m.Msg) + " " + std::to_string(MouseX(m.LParam)) + "," +
                                 std::to_string(MouseY(m.LParam)));
            else if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE)
                events.push_back(m.Msg == CM_MOUSEENTER ? "enter" : "leave");
        });
        // Delivering what setup posted and clearing the log gives each test an empty start.
        loop.ProcessMessages();
        events.clear();
    }
    std::vector<std::string> Run() {
        loop.ProcessMessages();
        // Returns the messages since the last call and leaves the log empty.
        return std::exchange(events, {});
    }

    FakeClock clock;
    MessageLoop loop{clock};
    NullWindow window{loop, 200, 120};  // 80 x 60 doubled, bars of 20 left and right
    std::vector<std::string> events;
};

TEST_F(ScaledWindowTest, APresentScalesItsRectanglesIntoThePictureAndPaintsTheBarsBlack) {
    EXPECT_EQ(window.PictureWidth(), 80);
    EXPECT_EQ(window.Fit().Target(), (TRect{20, 0, 180, 120}));
    std::vector<uint32_t> picture(80 * 60, 0x00102030);
    picture[0] = 0x00FFFFFF;
    window.Present(picture.data(), 80, 60, 80, {TRect{0, 0, 80, 60}});
    // The white picture pixel 0 fills the doubled block from client (20,0) to (21,1), with alpha
    // set to 0xFF.
    EXPECT_EQ(window.FrontPixel(20, 0), 0xFFFFFFFFu);
    EXPECT_EQ(window.FrontPixel(21, 1), 0xFFFFFFFFu);
    // Client x 22 is picture x (22-20)/2 = 1, which has the fill colour.
    EXPECT_EQ(window.FrontPixel(22, 0), 0xFF102030u);
    EXPECT_EQ(window.FrontPixel(179, 119), 0xFF102030u);
    // Both bars are opaque black.
    EXPECT_EQ(window.FrontPixel(19, 50), 0xFF000000u);
    EXPECT_EQ(window.FrontPixel(180, 50), 0xFF000000u);
    ASSERT_EQ(window.Presents().size(), 1u);
    // The first present sends the target and then both bars.
    EXPECT_EQ(window.Presents()[0], (std::vector<TRect>{{20, 0, 180, 120}, {0, 0, 20, 120}, {180, 0, 200, 120}}));
    // Later presents show only what changed, scaled; the bars stay.
    window.ClearLogs();
    window.Present(picture.data(), 80, 60, 80, {TRect{10, 10, 12, 11}});
    ASSERT_EQ(window.Presents().size(), 1u);
    // Picture 10..12 x 10..11, doubled and shifted 20 right, gives client 40..44 x 20..22.
    EXPECT_EQ(window.Presents()[0], (std::vector<TRect>{{40, 20, 44, 22}}));
    // That is 4 * 2 = 8 pixels.
    EXPECT_EQ(window.PresentedPixels(), 8u);
}

TEST_F(ScaledWindowTest, PointerPositionsArriveInThePicturesPixelsAndTheBarsAreOutsideIt) {
    InputTranslator& in = window.Input();
    in.MouseMove(5, 50, 0);                                  // in the left bar
    in.MouseButton(MouseButtonKind::Left, true, 10, 50, 0);  // a click in the bar: not the game's
    in.MouseButton(MouseButtonKind::Left, false, 10, 50, 0);
    EXPECT_EQ(Run(), std::vector<std::string>{});
    in.MouseMove(20, 0, 0);
    in.MouseButton(MouseButtonKind::Left, true, 179, 119, 0);
    in.MouseMove(190, 119, 0);  // dragged into the bar: still the game's, beyond its edge
    in.MouseButton(MouseButtonKind::Left, false, 190, 119, 0);
    in.MouseMove(195, 60, 0);
    // Client (20,0) is picture (0,0) and (179,119) is (79,59); during the drag, (190,119) becomes
    // (190-20)/2 = 85, past the 80-pixel width, and is still delivered; the move into the bar
    // after release gives the leave.
    EXPECT_EQ(Run(), (std::vector<std::string>{"enter", "512 0,0", "513 79,59", "512 85,59", "514 85,59", "leave"}));
    window.SetPointer(101, 31);
    // Client (101,31) reads back as picture ((101-20)/2, 31/2) = (40, 15), rounded down.
    EXPECT_EQ(window.CursorPos(), (TPoint{40, 15}));
    // Drawn and invalidated in the picture's pixels.
    window.Invalidate();
    // Invalidation is kept in picture pixels, so the whole window is 80x60 and not 200x120.
    EXPECT_EQ(window.InvalidRegion().Bounds(), (TRect{0, 0, 80, 60}));
}

}  // namespace
}  // namespace morvek::platform
