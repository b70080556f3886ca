// The main window's scaled present: the 800 x 600 picture drawn into the window's pixels at 1x
// (800 x 600), 2x (1600 x 1200) and fitted to 1920 x 1080 (1.8, between bars), a whole frame and
// one 64 x 64 dirty rectangle grown by the filter's reach, against SDL's own scaled blit of the
// same pixels in the same run (SDL_BlitScaled, nearest; SDL_SoftStretchLinear, its bilinear one).
// One thread throughout. Items are window pixels written.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/PictureScale.h"

namespace morvek {
namespace {

constexpr int32_t kPictureWidth = 800;
constexpr int32_t kPictureHeight = 600;
constexpr TRect kDirty{368, 268, 432, 332};  // 64 x 64 in the middle of the picture

struct Window {
    int32_t width, height;
};
constexpr Window kWindows[] = {{800, 600}, {1600, 1200}, {1920, 1080}};

struct Pixels {
    Pixels(int32_t w, int32_t h) : width(w), height(h), data(size_t(w) * size_t(h)) {
        std::mt19937 random(uint32_t(w * 7 + h));
        for (uint32_t& p : data) p = random() | 0xFF000000u;
    }
    SDL_Surface* Surface() {
        return SDL_CreateRGBSurfaceWithFormatFrom(data.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    }
    int32_t width, height;
    std::vector<uint32_t> data;
};

// The window's rectangle a present of the picture rectangle writes.
TRect Written(const platform::PictureFit& fit, bool dirty) {
    return dirty ? fit.ChangedClientRect(kDirty) : fit.Target();
}

void Ours(benchmark::State& state) {
    const Window window = kWindows[state.range(0)];
    const bool dirty = state.range(1) != 0;
    Pixels picture(kPictureWidth, kPictureHeight), client(window.width, window.height);
    const platform::PictureFit fit(kPictureWidth, kPictureHeight, window.width, window.height);
    const TRect area = Written(fit, dirty);
    platform::PictureScaler scaler;
    for (auto _ : state) {
        scaler.Draw(fit, picture.data.data(), kPictureWidth, client.data.data(), window.width, area);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(area.Width()) * area.Height());
    state.SetLabel(fit.Smooth() ? "bilinear" : "whole factor");
}

// SDL's blit of the same picture pixels to the same window pixels: the dirty rectangle as SDL would
// be asked for it (the source rectangle grown as ours, scaled to the window rectangle ours writes).
template <bool Linear>
void Sdl(benchmark::State& state) {
    const Window window = kWindows[state.range(0)];
    const bool dirty = state.range(1) != 0;
    Pixels picture(kPictureWidth, kPictureHeight), client(window.width, window.height);
    SDL_Surface* source = picture.Surface();
    SDL_Surface* target = client.Surface();
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const platform::PictureFit fit(kPictureWidth, kPictureHeight, window.width, window.height);
    const TRect area = Written(fit, dirty);
    const int32_t reach = fit.FilterReach();
    const TRect from = dirty
                           ? TRect{kDirty.Left - reach, kDirty.Top - reach, kDirty.Right + reach, kDirty.Bottom + reach}
                           : TRect{0, 0, kPictureWidth, kPictureHeight};
    SDL_Rect src{from.Left, from.Top, from.Width(), from.Height()};
    SDL_Rect dst{area.Left, area.Top, area.Width(), area.Height()};
    for (auto _ : state) {
        SDL_Rect to = dst;
        if constexpr (Linear)
            SDL_SoftStretchLinear(source, &src, target, &to);
        else
            SDL_BlitScaled(source, &src, target, &to);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(area.Width()) * area.Height());
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}

void Cases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"window", "dirty"});
    for (int window = 0; window < 3; ++window)
        for (int dirty = 0; dirty < 2; ++dirty) bench->Args({window, dirty});
}

BENCHMARK(Ours)->Apply(Cases);
BENCHMARK(Sdl<false>)->Name("SDL_BlitScaled")->Apply(Cases);
BENCHMARK(Sdl<true>)->Name("SDL_SoftStretchLinear")->Apply(Cases);

}  // namespace
}  // namespace morvek
