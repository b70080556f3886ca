// The played-cards area: 160 lying cards, turned and scaled, plus one frame of a 12-card scatter,
// painted through the sprite tree, against blending the same 172 turned pictures with the canvas
// directly. Lying cards are not turned again: the counter "returned" is the pictures a frame
// turns anew (the scattering cards only). Each of those is a bicubic turn of the whole card.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/Ratios.h"
#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "table/DesktopCardsMgr.h"

namespace morvek {
namespace {

constexpr int32_t kCardW = 71, kCardH = 93, kLying = 160, kScattering = 12;

struct Scene {
    Scene() {
        strip = std::make_unique<VQSurface>();
        strip->Pixels->SetSize(55 * kCardW, kCardH);
        for (int32_t i = 0; i < 55; ++i)
            strip->GetCanvas().FillRect({i * kCardW, 0, (i + 1) * kCardW, kCardH}, 0xFF000000u | uint32_t(i * 4),
                                        false);
        res.GetClips().AddClip("Cards", 1, 55, strip.get());
        auto made = std::make_unique<VDesktopCardsMgr>(res, [](int32_t) { return 0; });
        made->SetPosition(260, 155);
        made->SetWidth(280);
        made->SetHeight(190);
        made->SetScale(0.75);
        mgr = res.GetEngine()->AddSprite(std::move(made));
        for (int32_t i = 0; i < kLying + kScattering; ++i) {
            auto card = std::make_unique<VRotaryCardSpriteEx>(res.GetClips().GetClip("Cards"), 2, uint8_t(1 + i % 54));
            card->SetScale(0.75);
            card->SetAngle(i * 7 % 90);
            card->SetPosition(i * 37 % 200, i * 13 % 110);
            cards.push_back(mgr->AddChild(std::move(card)));
        }
        for (int32_t i = 0; i < kScattering; ++i) {
            VRotaryCardSpriteEx* card = cards[size_t(kLying + i)];
            const TRect from = card->GetBoundsRect();
            moves.push_back(std::make_unique<VRotaryMoveAnimation>(
                from, TRect{from.Left + 40, from.Top + 20, from.Right + 40, from.Bottom + 20}, 1000, 80));
        }
        target = std::make_unique<VQSurface>();
        target->Pixels->SetSize(800, 600);
        for (VRotaryCardSpriteEx* card : cards) card->GetSurface();  // every picture turned once
    }
    // One frame of the scatter: 16 ms, starting over once a move is done.
    void Step() {
        for (int32_t i = 0; i < kScattering; ++i) {
            VRotaryMoveAnimation& move = *moves[size_t(i)];
            if (move.Step(cards[size_t(kLying + i)], 16)) {
                move.ElapsedMs = 0;
                move.Rects.Clock.ElapsedMs = 0;
            }
        }
    }

    std::unique_ptr<VQSurface> strip;
    VGamePicRes res{GetGraphicFactory(), 0};
    VDesktopCardsMgr* mgr;
    std::vector<VRotaryCardSpriteEx*> cards;
    std::vector<std::unique_ptr<VRotaryMoveAnimation>> moves;
    std::unique_ptr<VQSurface> target;
};

void BM_PlayedCardsArea(benchmark::State& state) {
    Scene scene;
    const TRect area = scene.mgr->CalcAbsoluteRect();
    int64_t rebuilt = 0, frames = 0;
    for (auto _ : state) {
        scene.Step();
        for (VRotaryCardSpriteEx* card : scene.cards)
            if (card->GetRotary().GetDirty()) ++rebuilt;
        scene.res.GetEngine()->PaintRect(*scene.target, area, nullptr);
        ++frames;
    }
    state.counters["returned"] = benchmark::Counter(double(rebuilt) / double(frames));
}
BENCHMARK(BM_PlayedCardsArea)->Unit(benchmark::kMicrosecond);

// The same area with nothing moving: what the tree itself costs over the plain blits.
void BM_StillArea(benchmark::State& state) {
    Scene scene;
    const TRect area = scene.mgr->CalcAbsoluteRect();
    for (auto _ : state) scene.res.GetEngine()->PaintRect(*scene.target, area, nullptr);
}
BENCHMARK(BM_StillArea)->Unit(benchmark::kMicrosecond);

void BM_BlendTurnedPictures(benchmark::State& state) {
    Scene scene;
    std::vector<std::pair<AbstractSurface*, TPoint>> pictures;
    for (VRotaryCardSpriteEx* card : scene.cards) {
        const TPoint at = card->GetAbsolutePos();
        VRotarySprite& rotary = card->GetRotary();
        pictures.push_back({&rotary.GetRotatedSurface(), {at.X - rotary.GetOffsetX(), at.Y - rotary.GetOffsetY()}});
    }
    AbstractCanvas& canvas = scene.target->GetCanvas();
    for (auto _ : state) {
        for (const auto& [picture, at] : pictures) canvas.Draw(*picture, at.X, at.Y, 255);
        benchmark::DoNotOptimize(scene.target->Pixels->GetPixel(300, 200));
    }
}
BENCHMARK(BM_BlendTurnedPictures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvek

int main(int argc, char** argv) {
    return morvek::bench::RunWithRatios(argc, argv, {{"BM_PlayedCardsArea", "BM_BlendTurnedPictures"}});
}
