// Picture effects against the blits they stand on, side by side in one run:
// - a steady 200 x 100 rectangle light (sparks: 8 frames of 16 x 16, light: 8 frames of 48 x 48,
//   period 1000 ms, rate 1): Tick(16) and a paint of its area, against BlitBlend of a 200 x 100
//   transparent surface (target: at most 10x); the pool size, the Work rebuilds per frame (new sparks
//   only) and the surfaces made after warm-up (each new particle makes one: 0 expected) are reported;
// - 500 running 24 x 24 flashes stepped and painted through the engine, against 500
//   BlitAddAlphaSrcAlpha of their frames (at most 2x);
// - an 800 x 600 colour adjustment: 0.6 (modulated) against BlitCopy (at most 3x); 1.5 (tables) against
//   a per-pixel min(255, nearbyint(v x 1.5)) (at least 3x faster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Q_Draw.h"
#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/BitmapClip.h"
#include "sprites/ColorAdjust.h"
#include "sprites/LightFlash.h"
#include "sprites/Particles.h"

namespace morvek {
namespace {

std::unique_ptr<VQSurface> Gradient(int32_t width, int32_t height, bool transparent) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->SetTransparent(transparent);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            surface->Pixels->SetPixel(x, y,
                                      (transparent ? 0x80000000u : 0xFF000000u) | uint32_t((x * 4) & 0xFF) << 16 |
                                          uint32_t((y * 2) & 0xFF) << 8 | 0x30u);
    return surface;
}

struct Clip {
    Clip(int32_t frames, int32_t side) : Picture(Gradient(frames * side, side, true)) { Frames.SetGrid(1, frames); }
    std::unique_ptr<VQSurface> Picture;
    VBitmapClip Frames{GetGraphicFactory(), Picture.get()};
};

// ---- The running light -----------------------------------------------------------------------------

struct LightScene {
    Clip Sparks{8, 16};
    Clip Lights{8, 48};
    VSpriteEngine Engine;
    std::unique_ptr<VQSurface> Target = Gradient(400, 300, false);
    VRectLightFlashEffectSprite* Light;
    TRect Area{30, 30, 370, 270};

    LightScene() {
        Light = Engine.AddSprite(std::make_unique<VRectLightFlashEffectSprite>(&Sparks.Frames, &Lights.Frames, 1000,
                                                                               1 << 30, 200, 100, false));
        Light->SetPosition(100, 100);
        for (int i = 0; i < 1500; ++i) Frame();  // warm-up: 24 s, the pool at its steady size
    }
    void Frame() {
        Engine.Tick(16);
        Engine.PaintRect(*Target, Area, nullptr);
    }
    int64_t Rebuilds() {
        int64_t total = Light->GetLight()->GetWorkRebuilds();
        TColorFlashParticleArray& pool = Light->GetParticles();
        for (int32_t i = 0; i < pool.Count(); ++i)
            if (VColorFlash* flash = static_cast<TColorFlashParticle*>(pool.GetParticle(i))->GetFlash())
                total += flash->GetWorkRebuilds();
        return total;
    }
};

void BM_LightSteady(benchmark::State& state) {
    LightScene scene;
    const int32_t poolAtStart = scene.Light->GetParticles().Count();
    const int64_t rebuildsAtStart = scene.Rebuilds();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();
        ++frames;
    }
    state.counters["pool"] = double(scene.Light->GetParticles().Count());
    state.counters["rebuilds_per_frame"] =
        double(scene.Rebuilds() - rebuildsAtStart) / double(std::max<int64_t>(frames, 1));
    state.counters["surfaces_after_warmup"] = double(scene.Light->GetParticles().Count() - poolAtStart);
}
BENCHMARK(BM_LightSteady);

void BM_LightBaselineBlitBlend(benchmark::State& state) {
    auto source = Gradient(200, 100, true);
    auto target = Gradient(400, 300, false);
    for (auto _ : state) {
        BlitBlend(ViewOf(*target), 100, 100, ViewOf(*source));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightBaselineBlitBlend);

// ---- 500 flashes -----------------------------------------------------------------------------------

constexpr int kFlashes = 500;

int32_t FlashX(int i) { return 12 + (i * 37) % 776; }
int32_t FlashY(int i) { return 12 + (i * 53) % 576; }

void BM_FlashesThroughEngine(benchmark::State& state) {
    Clip clip(8, 24);
    VSpriteEngine engine;
    for (int i = 0; i < kFlashes; ++i) {
        auto* flash =
            engine.AddSprite(std::make_unique<VColorFlash>(&clip.Frames, 1000 + i, 1 << 30, 0xFFFFFFFFu, 1.0));
        flash->SetPosition(FlashX(i), FlashY(i));
    }
    auto target = Gradient(800, 600, false);
    engine.Tick(16);
    engine.PaintRect(*target, {0, 0, 800, 600}, nullptr);  // the Work caches are built
    for (auto _ : state) {
        engine.Tick(16);
        engine.PaintRect(*target, {0, 0, 800, 600}, nullptr);
    }
}
BENCHMARK(BM_FlashesThroughEngine);

void BM_FlashesBaselineBlits(benchmark::State& state) {
    Clip clip(8, 24);
    auto target = Gradient(800, 600, false);
    const TARGBColor32BufRef frames = ViewOf(*clip.Picture);
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % 8;
        for (int i = 0; i < kFlashes; ++i)
            BlitAddAlphaSrcAlpha(ViewOf(*target), FlashX(i) - 12, FlashY(i) - 12, frame * 24, 0, frame * 24 + 24, 24,
                                 frames, 255);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlashesBaselineBlits);

// ---- Colour adjustment -----------------------------------------------------------------------------

void BM_AdjustDarken(benchmark::State& state) {
    auto target = Gradient(800, 600, false);
    TBrightRGB dark(0.6);
    for (auto _ : state) {
        dark.Apply(ViewOf(*target));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdjustDarken);

void BM_AdjustBaselineBlitCopy(benchmark::State& state) {
    auto source = Gradient(800, 600, false);
    auto target = Gradient(800, 600, false);
    for (auto _ : state) {
        BlitImage(ViewOf(*target), 0, 0, ViewOf(*source));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdjustBaselineBlitCopy);

void BM_AdjustBrighten(benchmark::State& state) {
    auto target = Gradient(800, 600, false);
    TBrightRGB bright(1.5);
    for (auto _ : state) {
        bright.Apply(ViewOf(*target));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdjustBrighten);

void BM_AdjustBrightenPerPixel(benchmark::State& state) {
    auto target = Gradient(800, 600, false);
    const TARGBColor32BufRef view = ViewOf(*target);
    for (auto _ : state) {
        for (int32_t y = 0; y < view.Height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(view.Bits + int64_t(y) * view.Pitch);
            for (int32_t x = 0; x < view.Width; ++x) {
                const uint32_t p = row[x];
                auto scale = [](uint32_t v) { return uint32_t(std::min(255.0, std::nearbyint(double(v) * 1.5))); };
                row[x] =
                    (p & 0xFF000000u) | scale((p >> 16) & 0xFF) << 16 | scale((p >> 8) & 0xFF) << 8 | scale(p & 0xFF);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdjustBrightenPerPixel);

}  // namespace
}  // namespace morvek
