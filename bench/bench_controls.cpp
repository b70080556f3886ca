// Control sprites against the blits they stand on, side by side in one run:
// - a clip sprite stretched 64x64 -> 128x128 (filter 1) from its cache, against BlitBlendAlpha of a
//   128x128 surface (target: at most 1.2x); rebuilt every iteration, reported beside it;
// - one paint of a 400x300 layer with 10 opaque 100x80 children, against the children painted
//   straight onto the target plus one 400x300 BlitCopy and one BlitWeight (at most 1.3x);
// - a 100x20 glow label from its cache, against BlitBlendAlpha of its 104x24 cache (at most 1.2x);
//   with its caption changing every iteration (the cached draw at least 10x cheaper).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Q_Draw.h"
#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"

namespace morvek {
namespace {

std::unique_ptr<VQSurface> Filled(int32_t width, int32_t height, TARGBColor32 color, bool transparent) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->SetTransparent(transparent);
    // A gradient, so that resampling has something to do.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            surface->Pixels->SetPixel(x, y, (color & 0xFF000000u) | uint32_t((x * 4) & 0xFF) << 8 | uint32_t(y & 0xFF));
    return surface;
}

// ---- Clip sprite ----------------------------------------------------------------------------------

struct ClipScene {
    std::unique_ptr<VQSurface> Picture = Filled(64, 64, 0xC0000000, true);
    VBitmapClip Clip{GetGraphicFactory(), Picture.get()};
    VSpriteWithBitmapClip Sprite{&Clip, 0};
    std::unique_ptr<VQSurface> Target = Filled(256, 256, 0xFF000000, false);

    ClipScene() {
        Sprite.SetPosition(16, 16);
        Sprite.SetWidth(128);
        Sprite.SetHeight(128);
        Sprite.SetStretch(true);
        Sprite.SetStretchFilter(1);
    }
};

void BM_ClipStretchCached(benchmark::State& state) {
    ClipScene scene;
    for (auto _ : state) {
        scene.Sprite.Draw(*scene.Target);
        benchmark::ClobberMemory();
    }
}

void BM_ClipStretchRebuilt(benchmark::State& state) {
    ClipScene scene;
    for (auto _ : state) {
        scene.Sprite.Changed();
        scene.Sprite.Draw(*scene.Target);
        benchmark::ClobberMemory();
    }
}

void BM_ClipStretchBaselineBlend128(benchmark::State& state) {
    ClipScene scene;
    auto source = Filled(128, 128, 0xC0000000, true);
    const TARGBColor32BufRef target = ViewOf(*scene.Target), from = ViewOf(*source);
    for (auto _ : state) {
        BlitBlendAlpha(target, 16, 16, from, 255);
        benchmark::ClobberMemory();
    }
}

// ---- Layer ------------------------------------------------------------------------------------------

struct LayerScene {
    std::unique_ptr<VQSurface> Target = Filled(800, 600, 0xFF000000, false);
    std::vector<std::unique_ptr<VQSurface>> Pictures;
    VSpriteEngine Engine;
    VLayerSprite* Layer = nullptr;
    std::vector<std::unique_ptr<VBitmapSprite>> Loose;  // the same children, painted straight

    LayerScene() {
        Layer = Engine.AddSprite(std::make_unique<VLayerSprite>());
        Layer->SetPosition(100, 100);
        Layer->SetWidth(400);
        Layer->SetHeight(300);
        Layer->SetLayerAlpha(160);
        for (int32_t i = 0; i < 10; ++i) {
            Pictures.push_back(Filled(100, 80, 0xFF000000, false));
            const int32_t x = (i % 4) * 100, y = (i / 4) * 100;
            Layer->AddChild(std::make_unique<VBitmapSprite>(Pictures.back().get()))->SetPosition(x, y);
            Loose.push_back(std::make_unique<VBitmapSprite>(Pictures.back().get()));
            Loose.back()->SetPosition(100 + x, 100 + y);
        }
        Layer->Paint(*Target, nullptr, 0, 0);  // the layer's surface is sized once
    }
};

void BM_LayerPaint(benchmark::State& state) {
    LayerScene scene;
    for (auto _ : state) {
        scene.Layer->Paint(*scene.Target, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_LayerBaselineChildrenCopyWeight(benchmark::State& state) {
    LayerScene scene;
    auto scratch = Filled(400, 300, 0xFF000000, false);
    const TARGBColor32BufRef target = ViewOf(*scene.Target), work = ViewOf(*scratch);
    for (auto _ : state) {
        BlitCopy(work, 0, 0, 100, 100, 500, 400, target);
        for (auto& child : scene.Loose) child->Paint(*scene.Target, nullptr, 0, 0);
        BlitWeight(target, 100, 100, work, 160);
        benchmark::ClobberMemory();
    }
}

// ---- Glow label -------------------------------------------------------------------------------------

struct LabelScene {
    std::unique_ptr<VQSurface> Target = Filled(200, 100, 0xFF000000, false);
    VBlareLabelSprite Label;

    LabelScene() {
        Label.SetPosition(20, 20);
        Label.SetWidth(100);
        Label.SetHeight(20);
        Label.SetCaption("FPS: 60");
        Label.Draw(*Target);
    }
};

void BM_GlowLabelCached(benchmark::State& state) {
    LabelScene scene;
    for (auto _ : state) {
        scene.Label.Draw(*scene.Target);
        benchmark::ClobberMemory();
    }
}

void BM_GlowLabelBaselineBlendCache(benchmark::State& state) {
    LabelScene scene;
    const TARGBColor32BufRef target = ViewOf(*scene.Target), cache = ViewOf(*scene.Label.GetCache());
    for (auto _ : state) {
        BlitBlendAlpha(target, 18, 18, cache, 255);
        benchmark::ClobberMemory();
    }
}

void BM_GlowLabelCaptionChanging(benchmark::State& state) {
    LabelScene scene;
    int frame = 0;
    const std::string captions[2] = {"FPS: 59", "FPS: 60"};
    for (auto _ : state) {
        scene.Label.SetCaption(captions[++frame & 1]);
        scene.Label.Draw(*scene.Target);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ClipStretchCached);
BENCHMARK(BM_ClipStretchBaselineBlend128);
BENCHMARK(BM_ClipStretchRebuilt);
BENCHMARK(BM_LayerPaint);
BENCHMARK(BM_LayerBaselineChildrenCopyWeight);
BENCHMARK(BM_GlowLabelCached);
BENCHMARK(BM_GlowLabelBaselineBlendCache);
BENCHMARK(BM_GlowLabelCaptionChanging);

}  // namespace morvek
