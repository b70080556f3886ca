/*
 * Draws a bottom seat panel with a round avatar head over a grey backdrop through a whole screen
 * on a null window, and reads the front buffer to check three things. At the portrait's corner
 * only the back layer shows, at its middle the head's colour, and at a rounded point the head
 * blended over the back layer. After the notice is created, a backdrop pixel must equal the
 * backdrop colour modulated once. The visualize folder must hold the head file before the panel
 * asks for the avatar, and every frame advances the clock, runs the screen and then delivers
 * window messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/LocalCfg.h"
#include "graphics/Q_Draw.h"
#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "sprites/GameBase.h"
#include "sprites/q_Impl.h"
#include "table/PlayerInfoSprite.h"
#include "table/SvrReplace.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

constexpr TARGBColor32 kBackdrop = 0xFF808080;
constexpr TARGBColor32 kHead = 0xFFE0A040;

// A bottom seat panel with a round head over a grey screen on the null window, then the notice.
TEST(PanelScreenTest, TheRoundHeadShowsWhatLiesUnderItsCornersAndTheNoticeDimsTheScreen) {
    test::TempFolder folder;
    test::SettingsGuard settings;
    LocalCfg().VisualizePath = folder.Path();
    PngSpec spec;
    spec.Width = 200;
    spec.Height = 310;
    // Each pixel is written as red, green, blue and alpha bytes equal to kHead, so the whole 200 x
    // 310 picture is the head's colour.
    for (int32_t i = 0; i < 200 * 310; ++i) spec.Rows.insert(spec.Rows.end(), {0xE0, 0xA0, 0x40, 0xFF});
    folder.Write("head1.png", EncodePng(spec));

    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    auto strip = test::MakeStrip(2, 1, 72, 72);
    {
        VGamePicRes res{GetGraphicFactory(), 0};
        // AddClip takes rows before columns, the reverse of MakeStrip, so this is the 2 x 1 strip
        // made above.
        res.GetClips().AddClip("HittingPlayer", 1, 2, strip.get());
        auto backdrop = std::make_unique<VBitmapSprite>();
        backdrop->SetFillColor(kBackdrop);
        backdrop->SetWidth(800);
        backdrop->SetHeight(600);
        res.GetEngine()->AddSprite(std::move(backdrop));
        auto* panel = res.GetEngine()->AddSprite(MakePlayerInfo<VBottomPlayerInfoSprite>(res, true, false));
        panel->SetPosition(100, 100);
        panel->SetVisualize(TAvatar{{1, 0, 0, 0, 0}});
        screen.SetSpriteEngine(res.GetEngine());
        auto frame = [&] {
            clock.Advance(16);
            screen.RunFrame();
            loop.ProcessMessages();
        };
        frame();
        // The portrait sits at back (18, 25) + (4, 4) of the panel.
        const int32_t x = 100 + 18 + 4, y = 100 + 25 + 4;
        // The rounding leaves the corner fully clear, so this pixel shows only the back layer,
        // which is expected to be the strip's first frame.
        const TARGBColor32 under = test::FrameColor(0);
        EXPECT_EQ(window.FrontPixel(x, y), under);
        // The middle: the head (the filtered crop leaves its alpha a step below opaque).
        const TARGBColor32 middle = window.FrontPixel(x + 32, y + 32);
        for (int shift : {16, 8, 0}) EXPECT_LE(std::abs(int(middle >> shift & 0xFF) - int(kHead >> shift & 0xFF)), 4);
        // (9, 9): the head at alpha 167 over the back layer.
        const TARGBColor32 mixed = window.FrontPixel(x + 9, y + 9);
        for (int shift : {16, 8, 0}) {
            const int head = int(kHead >> shift & 0xFF), back = int(under >> shift & 0xFF);
            // The blend is the usual source-over: for example, a head channel of 224 over a back
            // channel of 0 gives 224 x 167 / 255 = 146.
            const int expected = (head * 167 + back * (255 - 167)) / 255;
            EXPECT_LE(std::abs(int(mixed >> shift & 0xFF) - expected), 1) << shift;
        }

        VSvrReplace::Create(res);
        frame();
        VQSurface dimmed;
        dimmed.Pixels->SetSizeAndClear(1, 1);
        dimmed.GetCanvas().FillRect({0, 0, 1, 1}, kBackdrop, false);
        TARGBColor32BufRef view;
        dimmed.GetCanvas().GetBufRef(view);
        // A 1 x 1 backdrop pixel modulated once gives the colour expected of the screen behind the
        // notice.
        ModulateRect(view, 0xFF999999);
        // The front buffer is opaque: its colour is the modulated one.
        EXPECT_EQ(window.FrontPixel(5, 5) & 0xFFFFFF, *PixelAddr32(view, 0, 0) & 0xFFFFFF);
        // The screen outlives this block, but res and its engine do not, so the engine is detached
        // first.
        screen.SetSpriteEngine(nullptr);
    }
}

}  // namespace
}  // namespace morvek
