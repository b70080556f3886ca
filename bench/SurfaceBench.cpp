// Canvas drawing against the blits it calls, recording against painting, and PNG loading against
// libpng's own simplified reader.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/Q_Draw.h"
#include "graphics/Q_PngOfPkg.h"
#include "graphics/graphicFactoryInter.h"
#include "tools/ImageEncoders.h"

namespace {

using namespace morvek;

std::unique_ptr<VQSurface> Surface(int32_t width, int32_t height, uint32_t seed) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    const TARGBColor32BufRef view = surface->Pixels->GetBufRef();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) SetPixel32(view, x, y, uint32_t(x * 131 + y * 7919 + seed) * 2654435761u);
    return surface;
}

struct Scene {
    std::unique_ptr<VQSurface> screen = Surface(256, 256, 1);
    std::unique_ptr<VQSurface> sprite = Surface(64, 64, 2);
};

void BM_CanvasDraw(benchmark::State& state) {
    Scene scene;
    const uint8_t alpha = uint8_t(state.range(0));
    // At (17, 23) the 64 × 64 sprite ends at (81, 87), inside the 256 × 256 screen, so no clipping
    // is involved.
    for (auto _ : state) scene.screen->GetCanvas().Draw(*scene.sprite, 17, 23, alpha);
}

void BM_DirectBlit(benchmark::State& state) {
    Scene scene;
    const TARGBColor32BufRef dst = scene.screen->Pixels->GetBufRef(), src = scene.sprite->Pixels->GetBufRef();
    const uint8_t alpha = uint8_t(state.range(0));
    for (auto _ : state) {
        // The same alpha split as the canvas case: 255 copies the pixels, and any other value is
        // weighted.
        if (alpha == 255)
            BlitImage(dst, 17, 23, src);
        else
            BlitWeight(dst, 17, 23, src, alpha);
    }
}

// Draw, FillRect and a 10-character TextOut of 64 x 64, painted or recorded; one at a time (0, 1,
// 2) or all three (3).
void Operations(AbstractCanvas& canvas, AbstractSurface& sprite, int64_t which) {
    if (which == 0 || which == 3) canvas.Draw(sprite, 40, 40, 255);
    // A 64 × 64 rectangle with alpha 0x80, blended.
    if (which == 1 || which == 3) canvas.FillRect({10, 10, 74, 74}, 0x80FF8040, true);
    if (which == 2 || which == 3) canvas.TextOut(5, 5, "Morvek 123", 0xFFFFFFFF);
}

void BM_Painting(benchmark::State& state) {
    Scene scene;
    // Only this benchmark and BM_Recording mark the sprite transparent; BM_CanvasDraw draws it
    // without this flag.
    scene.sprite->SetTransparent(true);
    for (auto _ : state) Operations(scene.screen->GetCanvas(), *scene.sprite, state.range(0));
}

struct Counter {
    int64_t rects = 0;
    void OnDraw(AbstractSurface*, const TRect&) { ++rects; }
};

void BM_Recording(benchmark::State& state) {
    Scene scene;
    Counter counter;
    std::unique_ptr<VConstPixelsSurface> view = GetGraphicFactory().CreateView(*scene.screen, {0, 0, 256, 256});
    // Each operation drawn through the view's canvas raises OnDraw, which is counted here;
    // DoNotOptimize below keeps the count in use.
    view->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&Counter::OnDraw>(&counter);
    for (auto _ : state) Operations(view->GetCanvas(), *scene.sprite, state.range(0));
    benchmark::DoNotOptimize(counter.rects);
}

// A 512 x 512 RGBA picture written once to a temporary file.
struct PngFile {
    std::string bytes;
    std::string path;
    PngFile() {
        PngSpec spec;
        spec.Width = spec.Height = 512;
        spec.ColorType = 6;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                spec.Rows.insert(spec.Rows.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x + y)});
        bytes = EncodePng(spec);
        char name[] = "/tmp/morvek-surface-bench-XXXXXX";
        const int fd = mkstemp(name);
        // The benchmarks cannot run without the file, so a failed create or a short write aborts.
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        close(fd);
        // mkstemp replaced the X's in name, so path holds the real file name.
        path = name;
    }
    ~PngFile() { unlink(path.c_str()); }
};

const PngFile& Picture() {
    // The picture is built on the first call and shared; its file is unlinked at program exit.
    static const PngFile file;
    return file;
}

void BM_LoadPng(benchmark::State& state) {
    TBmpSurface surface;
    // This loader reads from the file path on every iteration, so its time includes file reading,
    // while the libpng benchmark decodes from bytes already in memory.
    for (auto _ : state) LoadPngIntoBmpSurface(surface, Picture().path, true);
}

void BM_LibpngSimplified(benchmark::State& state) {
    std::vector<uint32_t> out(512 * 512);
    const std::string& bytes = Picture().bytes;
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        // libpng's simplified API needs a zeroed png_image with version set before begin_read.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 lets libpng use the default stride for 512 BGRA pixels, which is what
        // the 512 × 512 uint32_t buffer holds.
        benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    }
}

BENCHMARK(BM_CanvasDraw)->Arg(255)->Arg(128);
BENCHMARK(BM_DirectBlit)->Arg(255)->Arg(128);
// DenseRange(0, 3) runs each single operation and then all three together.
BENCHMARK(BM_Painting)->DenseRange(0, 3);
BENCHMARK(BM_Recording)->DenseRange(0, 3);
BENCHMARK(BM_LoadPng);
BENCHMARK(BM_LibpngSimplified);

}  // namespace
