// .kqe decoding against libpng on the same picture, with LZ4 of the colour payload as the ceiling.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/Ratios.h"
#include "graphics/kqeReader.h"
#include "tools/KqeEncoder.h"

namespace {

using morvek::TKqeInfo;

// UI art: a smooth gradient background, flat panels with anti-aliased round corners, and sharp
// text-like strokes.
std::vector<uint32_t> MakeArt(int width, int height, bool withAlpha) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises from 40 to 99 down the picture and green from 70 to 119 across it; at y =
            // 300 of 600, red is 40 + 30 = 70.
            const uint32_t r = uint32_t(40 + 60 * y / height), g = uint32_t(70 + 50 * x / width), b = 150;
            uint32_t p = 0xFF000000 | r << 16 | g << 8 | b;
            // Inside each 200 × 150 tile, columns 21 to 179 and rows 31 to 119 form a flat panel.
            if (x % 200 > 20 && x % 200 < 180 && y % 150 > 30 && y % 150 < 120) {
                p = 0xFFE8E0D0;
                const int col = x % 200, row = y % 150;
                // Within the panel's middle, dark strokes fall on diagonal bands where col / 2 +
                // row / 3 is a multiple of 5 and on every twelfth row.
                if (row > 50 && row < 100 && col > 30 && col < 170 && ((col / 2 + row / 3) % 5 == 0 || row % 12 == 0))
                    p = 0xFF202020;
            }
            if (withAlpha) {
                const double dx = x - width / 2.0, dy = y - height / 2.0;
                // edge is the distance past a circle of radius 0.4 × width about the centre.
                const double edge = std::sqrt(dx * dx + dy * dy) - width * 0.4;
                // Alpha is 255 inside the circle, 0 from 4 pixels out, and falls linearly between:
                // edge = 1 gives 191.25, stored as 191.
                const double a = edge <= 0 ? 255 : edge >= 4 ? 0 : 255 * (1 - edge / 4);
                p = (p & 0xFFFFFF) | uint32_t(a) << 24;
            }
            pixels[size_t(y) * width + x] = p;
        }
    }
    return pixels;
}

struct Sample {
    int width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> kqe, png;
    TKqeInfo info;
};

// As the program decodes: a scratch of its own for each picture, left uninitialised.
bool DecodeKqe(const Sample& s, std::vector<uint32_t>& out) {
    // make_unique_for_overwrite leaves the scratch uninitialised; its size comes from the header
    // read in Make, and it is allocated on every call, inside the timed loop.
    const auto scratch = std::make_unique_for_overwrite<uint8_t[]>(s.info.ScratchSize);
    // The output row pitch is width × 4 bytes.
    return morvek::DecodeKqeImage(s.kqe.data(), s.kqe.data() + s.kqe.size(),
                                  {out.data(), s.width, s.height, ptrdiff_t(s.width) * 4, 1}, scratch.get(),
                                  scratch.get() + s.info.ScratchSize);
}

bool DecodePng(const Sample& s, std::vector<uint32_t>& out) {
    png_image image;
    // libpng's simplified API needs the structure zeroed before version is set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, s.png.data(), s.png.size())) return false;
    // BGRA byte order matches 0xAARRGGBB values stored little-endian; the comparison in Make
    // checks the result against the source pixels.
    image.format = PNG_FORMAT_BGRA;
    // Row stride 0 lets libpng use the packed width; no background or colour map is passed.
    return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
}

Sample Make(int width, int height, bool alpha) {
    Sample s{width, height, MakeArt(width, height, alpha), {}, {}, {}};
    s.kqe = morvek::EncodeKqe(s.pixels.data(), width, height, {morvek::KqeAlphaKind::Runs, true, true});
    // The header gives ScratchSize for DecodeKqe.
    morvek::ReadKqeHeader(s.kqe.data(), s.kqe.data() + s.kqe.size(), s.info);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first call only sizes the output; the second writes it and updates size, and the resize
    // after it trims the buffer to that size.
    png_image_write_get_memory_size(image, size, 0, s.pixels.data(), 0, nullptr);
    s.png.resize(size);
    png_image_write_to_memory(&image, s.png.data(), &size, 0, s.pixels.data(), 0, nullptr);
    s.png.resize(size);
    std::vector<uint32_t> a(s.pixels.size()), b(s.pixels.size());
    // Each sample must decode exactly back to its pixels through both decoders before any timing;
    // otherwise the program stops.
    if (!DecodeKqe(s, a) || !DecodePng(s, b) || a != s.pixels || b != s.pixels) {
        std::fprintf(stderr, "decoders disagree on the %dx%d picture\n", width, height);
        std::abort();
    }
    return s;
}

const Sample& Screen() {
    // Built once, on first use, and shared by every benchmark that asks for it.
    static const Sample s = Make(800, 600, false);
    return s;
}

const Sample& Sprite() {
    static const Sample s = Make(128, 128, true);
    return s;
}

void Kqe(benchmark::State& state, const Sample& s) {
    std::vector<uint32_t> out(s.pixels.size());
    for (auto _ : state) benchmark::DoNotOptimize(DecodeKqe(s, out));
    // Bytes are decoded pixel bytes: 800 × 600 × 4 = 1920000 per iteration for the screen.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()) * 4);
    // The encoded size is reported beside the speed so size and time can be weighed together.
    state.counters["file_bytes"] = double(s.kqe.size());
}

void Png(benchmark::State& state, const Sample& s) {
    std::vector<uint32_t> out(s.pixels.size());
    for (auto _ : state) benchmark::DoNotOptimize(DecodePng(s, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()) * 4);
    state.counters["file_bytes"] = double(s.png.size());
}

void BM_Kqe800x600(benchmark::State& state) { Kqe(state, Screen()); }
void BM_Png800x600(benchmark::State& state) { Png(state, Screen()); }
void BM_KqeSprite128(benchmark::State& state) { Kqe(state, Sprite()); }
void BM_PngSprite128(benchmark::State& state) { Png(state, Sprite()); }

// The colour section's LZ4 block: the colour section follows the alpha section, which follows the
// header.
struct ColourSection {
    const char* packed;
    int packedSize;
    int unpackedSize;
};

// Reads the alpha section's size at byte 32; the alpha section starts at 36, and the colour
// section after it holds a packed count, an unpacked size, then the LZ4 data at offset 8.
ColourSection ColourOf(const Sample& s) {
    uint32_t alphaSize = 0, packed = 0, unpacked = 0;
    // memcpy reads the fields without alignment assumptions, in native byte order.
    std::memcpy(&alphaSize, s.kqe.data() + 32, 4);
    const uint8_t* section = s.kqe.data() + 36 + alphaSize;
    std::memcpy(&packed, section, 4);
    std::memcpy(&unpacked, section + 4, 4);
    // 4 is taken off the stored packed count, which here covers the unpacked-size word as well as
    // the LZ4 data.
    return {reinterpret_cast<const char*>(section + 8), int(packed - 4), int(unpacked)};
}

// The LZ4 pass alone.
void BM_Lz4Colour800x600(benchmark::State& state) {
    const ColourSection colour = ColourOf(Screen());
    std::vector<char> out(size_t(colour.unpackedSize));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LZ4_decompress_safe(colour.packed, out.data(), colour.packedSize, colour.unpackedSize));
    state.SetBytesProcessed(int64_t(state.iterations()) * colour.unpackedSize);
}

// The floor under any decoder of this file: every pixel of the frame written once, and the LZ4 pass.
void BM_KqeLimit800x600(benchmark::State& state) {
    const Sample& s = Screen();
    const ColourSection colour = ColourOf(s);
    std::vector<uint32_t> frame(s.pixels.size());
    std::vector<char> out(size_t(colour.unpackedSize));
    uint32_t fill = 0;
    for (auto _ : state) {
        // ++fill changes the value each iteration, so each pass writes new values rather than
        // repeating the last.
        std::fill(frame.begin(), frame.end(), ++fill);
        benchmark::DoNotOptimize(
            LZ4_decompress_safe(colour.packed, out.data(), colour.packedSize, colour.unpackedSize));
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // Bytes are frame bytes, the same measure as BM_Kqe800x600, so the two compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()) * 4);
}

BENCHMARK(BM_Kqe800x600);
BENCHMARK(BM_Png800x600);
BENCHMARK(BM_Lz4Colour800x600);
BENCHMARK(BM_KqeLimit800x600);
BENCHMARK(BM_KqeSprite128);
BENCHMARK(BM_PngSprite128);

}  // namespace

// Pairs the full decode with its floor.
int main(int argc, char** argv) {
    return morvek::bench::RunWithRatios(argc, argv, {{"BM_Kqe800x600", "BM_KqeLimit800x600"}});
}
