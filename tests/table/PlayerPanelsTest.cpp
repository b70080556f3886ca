#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "graphics/Q_Draw.h"
#include "graphics/q_Impl.h"
#include "platform/DebugOutput.h"
#include "sprites/GameBase.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerVisualizeFactory.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

using test::FrameOf;

std::unique_ptr<VQSurface> Solid(int32_t width, int32_t height, TARGBColor32 color) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSizeAndClear(width, height);
    surface->GetCanvas().FillRect({0, 0, width, height}, color, false);
    return surface;
}

TARGBColor32 At(AbstractSurface& surface, int32_t x, int32_t y) {
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    return *PixelAddr32(view, x, y);
}

// ---- portrait treatments ----

TEST(AvatarPortraitTest, TheHeadCropTakesItsSquareAloneThroughTheFilteredStretch) {
    EXPECT_EQ(VPlayerVisualizeFactory::HeadRect(200, 310, 64, 64), (TRect{23, 23, 177, 177}));

    // Red outside the square, a gradient inside: the crop equals the stretch of the square alone.
    auto source = Solid(200, 310, 0xFFFF0000);
    TARGBColor32BufRef view;
    source->GetCanvas().GetBufRef(view);
    for (int32_t y = 23; y < 177; ++y)
        for (int32_t x = 23; x < 177; ++x) *PixelAddr32(view, x, y) = MakeColor32(0, uint8_t(x), uint8_t(y), 255);
    auto crop = VPlayerVisualizeFactory::CropAvatarHead(*source, 64, 64);
    ASSERT_EQ(crop->GetWidth(), 64);
    ASSERT_EQ(crop->GetHeight(), 64);

    TARGBColor32BufRef part = view;
    part.Bits = reinterpret_cast<uint8_t*>(PixelAddr32(view, 23, 23));
    part.Width = part.Height = 154;
    auto expected = Solid(64, 64, 0);
    TARGBColor32BufRef out;
    expected->GetCanvas().GetBufRef(out);
    StretchBlitFiltered(out, 0, 0, 2, part, 64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(At(*crop, x, y), At(*expected, x, y)) << x << "," << y;
            ASSERT_EQ((At(*crop, x, y) >> 16) & 0xFF, 0u) << "red sampled at " << x << "," << y;
        }
}

TEST(AvatarPortraitTest, EmptyInputsGiveAnEmptyCrop) {
    auto empty = Solid(0, 0, 0);
    auto some = Solid(10, 10, 0xFF00FF00);
    struct Case {
        AbstractSurface* Source;
        int32_t Width, Height;
    } cases[] = {{empty.get(), 64, 64}, {some.get(), 0, 64}, {some.get(), 64, -3}};
    for (const Case& c : cases) {
        auto crop = VPlayerVisualizeFactory::CropAvatarHead(*c.Source, c.Width, c.Height);
        EXPECT_TRUE(crop->IsEmpty());
    }
    // A wide, short picture: the square runs past the rows and is clipped, never read outside.
    auto wide = Solid(300, 20, 0xFF00FF00);
    auto crop = VPlayerVisualizeFactory::CropAvatarHead(*wide, 64, 64);
    EXPECT_EQ(crop->GetWidth(), 64);
}

TEST(AvatarPortraitTest, RoundCornersFadeByTheRadius) {
    auto surface = Solid(64, 64, 0xFF336699);
    AbstractSurface& same = VPlayerVisualizeFactory::RoundAvatar(*surface, -1);
    EXPECT_EQ(&same, surface.get());
    struct Case {
        int32_t X, Y;
        uint32_t Alpha;
    } cases[] = {{9, 9, 167}, {54, 54, 167}, {54, 9, 167}, {10, 10, 255},
                 {0, 0, 0},   {63, 63, 0},   {32, 5, 255}, {32, 0, 253}};
    for (const Case& c : cases) {
        EXPECT_EQ(At(*surface, c.X, c.Y) >> 24, c.Alpha) << c.X << "," << c.Y;
        EXPECT_EQ(At(*surface, c.X, c.Y) & 0xFFFFFF, 0x336699u) << "colour kept";
    }
    auto empty = Solid(0, 0, 0);
    EXPECT_EQ(&VPlayerVisualizeFactory::RoundAvatar(*empty, 5), empty.get());
}

TEST(AvatarPortraitTest, ScaleStretchesTheWholeSource) {
    auto source = Solid(33, 33, 0xFF204060);
    auto scaled = VPlayerVisualizeFactory::ScaleSurface(*source, 66, 66);
    ASSERT_EQ(scaled->GetWidth(), 66);
    EXPECT_EQ(scaled->GetHeight(), 66);
    auto expected = Solid(66, 66, 0);
    TARGBColor32BufRef out, in;
    expected->GetCanvas().GetBufRef(out);
    source->GetCanvas().GetBufRef(in);
    StretchBlitFiltered(out, 0, 0, 2, in, 66, 66);
    for (const TPoint p : {TPoint{0, 0}, TPoint{33, 33}, TPoint{65, 10}})
        EXPECT_EQ(At(*scaled, p.X, p.Y), At(*expected, p.X, p.Y));
    EXPECT_EQ(At(*scaled, 33, 33) & 0xFFFFFF, 0x204060u);
}

// ---- layered avatars from files ----

// Layer files written into a temporary folder, which is the visualize folder while the test runs.
class AvatarLayersTest : public ::testing::Test {
protected:
    AvatarLayersTest() {
        saved_ = LocalCfg().VisualizePath;
        LocalCfg().VisualizePath = folder_.Path();
    }
    ~AvatarLayersTest() override { LocalCfg().VisualizePath = saved_; }

    // A solid layer of one colour with a transparent hole (x0..x1, y0..y1).
    void Layer(const std::string& name, int32_t width, int32_t height, TARGBColor32 color, TRect hole = {}) {
        PngSpec spec;
        spec.Width = width;
        spec.Height = height;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool inHole = x >= hole.Left && x < hole.Right && y >= hole.Top && y < hole.Bottom;
                spec.Rows.push_back(uint8_t(color >> 16));
                spec.Rows.push_back(uint8_t(color >> 8));
                spec.Rows.push_back(uint8_t(color));
                spec.Rows.push_back(inHole ? 0 : 255);
            }
        folder_.Write(name, EncodePng(spec));
    }

    test::TempFolder folder_;
    std::string saved_;
};

TEST_F(AvatarLayersTest, EachPointShowsTheTopmostOpaqueLayer) {
    // Holes at the left, each layer's a column narrower than the one above it.
    Layer("houhair1.png", 10, 4, 0xFF000001);
    Layer("BigBody2.png", 10, 4, 0xFF000002, {0, 0, 1, 4});
    Layer("head3.png", 10, 4, 0xFF000003, {0, 0, 2, 4});
    Layer("QianHair4.png", 10, 4, 0xFF000004, {0, 0, 3, 4});
    Layer("BigDecorate5.png", 10, 4, 0xFF000005, {0, 0, 4, 4});
    auto avatar = PlayerVisualizeFactory().RenderAvatar(TAvatar{{3, 4, 1, 2, 5}});
    ASSERT_EQ(avatar->GetWidth(), 10);
    ASSERT_EQ(avatar->GetHeight(), 4);
    // Column 0: back hair only; 1 body; 2 head; 3 front hair; from 4 on the decoration.
    const uint32_t expected[] = {1, 2, 3, 4, 5, 5};
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(*avatar, x, 1) & 0xFF, expected[x]) << x;
}

TEST_F(AvatarLayersTest, TheSizeComesFromTheFirstLayerPresentInItsOrder) {
    Layer("houhair1.png", 11, 11, 0xFF000001);
    Layer("BigBody1.png", 12, 12, 0xFF000002);
    Layer("head1.png", 13, 13, 0xFF000003);
    Layer("QianHair1.png", 14, 14, 0xFF000004);
    Layer("BigDecorate1.png", 15, 15, 0xFF000005);
    struct Case {
        TAvatar Record;  // head, front hair, back hair, body, decoration
        int32_t Size;
    } cases[] = {
        {{{1, 1, 1, 1, 1}}, 12}, {{{1, 1, 1, 0, 1}}, 13}, {{{0, 1, 1, 0, 1}}, 14}, {{{0, 0, 1, 0, 1}}, 11},
        {{{0, 0, 0, 0, 1}}, 15}, {{{0, 0, 0, 0, 0}}, 0},  {{{-7, 0, 0, 0, 0}}, 0},
    };
    AbstractSprite holder;
    for (const Case& c : cases) {
        PlayerVisualizeFactory().BuildAvatar(holder, c.Record);
        EXPECT_EQ(holder.GetWidth(), c.Size);
        EXPECT_EQ(holder.GetHeight(), c.Size);
    }
    // Five zeros: no layer at all, and the picture is 0 x 0.
    EXPECT_EQ(holder.GetChildren().Count(), 0);
    EXPECT_TRUE(PlayerVisualizeFactory().RenderAvatar(TAvatar{})->IsEmpty());
}

TEST_F(AvatarLayersTest, EndingsAreTriedInTheirOrderAndABadLayerIsLeftOut) {
    Layer("head7.bmp.png", 1, 1, 0xFF000001);  // not a name the factory forms
    folder_.Write("head7.bmp", "");
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 7), folder_.Path() + "head7.bmp");
    Layer("head7.png", 1, 1, 0xFF000001);
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 7), folder_.Path() + "head7.png");
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 8), "");
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 0), "");

    // A file that does not decode is skipped with one debug line; the other layers stay.
    folder_.Write("BigBody9.png", "not a picture");
    Layer("QianHair9.png", 6, 5, 0xFF000004);
    platform::ScopedDebugOutputCapture capture;
    AbstractSprite holder;
    PlayerVisualizeFactory().BuildAvatar(holder, TAvatar{{0, 9, 0, 9, 0}});
    EXPECT_EQ(holder.GetChildren().Count(), 1);
    EXPECT_EQ(holder.GetWidth(), 6);
}

// ---- helpers ----

TEST(GradeStarsTest, GradesPickCountAndKindOfStars) {
    VGamePicRes res{GetGraphicFactory(), 0};
    auto strip = test::MakeStrip(3, 1, 8, 8);
    res.GetClips().AddClip("ConsortiaGradeXing", 1, 3, strip.get());
    VConsortiaGradeStarsSprite stars(res);
    EXPECT_EQ(stars.Star(3)->GetLeft(), 76);
    EXPECT_EQ(stars.Star(3)->GetTop(), 38);
    struct Case {
        int32_t Grade, Count, Frame;
    } cases[] = {{10, 10, 0}, {1, 1, 0},  {11, 2, 1}, {19, 10, 1}, {20, 1, 2},
                 {29, 10, 2}, {30, 0, 0}, {0, 0, 0},  {-4, 0, 0}};
    for (const Case& c : cases) {
        stars.SetGrade(c.Grade);
        for (int32_t i = 0; i < VConsortiaGradeStarsSprite::kStarCount; ++i) {
            EXPECT_EQ(stars.Star(i)->GetVisible(), i < c.Count) << c.Grade << " star " << i;
            if (i < c.Count) EXPECT_EQ(stars.Star(i)->GetFrameIndex(), c.Frame) << c.Grade;
        }
    }
}

TEST(SlideTest, SlidesOnlyFromTheOtherStateAndGivesInputBackAtTheEnd) {
    AbstractSprite panel;
    panel.SetPosition(500, 200);
    // Right seat: X, Y = place + (114, 0).
    TShowAndHideMoveAnimation slide(&panel, 614, 200, 114, 0, 200);
    slide.SlideIn();  // shown already: nothing
    EXPECT_FALSE(slide.GetRunning());
    EXPECT_EQ(panel.GetLeft(), 500);

    slide.SlideOut();
    EXPECT_EQ(panel.GetLeft(), 500);
    EXPECT_FALSE(panel.GetEnabled());
    slide.Step(&panel, 100);
    EXPECT_EQ(panel.GetLeft(), 557);
    slide.Step(&panel, 100);
    EXPECT_EQ(panel.GetLeft(), 614);
    EXPECT_TRUE(panel.GetEnabled());
    EXPECT_FALSE(slide.GetRunning());

    slide.SlideIn();
    slide.SlideIn();  // the second does not restart it
    slide.Step(&panel, 150);
    EXPECT_EQ(panel.GetLeft(), 614 - 86);  // 150 x 114 / 200 = 85.5, to the even 86
    slide.Step(&panel, 60);
    EXPECT_EQ(panel.GetLeft(), 500);
    EXPECT_TRUE(panel.GetEnabled());

    // Top seat: 60 up and back.
    AbstractSprite top;
    top.SetPosition(300, 40);
    TShowAndHideMoveAnimation up(&top, 300, 100, 0, 60, 200);
    up.SlideOut();
    up.Step(&top, 200);
    EXPECT_EQ(top.GetTop(), 100);
}

// Records when it runs and when it is cancelled.
class RecordingAction : public TAbstractAction {
public:
    RecordingAction(std::vector<std::string>& Log, std::string Name) : log_(Log), name_(std::move(Name)) {}
    void Execute() override { log_.push_back("run " + name_); }
    void Abort() override {
        if (!GetAborted()) log_.push_back("cancel " + name_);
        TAbstractAction::Abort();
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(AutoFreeActionsTest, RunsOrCancelsAtOnceAndCancelsTheRestLastFirstAtTheEnd) {
    std::vector<std::string> log;
    {
        TAutoFreeActionManager manager;
        manager.Add(MakeAction<RecordingAction>(log, "a"), true);
        manager.Add(MakeAction<RecordingAction>(log, "b"), false);
        manager.Add(MakeAction<RecordingAction>(log, "c"), true);
        EXPECT_EQ(manager.Count(), 3);
        EXPECT_EQ(log, (std::vector<std::string>{"run a", "cancel b", "run c"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cancel c", "cancel a"}));
}

}  // namespace
}  // namespace morvek
