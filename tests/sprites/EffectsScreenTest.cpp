#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "EffectTestSupport.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "sprites/ColorAdjust.h"
#include "sprites/ControlSprites.h"
#include "sprites/LightFlash.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

constexpr uint32_t kBackground = 0xC86432u;  // (200, 100, 50)

// A 300 x 220 screen over the null window, an opaque background sprite over all of it.
class EffectsOnScreen : public ::testing::Test {
protected:
    EffectsOnScreen() {
        screen_.SetSpriteEngine(&engine_);
        auto* background = engine_.AddSprite(std::make_unique<VBitmapSprite>());
        background->SetFillColor(0xFF000000u | kBackground);
        background->SetWidth(300);
        background->SetHeight(220);
        screen_.RunFrame();  // the frame loop's first call only starts its clock
    }
    ~EffectsOnScreen() override { screen_.SetSpriteEngine(nullptr); }

    void Frame(int32_t ms = 30) {
        clock_.Advance(ms);
        screen_.RunFrame();
        loop_.ProcessMessages();
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return window_.FrontPixel(x, y) & 0xFFFFFFu; }
    // Pixels of the rectangle that differ from the colour.
    int Differing(const TRect& rect, uint32_t color) const {
        int count = 0;
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
            for (int32_t x = rect.Left; x < rect.Right; ++x) count += Pixel(x, y) != color;
        return count;
    }

    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_{clock_};
    platform::NullWindow window_{loop_, 300, 220};
    VQScreen screen_{window_, clock_, timer_};
    VSpriteEngine engine_;
    test::ScriptedRandom random_;  // every draw 0: the same sparks on every run
};

TEST_F(EffectsOnScreen, AnAdjusterRecoloursExactlyItsRectangleAndRepaintsOnAChange) {
    auto* dark = engine_.AddSprite(std::make_unique<VColorAdjustSprite>(std::make_unique<TBrightRGB>(0.6)));
    dark->SetPosition(20, 30);
    dark->SetWidth(60);
    dark->SetHeight(40);
    Frame();
    const TRect inside{20, 30, 80, 70};
    EXPECT_EQ(Differing(inside, 0x773B1Du), 0);  // (119, 59, 29)
    EXPECT_EQ(Pixel(19, 30), kBackground);
    EXPECT_EQ(Pixel(80, 69), kBackground);
    EXPECT_EQ(Pixel(20, 70), kBackground);

    // Brightened: repainted from the background, not from the darkened pixels.
    static_cast<TBrightRGB*>(dark->GetAdjuster())->SetFactor(1.5);
    Frame();
    EXPECT_EQ(Differing(inside, 0xFF964Bu), 0);  // (255, 150, 75)
    Frame();
    EXPECT_EQ(Differing(inside, 0xFF964Bu), 0);  // steady: not applied twice

    dark->SetVisible(false);
    Frame();
    EXPECT_EQ(Differing({0, 0, 300, 220}, kBackground), 0);
}

TEST_F(EffectsOnScreen, TheSettlementSweepEndsOnceAndLeavesTheBackground) {
    test::ClipInCode sparks{4, 8, 8};
    test::ClipInCode lights{4, 16, 16};
    auto* sweep = engine_.AddSprite(std::make_unique<VRectLightFlashEffectSprite>(
        sparks.clip.get(), lights.clip.get(), 1000, 4000, 129, 164, true, &random_));
    sweep->SetPosition(60, 20);
    sweep->SetEmissionRate(0.65);
    struct Counter {
        int finished = 0;
        int64_t at = 0;
        VRectLightFlashEffectSprite* sweep;
        void Finished(AbstractSprite*) {
            ++finished;
            at = sweep->GetElapsed();
        }
    } counter{0, 0, sweep};
    sweep->OnFinished = TSpriteNotifyEvent::Of<&Counter::Finished>(&counter);
    const TRect area{60 - 16, 20 - 16, 60 + 129 + 32, 20 + 164 + 32};

    // Long frames keep the test quick: each repaints every live spark's rectangle.
    constexpr int32_t kFrameMs = 250;
    bool sparked = false;
    for (int i = 0; i < 16; ++i) {  // 4000 ms: not yet past the end
        Frame(kFrameMs);
        sparked = sparked || Differing(area, kBackground) > 0;
    }
    EXPECT_TRUE(sparked);
    EXPECT_EQ(counter.finished, 0);
    Frame(kFrameMs);
    EXPECT_EQ(counter.finished, 1);
    EXPECT_GT(counter.at, 4000);
    EXPECT_TRUE(sweep->GetReleased());
    Frame();
    EXPECT_EQ(engine_.GetSprites().Count(), 1);  // the effect and its flashes are gone
    Frame();
    EXPECT_EQ(counter.finished, 1);
    EXPECT_EQ(Differing({0, 0, 300, 220}, kBackground), 0);
}

}  // namespace
}  // namespace morvek
