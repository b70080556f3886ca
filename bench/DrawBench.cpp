// Drawing against the reference libraries on the same buffers: nearest and bilinear stretches
// against SDL's software stretches and pixman, the smooth stretches against their plain path,
// blended blits and the rotation. Items are destination pixels.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "graphics/Q_Blend.h"
#include "graphics/Q_Draw.h"
#include "graphics/Q_DrawZoom.h"

namespace morvek {
namespace {

// Owns a block of pixels and a view onto it; the seed comes from the size, so two pictures of
// equal size hold equal pixels, e.g. 400 × 300 seeds with 3100.
struct Picture {
    Picture(int32_t width, int32_t height, bool randomAlpha) : pixels(size_t(width) * size_t(height)) {
        std::mt19937 random(uint32_t(width * 7 + height));
        // Without random alpha the top byte is forced to 0xFF, making every pixel opaque.
        for (uint32_t& p : pixels) p = randomAlpha ? random() : random() | 0xFF000000;
        // The view points into this Picture's own vector, so it stays valid only while the Picture
        // lives and the vector is not resized.
        view = {reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
    }
    std::vector<uint32_t> pixels;
    TARGBColor32BufRef view;
};

// Items are destination pixels for each iteration.
void Items(benchmark::State& state, const TARGBColor32BufRef& dst) {
    state.SetItemsProcessed(state.iterations() * int64_t(dst.Width) * dst.Height);
}

// Wraps the picture's pixels without copying, so freeing the surface leaves the pixels with the
// Picture.
SDL_Surface* SdlSurface(Picture& picture) {
    return SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.view.Width, picture.view.Height, 32,
                                              picture.view.Pitch, SDL_PIXELFORMAT_ARGB8888);
}

// Likewise for pixman: the image uses the picture's memory directly.
pixman_image_t* PixmanImage(Picture& picture) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.view.Width, picture.view.Height, picture.pixels.data(),
                                    picture.view.Pitch);
}

// Stretches small to large (or back, when `down`).
template <class Stretch>
void StretchBench(benchmark::State& state, bool down, Stretch stretch) {
    // Both sizes are opaque; up stretches 400 × 300 to 800 × 600, down does the reverse, a factor
    // of two on each axis.
    Picture small(400, 300, false), large(800, 600, false);
    Picture& src = down ? large : small;
    Picture& dst = down ? small : large;
    for (auto _ : state) {
        stretch(dst, src);
        benchmark::ClobberMemory();
    }
    // Items count the destination: 480000 per iteration up, 120000 down.
    Items(state, dst.view);
}

void StretchCopyBench(benchmark::State& state) {
    // state.range(0) becomes `down`: 0 stretches up, 1 down.
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        // The whole source rectangle is mapped onto the whole destination.
        StretchCopy(dst.view, 0, 0, dst.view.Width, dst.view.Height, 0, 0, src.view.Width, src.view.Height, src.view);
    });
}

// The SDL function is a template parameter so one body serves SDL_SoftStretch and
// SDL_SoftStretchLinear.
template <int (*SdlStretch)(SDL_Surface*, const SDL_Rect*, SDL_Surface*, const SDL_Rect*)>
void SdlStretchBench(benchmark::State& state) {
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        // Surfaces are wrapped and freed inside the timed pass, so their setup counts toward SDL's
        // time.
        SDL_Surface* from = SdlSurface(src);
        SDL_Surface* to = SdlSurface(dst);
        // Null rectangles mean whole surfaces.
        SdlStretch(from, nullptr, to, nullptr);
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
    });
}

void SmoothBilinearBench(benchmark::State& state) {
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        SmoothStretchBilinear(dst.view, 0, 0, dst.view.Width, dst.view.Height, 0, 0, src.view.Width, src.view.Height,
                              src.view);
    });
}

void SmoothBicubicBench(benchmark::State& state) {
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        SmoothStretchBicubic(dst.view, 0, 0, dst.view.Width, dst.view.Height, 0, 0, src.view.Width, src.view.Height,
                             src.view);
    });
}

// The filter is a template argument: the registrations below use 1 for the bilinear run and 2 for
// the bicubic run.
template <uint8_t filter>
void PlainSmoothBench(benchmark::State& state) {
    // Built on first call and shared by both arguments of each instantiation.
    static const TSamplerTable plain = BuildSamplerTable(false);
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        SmoothStretchWith(plain, filter, dst.view, 0, 0, dst.view.Width, dst.view.Height, 0, 0, src.view.Width,
                          src.view.Height, src.view);
    });
}

// The zoom at one vector level, 400 x 300 to 800 x 600.
void ZoomLevelBench(benchmark::State& state) {
    // Arguments come from ArgsProduct: range(0) is the kernel, range(1) the level.
    const auto kernel = TZoomKernel(state.range(0));
    const auto level = TSimdLevel(state.range(1));
    // Levels above what this CPU reports are marked as errors before the loop, so that run is
    // skipped.
    if (level > CpuSimdLevel()) return state.SkipWithError("level not present");
    // Only the upward stretch is measured here.
    StretchBench(state, false, [&](Picture& dst, Picture& src) {
        ZoomAt(kernel, level, true, dst.view, 0, 0, dst.view.Width, dst.view.Height, 0, 0, src.view.Width,
               src.view.Height, src.view);
    });
}

void PixmanBilinearBench(benchmark::State& state) {
    StretchBench(state, state.range(0), [](Picture& dst, Picture& src) {
        // The images are created and released inside the timed pass, as the SDL surfaces are.
        pixman_image_t* from = PixmanImage(src);
        pixman_image_t* to = PixmanImage(dst);
        pixman_transform_t scale;
        // pixman's transform maps destination coordinates to source ones, so the scale is source
        // over destination: 400 / 800 = 0.5 going up, 2 going down.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(src.view.Width) / dst.view.Width),
                                    pixman_double_to_fixed(double(src.view.Height) / dst.view.Height));
        pixman_image_set_transform(from, &scale);
        pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // SRC replaces the destination rather than blending into it.
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, dst.view.Width, dst.view.Height);
        pixman_image_unref(from);
        pixman_image_unref(to);
    });
}

void BlitBlendFrameBench(benchmark::State& state) {
    // Random source alpha makes each pixel need real blending; the destination stays opaque.
    Picture src(800, 600, true), dst(800, 600, false);
    for (auto _ : state) {
        BlitBlend(dst.view, 0, 0, src.view);
        benchmark::ClobberMemory();
    }
    Items(state, dst.view);
}

// 100 sprites of 64 x 64 over a frame, through the blit or as bare rows.
void SpritesBench(benchmark::State& state) {
    // 0 draws each sprite with BlitBlend, 1 blends its 64 rows directly with BlendRow32.
    const bool rows = state.range(0);
    Picture sprite(64, 64, true), dst(800, 600, false);
    for (auto _ : state) {
        for (int32_t i = 0; i < 100; ++i) {
            // Positions step through the frame modulo 736 and 536, so each 64 × 64 sprite lies
            // inside 800 × 600: at i = 10, x = 830 mod 736 = 94 and y = 470.
            const int32_t x = (i * 83) % (800 - 64), y = (i * 47) % (600 - 64);
            if (!rows) {
                BlitBlend(dst.view, x, y, sprite.view);
                continue;
            }
            // The row path relies on the sprite lying wholly inside the frame, as the positions
            // above keep it.
            for (int32_t r = 0; r < 64; ++r)
                BlendRow32(PixelAddr32(dst.view, x, y + r), PixelAddr32(sprite.view, 0, r), 64);
        }
        benchmark::ClobberMemory();
    }
    // Items are sprite pixels: 100 × 64 × 64 = 409600 per iteration.
    state.SetItemsProcessed(state.iterations() * 100 * 64 * 64);
}

void RotatedBench(benchmark::State& state) {
    Picture src(256, 256, false), dst(512, 512, false);
    for (auto _ : state) {
        // The 256 × 256 picture is turned by pi / 6, 30 degrees, placed at (256, 256), the centre
        // of the 512 × 512 destination.
        DrawRotated(dst.view, 256, 256, src.view, std::numbers::pi / 6, 1, 1, 1, true);
        benchmark::ClobberMemory();
    }
    // Items are source pixels, 65536, the same count the pixman rotation reports.
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

void PixmanRotatedBench(benchmark::State& state) {
    Picture src(256, 256, false), dst(512, 512, false);
    pixman_image_t* from = PixmanImage(src);
    pixman_image_t* to = PixmanImage(dst);
    // Destination to source: about the destination centre, back by 30 degrees, to the source centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_translate(&f, -256, -256);
    // Turning back by 30 degrees undoes the picture's 30-degree turn.
    pixman_f_transform_rotate(&f, nullptr, std::cos(-std::numbers::pi / 6), std::sin(-std::numbers::pi / 6));
    // 127.5 is the centre of a 256-pixel source, midway between pixel centres 0 and 255.
    pixman_f_transform_translate(&f, nullptr, 127.5, 127.5);
    pixman_transform_t t;
    // Converts the floating transform to pixman's fixed-point form.
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(from, &t);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The turned square spans 256 × (cos 30° + sin 30°) ≈ 349.7 pixels, hence 350, and centred on
    // 256 it starts at 256 − 175 = 81.
    for (auto _ : state) {
        // The box that the turned picture covers.
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 81, 81, 0, 0, 81, 81, 350, 350);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

// For each stretch, argument 0 measures up and 1 down.
BENCHMARK(StretchCopyBench)->Arg(0)->Arg(1)->Name("StretchCopy/up0_down1");
BENCHMARK(SdlStretchBench<SDL_SoftStretch>)->Arg(0)->Arg(1)->Name("SDL_SoftStretch/up0_down1");
BENCHMARK(SmoothBilinearBench)->Arg(0)->Arg(1)->Name("SmoothStretchBilinear/up0_down1");
BENCHMARK(PlainSmoothBench<1>)->Arg(0)->Arg(1)->Name("SmoothStretchBilinear-plain/up0_down1");
BENCHMARK(SdlStretchBench<SDL_SoftStretchLinear>)->Arg(0)->Arg(1)->Name("SDL_SoftStretchLinear/up0_down1");
BENCHMARK(PixmanBilinearBench)->Arg(0)->Arg(1)->Name("pixman-bilinear-src/up0_down1");
BENCHMARK(SmoothBicubicBench)->Arg(0)->Arg(1)->Name("SmoothStretchBicubic/up0_down1");
BENCHMARK(PlainSmoothBench<2>)->Arg(0)->Arg(1)->Name("SmoothStretchBicubic-plain/up0_down1");
// All six kernel and level pairs are registered; those the CPU lacks are skipped at run time.
BENCHMARK(ZoomLevelBench)
    ->ArgsProduct({{int(TZoomKernel::Bilinear2x2), int(TZoomKernel::Bicubic4x4)},
                   {int(TSimdLevel::None), int(TSimdLevel::SSE2), int(TSimdLevel::AVX2)}})
    ->Name("Zoom/kernel_level");
BENCHMARK(BlitBlendFrameBench)->Name("BlitBlend/frame800x600");
BENCHMARK(SpritesBench)->Arg(0)->Arg(1)->Name("BlitBlend-100sprites64/blit0_rows1");
BENCHMARK(RotatedBench)->Name("DrawRotated/256_30deg_bilinear_blend");
BENCHMARK(PixmanRotatedBench)->Name("pixman-over-rotated/256_30deg_bilinear");

}  // namespace
}  // namespace morvek
