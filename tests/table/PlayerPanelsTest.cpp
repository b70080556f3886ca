/*
 * Tests the portrait helpers of VPlayerVisualizeFactory, the layered avatars it builds from
 * picture files, the seat panels made by MakePlayerInfo, and the grade stars, slide animation and
 * auto-free action manager. AvatarLayersTest points LocalCfg().VisualizePath at a temporary folder
 * and writes PNG layers there, and the factory finds and decodes them by name. PlayerPanelTest
 * adds, in memory, the pictures and clips the panels look up in a VGamePicRes, then drives the
 * panels through the engine's Tick. Pixel checks read single ARGB values; the low byte of each
 * layer's colour tells the layers apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
#include "tests/support/SettingsGuard.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

using test::FrameOf;

// Builds a surface of the given size filled with one colour; it serves both as a source and as the
// expected result that a stretch is drawn into.
std::unique_ptr<VQSurface> Solid(int32_t width, int32_t height, TARGBColor32 color) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSizeAndClear(width, height);
    surface->GetCanvas().FillRect({0, 0, width, height}, color, false);
    return surface;
}

// Reads one ARGB pixel through a buffer view; there is no bounds check, so callers stay inside the
// surface.
TARGBColor32 At(AbstractSurface& surface, int32_t x, int32_t y) {
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    return *PixelAddr32(view, x, y);
}

// ---- portrait treatments ----

TEST(AvatarPortraitTest, TheHeadCropTakesItsSquareAloneThroughTheFilteredStretch) {
    // For a 200 x 310 picture the head square is 154 wide, from 23 to 177 on both axes, and it is
    // centred across the width: (200 - 154) / 2 = 23.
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

    // A view of the square alone: it keeps the full picture's stride but starts at (23, 23) and is
    // 154 x 154, so the stretch cannot sample beyond it.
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
    // The square is taken across the width and runs past the 20 rows, yet the output keeps the
    // asked size.
    EXPECT_EQ(crop->GetWidth(), 64);
}

TEST(AvatarPortraitTest, RoundCornersFadeByTheRadius) {
    auto surface = Solid(64, 64, 0xFF336699);
    // A negative radius leaves the surface untouched, and the same surface is returned.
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
    // An empty surface is returned as it is.
    EXPECT_EQ(&VPlayerVisualizeFactory::RoundAvatar(*empty, 5), empty.get());
}

TEST(AvatarPortraitTest, ScaleStretchesTheWholeSource) {
    auto source = Solid(33, 33, 0xFF204060);
    // Unlike the head crop, scaling stretches the whole 33 x 33 source, and the result must match
    // the same filtered stretch pixel for pixel.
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
    // A solid source keeps its colour at an inner point after filtering.
    EXPECT_EQ(At(*scaled, 33, 33) & 0xFFFFFF, 0x204060u);
}

// ---- layered avatars from files ----

// Layer files written into a temporary folder, which is the visualize folder while the test runs.
class AvatarLayersTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so settings_ has saved the configuration before
    // VisualizePath changes, and it is destroyed after folder_, so the configuration is restored
    // last.
    AvatarLayersTest() { LocalCfg().VisualizePath = folder_.Path(); }

    // A solid layer of one colour with a transparent hole (x0..x1, y0..y1).
    void Layer(const std::string& name, int32_t width, int32_t height, TARGBColor32 color, TRect hole = {}) {
        PngSpec spec;
        spec.Width = width;
        spec.Height = height;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool inHole = x >= hole.Left && x < hole.Right && y >= hole.Top && y < hole.Bottom;
                // The colour is given as ARGB but written as red, green, blue bytes, with alpha 0
                // in the hole and 255 elsewhere.
                spec.Rows.push_back(uint8_t(color >> 16));
                spec.Rows.push_back(uint8_t(color >> 8));
                spec.Rows.push_back(uint8_t(color));
                spec.Rows.push_back(inHole ? 0 : 255);
            }
        folder_.Write(name, EncodePng(spec));
    }

    test::SettingsGuard settings_;
    test::TempFolder folder_;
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
    // One holder serves every case; the final count of 0 shows that each build replaces the
    // previous children.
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
    // With only the empty .bmp file present it is found; once head7.png exists, the .png name
    // wins.
    folder_.Write("head7.bmp", "");
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 7), folder_.Path() + "head7.bmp");
    Layer("head7.png", 1, 1, 0xFF000001);
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 7), folder_.Path() + "head7.png");
    // No file gives an empty name, and so does layer number 0.
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 8), "");
    EXPECT_EQ(PlayerVisualizeFactory().LayerFileName(alHead, 0), "");

    // A file that does not decode is skipped with one debug line; the other layers stay.
    folder_.Write("BigBody9.png", "not a picture");
    Layer("QianHair9.png", 6, 5, 0xFF000004);
    platform::ScopedDebugOutputCapture capture;
    AbstractSprite holder;
    // Front hair 9 and body 9 are asked for; the body does not decode, so only the 6 x 5 front
    // hair remains and sets the size.
    PlayerVisualizeFactory().BuildAvatar(holder, TAvatar{{0, 9, 0, 9, 0}});
    EXPECT_EQ(holder.GetChildren().Count(), 1);
    EXPECT_EQ(holder.GetWidth(), 6);
    // A layer written since is found by the next avatar: the folder is looked at anew for each.
    Layer("head9.png", 3, 2, 0xFF000005);
    // The head written after the last build is now found, giving two children.
    PlayerVisualizeFactory().BuildAvatar(holder, TAvatar{{9, 9, 0, 9, 0}});
    EXPECT_EQ(holder.GetChildren().Count(), 2);
}

TEST_F(AvatarLayersTest, DecodedLayersAreKeptUntilTheirFileChangesOrTheCacheIsReleased) {
    VPlayerVisualizeFactory factory;
    Layer("head1.png", 4, 4, 0xFF000003);
    Layer("BigBody1.png", 4, 4, 0xFF000002, {0, 0, 2, 4});
    const TAvatar record{{1, 0, 0, 1, 0}};
    auto first = factory.RenderAvatar(record);
    // Two decoded layers are cached, head and body, and rendering the same record again adds none.
    EXPECT_EQ(factory.CachedLayers(), 2u);
    auto again = factory.RenderAvatar(record);
    EXPECT_EQ(factory.CachedLayers(), 2u);
    EXPECT_EQ(At(*again, 3, 1), At(*first, 3, 1));

    // A layer written anew is read anew.
    Layer("BigBody1.png", 6, 5, 0xFF000009);
    auto changed = factory.RenderAvatar(record);
    EXPECT_EQ(changed->GetWidth(), 6);
    EXPECT_EQ(At(*changed, 5, 4) & 0xFF, 9u);

    // An avatar built before the release keeps its pictures.
    AbstractSprite holder;
    factory.BuildAvatar(holder, record);
    // The holder was built before the release and still paints the body's colour 9, so its sprites
    // keep pictures of their own.
    factory.ReleaseCache();
    EXPECT_EQ(factory.CachedLayers(), 0u);
    VQSurface target;
    target.Pixels->SetSizeAndClear(6, 5);
    holder.Paint(target, nullptr, 0, 0);
    EXPECT_EQ(At(target, 5, 4) & 0xFF, 9u);
}

// The names found and the pictures decoded stand until something in the folder changes: each kind
// of change is seen by the very next avatar, and so are another folder and a linked layer's target.
TEST_F(AvatarLayersTest, EveryChangeOfTheLayersIsSeenByTheNextAvatar) {
    namespace fs = std::filesystem;
    VPlayerVisualizeFactory factory;
    const TAvatar record{{1, 0, 0, 1, 0}};  // head and body; the body gives the size
    // Each call renders anew; every check calls it twice, so the first render fills the caches and
    // the second must agree with them.
    const auto size = [&] { return factory.RenderAvatar(record)->GetWidth(); };
    const std::string folder = folder_.Path() + "set/";
    fs::create_directories(folder);
    LocalCfg().VisualizePath = folder;
    Layer("set/head1.png", 3, 3, 0xFF000003);
    Layer("set/BigBody1.png", 6, 6, 0xFF000002);
    ASSERT_EQ(size(), 6);
    ASSERT_EQ(size(), 6);

    struct Step {
        const char* What;
        std::function<void()> Change;
        int32_t Size;
    } steps[] = {
        {"removed", [&] { fs::remove(folder + "BigBody1.png"); }, 3},
        {"written", [&] { Layer("set/BigBody1.png", 7, 7, 0xFF000002); }, 7},
        {"renamed away", [&] { fs::rename(folder + "BigBody1.png", folder + "BigBody2.png"); }, 3},
        {"renamed in", [&] { fs::rename(folder + "BigBody2.png", folder + "BigBody1.png"); }, 7},
        {"an earlier ending written", [&] { Layer("set/BigBody1_png.kq", 1, 1, 0xFF000002); }, 3},
        {"the earlier ending removed", [&] { fs::remove(folder + "BigBody1_png.kq"); }, 7},
        {"rewritten in place", [&] { Layer("set/BigBody1.png", 8, 8, 0xFF000002); }, 8},
        {"another folder",
         [&] {
             // The new folder has no head, so the body written there sets the size, 9.
             LocalCfg().VisualizePath = folder_.Path();
             Layer("BigBody1.png", 9, 9, 0xFF000002);
         },
         9},
        {"the first folder again", [&] { LocalCfg().VisualizePath = folder; }, 8},
        {"the folder removed", [&] { fs::remove_all(folder); }, 0},
        {"the folder made anew",
         [&] {
             fs::create_directories(folder);
             Layer("set/BigBody1.png", 5, 5, 0xFF000002);
         },
         5},
        {"a link in its place",
         [&] {
             fs::remove(folder + "BigBody1.png");
             Layer("target.png", 4, 4, 0xFF000002);
             // The body is now a link to a file outside the folder, and rewriting that target must
             // change the size.
             fs::create_symlink(folder_.Path() + "target.png", folder + "BigBody1.png");
         },
         4},
        {"the link's target rewritten", [&] { Layer("target.png", 10, 10, 0xFF000002); }, 10},
    };
    for (const Step& step : steps) {
        step.Change();
        EXPECT_EQ(size(), step.Size) << step.What;
        EXPECT_EQ(size(), step.Size) << step.What << ", again";
    }
}

// ---- panels ----

// A screen's pictures and clips made in memory under the names the panels ask for.
class PlayerPanelTest : public AvatarLayersTest {
protected:
    PlayerPanelTest() {
        // The cover pictures are 200 wide, which gives the bottom panel its width of 200.
        for (const char* name : {"BottomCover", "BottomCover1", "RightCover", "RightCover1", "LeftCover", "LeftCover1"})
            Picture(name, 200, 120);
        for (const char* name : {"BottomShadow", "RightShadow", "LeftShadow", "ConsortiaBackground",
                                 "ConsortiaBackground1", "ConsortiaGradeBG", "ExperienceBg", "Experience", "GradeLabel",
                                 "LiangPaiFlag", "DunFlag", "PKCupSign", "GeneralCupSign"})
            Picture(name, 20, 10);
        Picture("Prop_7", 30, 30);
        Clip("HittingPlayer", 2, 1, 72, 72);
        Clip("Associator", 3, 1, 16, 16);
        Clip("TransferVisualize", 6, 1, 80, 80);
        Clip("GradeNumber", 10, 1, 8, 14);
        Clip("MoneyNumber", 10, 1, 9, 20);
        Clip("ConsortiaGradeNumber", 10, 1, 8, 12);
        Clip("ConsortiaGradeXing", 3, 1, 8, 8);
        Layer("head1.png", 200, 310, 0xFF405060);
    }
    void Picture(const std::string& name, int32_t width, int32_t height) {
        // AddSurface is expected to give a VQSurface; a failed assertion returns from this helper
        // only.
        auto* surface = dynamic_cast<VQSurface*>(res.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        // Clips refer to their strips, so strips_ keeps them alive; it is declared before res, so
        // res is destroyed first.
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    template <typename T>
    T* Add(std::unique_ptr<T> panel, int32_t x, int32_t y) {
        T* raw = res.GetEngine()->AddSprite(std::move(panel));
        raw->SetPosition(x, y);
        return raw;
    }
    // Advances the engine's animations directly, with no screen or clock involved.
    void Tick(int32_t ms) { res.GetEngine()->Tick(ms); }

    std::vector<std::unique_ptr<VQSurface>> strips_;
    VGamePicRes res{GetGraphicFactory(), 0};
};

TEST_F(PlayerPanelTest, SeatLayoutsPlaceTheirParts) {
    auto* bottom = Add(MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true), 0, 0);
    EXPECT_EQ(bottom->GetWidth(), 200);
    struct Case {
        AbstractSprite* Part;
        TPoint At;
    } cases[] = {
        {bottom->GetNameLabel(), {94, 37}},
        {bottom->GetSecondLabel(), {94, 56}},
        {bottom->GetMoneyNumber(), {94, 77}},
        {bottom->GetBackLayer(), {18, 25}},
        {bottom->GetPortrait(), {4, 4}},
        {bottom->GetStars(), {-10, 2}},
        {bottom->GetLiangPaiFlag(), {-9, 14}},
        {bottom->GetGlowLabel(), {50, -25}},
        // The badge: the name's right edge less 100, two pixels above it.
        {bottom->GetAssociatorBadge(), {94, 35}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.Part, nullptr);
        EXPECT_EQ(c.Part->GetLeft(), c.At.X);
        EXPECT_EQ(c.Part->GetTop(), c.At.Y);
    }
    // The digit advance equals the 9-pixel frame width of the MoneyNumber clip.
    EXPECT_EQ(bottom->GetMoneyNumber()->GetDigitAdvance(), 9);
    EXPECT_EQ(bottom->GetNameLabel()->GetFont().Color(), 0xFFF4E511u);
    EXPECT_TRUE(bottom->GetExperienceBackground()->GetVisible());
    EXPECT_FALSE(bottom->GetDunFlag()->GetVisible());

    auto* right = Add(MakePlayerInfo<VRightPlayerInfoSprite>(res, true), 0, 0);
    EXPECT_EQ(right->GetBackLayer()->GetLeft(), 67);
    EXPECT_EQ(right->GetBackLayer()->GetTop(), 93);
    EXPECT_EQ(right->GetLiangPaiFlag(), nullptr);  // built without signs
    EXPECT_FALSE(right->GetExperienceBackground()->GetVisible());
    auto* left = Add(MakePlayerInfo<VLeftPlayerInfoSprite>(res, false), 0, 0);
    EXPECT_EQ(left->GetStars()->GetLeft(), -9);
    EXPECT_EQ(left->GetDunFlag()->GetLeft(), 93);
}

// The badge plays while it shows; hidden it is still, so that a screen of panels without one has
// nothing due and rests.
TEST_F(PlayerPanelTest, AssociatorColoursTheNameAndShowsTheBadge) {
    auto* panel = Add(MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true), 0, 0);
    VStrMotiveFrame* badge = panel->GetAssociatorBadge();
    // Hidden at first, the badge is stopped, so a tick of 1000 ms leaves its stamp unchanged.
    EXPECT_EQ(badge->GetPlayState(), VMotiveFrame::kStopped);
    EXPECT_NE(badge->UpdateDueMs(), 0);  // asks for no frame
    const int64_t stamp = badge->GetStamp();
    Tick(1000);
    EXPECT_EQ(badge->GetStamp(), stamp);
    panel->SetAssociator(true);
    EXPECT_EQ(panel->GetNameLabel()->GetFont().Color(), 0xFF00FC9Au);
    EXPECT_TRUE(badge->GetVisible());
    EXPECT_EQ(badge->GetPlayState(), VMotiveFrame::kPlaying);
    // The frame advances once every 300 ms, and a second SetAssociator(true) does not restart it,
    // so frame 2 follows at 600 ms.
    Tick(300);
    EXPECT_EQ(badge->GetFrameIndex(), 1);
    panel->SetAssociator(true);  // plays on
    Tick(300);
    EXPECT_EQ(badge->GetFrameIndex(), 2);
    panel->SetAssociator(false);
    EXPECT_EQ(panel->GetNameLabel()->GetFont().Color(), 0xFFFFF59Cu);
    EXPECT_FALSE(badge->GetVisible());
    EXPECT_EQ(badge->GetPlayState(), VMotiveFrame::kStopped);
    EXPECT_NE(badge->UpdateDueMs(), 0);  // asks for no frame
}

TEST_F(PlayerPanelTest, ThePortraitRendersOnlyWhatItDoesNotShowAlready) {
    auto* panel = Add(MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true), 0, 0);
    const TAvatar avatar{{1, 0, 0, 0, 0}};
    panel->SetVisualize(avatar);
    // The render counter shows that a second SetVisualize with the same record reuses the portrait
    // shown.
    EXPECT_EQ(panel->GetPortraitRenders(), 1);
    ASSERT_NE(panel->GetPortrait()->GetSurface(), nullptr);
    EXPECT_EQ(panel->GetPortrait()->GetWidth(), 64);
    // Round: the corner is clear, the middle opaque.
    EXPECT_EQ(At(*panel->GetPortrait()->GetSurface(), 0, 0) >> 24, 0u);
    EXPECT_GE(At(*panel->GetPortrait()->GetSurface(), 32, 32) >> 24, 250u);  // the filter rounds
    panel->SetVisualize(avatar);
    EXPECT_EQ(panel->GetPortraitRenders(), 1);

    // The prop number becomes the picture name Prop_7, and the portrait is 66 wide; the same prop
    // again does not render, so the count rises only to 2.
    panel->SetPropPortrait("7");
    EXPECT_EQ(panel->GetPropPicture(), "Prop_7");
    EXPECT_EQ(panel->GetPortrait()->GetWidth(), 66);
    panel->SetPropPortrait("7");
    EXPECT_EQ(panel->GetPortraitRenders(), 2);
    // The same record after a prop picture brings the avatar back.
    panel->SetVisualize(avatar);
    EXPECT_EQ(panel->GetPortraitRenders(), 3);
    EXPECT_EQ(panel->GetPortrait()->GetWidth(), 64);
    // A prop picture the screen lacks shows nothing.
    panel->SetPropPortrait("missing");
    EXPECT_EQ(panel->GetPortrait()->GetSurface(), nullptr);
}

TEST_F(PlayerPanelTest, TheGuildLineAlternatesWithTheSecondLine) {
    auto* panel = Add(MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true), 0, 0);
    VLabelSprite* second = panel->GetSecondLabel();
    VLabelSprite* guild = panel->GetGuildLabel();
    panel->SetConsortiaGrade(11);
    panel->SetConsortiaName("Guild");
    ASSERT_NE(panel->GetGuildAnimation(), nullptr);
    EXPECT_TRUE(panel->HasConsortia());
    EXPECT_TRUE(panel->GetGuildCover()->GetVisible());
    EXPECT_FALSE(panel->GetCover()->GetVisible());
    EXPECT_TRUE(panel->GetStars()->Star(1)->GetVisible());
    // The guild line rests 20 above the second line's base of 56 and moves down into place during
    // a change.
    const int32_t guildBase = 56;
    EXPECT_EQ(guild->GetTop(), guildBase - 20);

    struct Step {
        int32_t Ms;
        uint8_t Second, Guild;
        int32_t SecondTop, GuildTop;
    } steps[] = {
        {4999, 255, 0, 56, guildBase - 20},  // holding the second line
        {401, 34, 34, 66, guildBase - 10},   // t 400 of the change
        {400, 0, 255, 76, guildBase},        // t 800: the guild line in
        {5400, 34, 34, 46, guildBase + 10},  // the next change back, at t 400
    };
    for (const Step& s : steps) {
        Tick(s.Ms);
        EXPECT_EQ(second->GetTextAlpha(), s.Second) << s.Ms;
        EXPECT_EQ(guild->GetTextAlpha(), s.Guild) << s.Ms;
        EXPECT_EQ(second->GetTop(), s.SecondTop) << s.Ms;
        EXPECT_EQ(guild->GetTop(), s.GuildTop) << s.Ms;
        EXPECT_EQ(panel->GetGuildGradeBackground()->GetByteAlpha(), s.Guild);
    }

    // A name of blanks pauses it: the second line back at its base and opaque.
    panel->SetConsortiaName("   ");
    EXPECT_TRUE(panel->GetGuildAnimation()->GetPaused());
    EXPECT_FALSE(panel->HasConsortia());
    EXPECT_EQ(second->GetTop(), 56);
    EXPECT_EQ(second->GetTextAlpha(), 255);
    EXPECT_EQ(guild->GetTop(), guildBase - 20);
    EXPECT_EQ(guild->GetTextAlpha(), 0);
    EXPECT_TRUE(panel->GetCover()->GetVisible());
    EXPECT_FALSE(panel->GetStars()->Star(0)->GetVisible());
    // Resumed, a new hold starts.
    panel->SetConsortiaName("Guild");
    // After resuming, a full 5000 ms hold starts over, so 4999 ms leaves the second line opaque.
    Tick(4999);
    EXPECT_EQ(second->GetTextAlpha(), 255);
    Tick(401);
    EXPECT_EQ(second->GetTextAlpha(), 34);
}

TEST_F(PlayerPanelTest, SideSeatsSlideOnceEachWay) {
    auto* right = Add(MakePlayerInfo<VRightPlayerInfoSprite>(res, false), 600, 200);
    auto* left = Add(MakePlayerInfo<VLeftPlayerInfoSprite>(res, false), 10, 200);
    auto* top = Add(MakePlayerInfo<VTopPlayerInfoSprite>(res, false, false), 300, 20);
    struct Case {
        VRoomPlayerInfoSprite* Panel;
        TPoint Place, Out;
    } cases[] = {{right, {600, 200}, {714, 200}}, {left, {10, 200}, {-104, 200}}, {top, {300, 20}, {300, -40}}};
    for (const Case& c : cases) {
        c.Panel->StartSlide();
        c.Panel->StartSlide();  // made once
        c.Panel->SlideIn();     // shown already: nothing
        // A slide takes 200 ms, so this tick would end any slide started by mistake; the panel
        // must still be in place.
        Tick(200);
        EXPECT_EQ(c.Panel->GetLeft(), c.Place.X);
        c.Panel->SlideOut();
        // The panel takes no input while it slides, and it is enabled again when the slide ends.
        EXPECT_FALSE(c.Panel->GetEnabled());
        Tick(200);
        EXPECT_EQ(c.Panel->GetLeft(), c.Out.X);
        EXPECT_EQ(c.Panel->GetTop(), c.Out.Y);
        EXPECT_TRUE(c.Panel->GetEnabled());
        c.Panel->SlideIn();
        // The second SlideIn, 100 ms into the slide, does not restart it, so 200 ms in all bring
        // the panel home.
        Tick(100);
        c.Panel->SlideIn();
        Tick(100);
        EXPECT_EQ(c.Panel->GetLeft(), c.Place.X);
        EXPECT_EQ(c.Panel->GetTop(), c.Place.Y);
        EXPECT_FALSE(c.Panel->GetSlide()->GetRunning());
    }
    // The bottom seat has no slide.
    auto* bottom = Add(MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true), 0, 400);
    bottom->StartSlide();
    bottom->SlideOut();
    // The bottom seat has no slide object, and both calls leave it alone.
    EXPECT_EQ(bottom->GetSlide(), nullptr);
}

TEST_F(PlayerPanelTest, BigPanelsShowTheWholeAvatar) {
    // The hall panel takes its width of 160 from the HallCover picture added here.
    Picture("HallCover", 160, 270);
    auto* hall = Add(MakePlayerInfo<VHallPlayerInfoSprite>(res), 0, 0);
    EXPECT_EQ(hall->GetWidth(), 160);
    EXPECT_EQ(hall->GetNameLabel()->GetLeft(), 24);
    EXPECT_EQ(hall->GetNameLabel()->GetWidth(), 110);
    EXPECT_EQ(hall->GetBackLayer()->GetLeft(), 17);
    EXPECT_EQ(hall->GetTransferEffect()->GetLeft(), -5);
    hall->SetVisualize(TAvatar{{1, 0, 0, 0, 0}});
    // The big panels show the whole 200 x 310 avatar rather than a 64 x 64 head.
    EXPECT_EQ(hall->GetPortrait()->GetWidth(), 200);
    EXPECT_EQ(hall->GetPortrait()->GetHeight(), 310);
    auto* winner = Add(MakePlayerInfo<VWinnerPlayerInfoSprite>(res, true, false), 0, 0);
    EXPECT_FALSE(winner->GetExperienceBackground()->GetVisible());
    EXPECT_EQ(winner->GetAssociatorBadge()->GetTop(), 207 - 1);
}

// ---- helpers ----

TEST(GradeStarsTest, GradesPickCountAndKindOfStars) {
    VGamePicRes res{GetGraphicFactory(), 0};
    auto strip = test::MakeStrip(3, 1, 8, 8);
    res.GetClips().AddClip("ConsortiaGradeXing", 1, 3, strip.get());
    VConsortiaGradeStarsSprite stars(res);
    // Star 3 stands at (76, 38) within the stars sprite.
    EXPECT_EQ(stars.Star(3)->GetLeft(), 76);
    EXPECT_EQ(stars.Star(3)->GetTop(), 38);
    struct Case {
        int32_t Grade, Count, Frame;
    } cases[] = {{10, 10, 0}, {1, 1, 0},  {11, 2, 1}, {19, 10, 1}, {20, 1, 2},
                 {29, 10, 2}, {30, 0, 0}, {0, 0, 0},  {-4, 0, 0}};
    for (const Case& c : cases) {
        stars.SetGrade(c.Grade);
        // Every star is checked, so stars left over from a higher grade must hide.
        for (int32_t i = 0; i < VConsortiaGradeStarsSprite::kStarCount; ++i) {
            EXPECT_EQ(stars.Star(i)->GetVisible(), i < c.Count) << c.Grade << " star " << i;
            if (i < c.Count) {
                EXPECT_EQ(stars.Star(i)->GetFrameIndex(), c.Frame) << c.Grade;
            }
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
    // Halfway through the 200 ms, the panel has moved 57 of 114.
    EXPECT_EQ(panel.GetLeft(), 557);
    slide.Step(&panel, 100);
    EXPECT_EQ(panel.GetLeft(), 614);
    EXPECT_TRUE(panel.GetEnabled());
    EXPECT_FALSE(slide.GetRunning());

    slide.SlideIn();
    slide.SlideIn();  // the second does not restart it
    slide.Step(&panel, 150);
    EXPECT_EQ(panel.GetLeft(), 614 - 86);  // 150 x 114 / 200 = 85.5, to the even 86
    // 150 + 60 exceeds the 200 ms, so the step clamps to the shown place, 500.
    slide.Step(&panel, 60);
    EXPECT_EQ(panel.GetLeft(), 500);
    EXPECT_TRUE(panel.GetEnabled());

    // Top seat: 60 up and back.
    AbstractSprite top;
    top.SetPosition(300, 40);
    TShowAndHideMoveAnimation up(&top, 300, 100, 0, 60, 200);
    up.SlideOut();
    // One full 200 ms step ends at the hidden Y, 100.
    up.Step(&top, 200);
    EXPECT_EQ(top.GetTop(), 100);
}

// Records when it runs and when it is cancelled.
class RecordingAction : public TAbstractAction {
public:
    RecordingAction(std::vector<std::string>& Log, std::string Name) : log_(Log), name_(std::move(Name)) {}
    void Execute() override { log_.push_back("run " + name_); }
    // GetAborted guards the log, so an action cancelled twice is recorded only once.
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
        // Adding with true runs an action at once and adding with false cancels it at once; all
        // three remain counted.
        EXPECT_EQ(log, (std::vector<std::string>{"run a", "cancel b", "run c"}));
        log.clear();
    }
    // At the end of its scope the manager cancels the rest, last added first, and b, already
    // cancelled, adds no new line.
    EXPECT_EQ(log, (std::vector<std::string>{"cancel c", "cancel a"}));
}

}  // namespace
}  // namespace morvek
