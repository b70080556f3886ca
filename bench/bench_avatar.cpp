// A seat portrait: the five layers of an avatar read, composed, cropped to the head and rounded,
// against blending the same five (already decoded) layers onto one surface plus one filtered
// stretch of the head. And a panel's refresh with an unchanged record against its first render.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "graphics/Q_Draw.h"
#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerVisualizeFactory.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

constexpr int32_t kW = 200, kH = 310;
const char* const kFiles[5] = {"head1.png", "QianHair1.png", "houhair1.png", "BigBody1.png", "BigDecorate1.png"};

struct Layers {
    Layers() {
        LocalCfg().VisualizePath = folder.Path();
        for (int i = 0; i < 5; ++i) {
            PngSpec spec;
            spec.Width = kW;
            spec.Height = kH;
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    spec.Rows.push_back(uint8_t(x + i * 40));
                    spec.Rows.push_back(uint8_t(y));
                    spec.Rows.push_back(uint8_t(i * 50));
                    spec.Rows.push_back((x + y + i * 17) % 5 == 0 ? 0 : 255);
                }
            folder.Write(kFiles[i], EncodePng(spec));
            // Decoded as the factory decodes a layer: with its transparency. An opaque decode
            // would make the reference's blends plain copies.
            auto surface = std::make_unique<VQSurface>();
            surface->SetTransparent(true);
            surface->LoadFromFile(folder.Path() + kFiles[i], 1, 1);
            decoded.push_back(std::move(surface));
        }
    }
    test::TempFolder folder;
    std::vector<std::unique_ptr<VQSurface>> decoded;
};

Layers& Fixture() {
    static Layers layers;
    return layers;
}

void BM_SeatPortrait(benchmark::State& state) {
    Fixture();
    const TAvatar record{{1, 1, 1, 1, 1}};
    for (auto _ : state) {
        auto full = PlayerVisualizeFactory().RenderAvatar(record);
        auto head = VPlayerVisualizeFactory::CropAvatarHead(*full, 64, 64);
        VPlayerVisualizeFactory::RoundAvatar(*head, -1);
        benchmark::DoNotOptimize(head.get());
    }
}
BENCHMARK(BM_SeatPortrait);

void BM_BlendedLayersReference(benchmark::State& state) {
    Layers& layers = Fixture();
    VQSurface target, head;
    target.Pixels->SetSizeAndClear(kW, kH);
    head.Pixels->SetSizeAndClear(64, 64);
    TARGBColor32BufRef dst, out;
    target.GetCanvas().GetBufRef(dst);
    head.GetCanvas().GetBufRef(out);
    for (auto _ : state) {
        for (auto& layer : layers.decoded) {
            TARGBColor32BufRef src;
            layer->GetCanvas().GetBufRef(src);
            BlitBlend(dst, 0, 0, src);
        }
        TARGBColor32BufRef part = dst;
        part.Bits = reinterpret_cast<uint8_t*>(PixelAddr32(dst, 23, 23));
        part.Width = part.Height = 154;
        StretchBlitFiltered(out, 0, 0, 2, part, 64, 64);
        benchmark::DoNotOptimize(out.Bits);
    }
}
BENCHMARK(BM_BlendedLayersReference);

// A panel whose record does not change: the refresh renders nothing.
void BM_UnchangedRefresh(benchmark::State& state) {
    Fixture();
    VGamePicRes res{GetGraphicFactory(), 0};
    auto panel = MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true);
    const TAvatar record{{1, 1, 1, 1, 1}};
    panel->SetVisualize(record);
    for (auto _ : state) panel->SetVisualize(record);
}
BENCHMARK(BM_UnchangedRefresh);

// The first render of a panel's portrait, for comparison.
void BM_FirstRender(benchmark::State& state) {
    Fixture();
    VGamePicRes res{GetGraphicFactory(), 0};
    auto panel = MakePlayerInfo<VBottomPlayerInfoSprite>(res, false, true);
    const TAvatar a{{1, 1, 1, 1, 1}}, b{{1, 1, 1, 1, 0}};
    bool flip = false;
    for (auto _ : state) {
        panel->SetVisualize(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_FirstRender);

}  // namespace
}  // namespace morvek

BENCHMARK_MAIN();
