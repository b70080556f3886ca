// .kq loading and drawing against a plain copy of the same pixels, and the LZMA body decoder
// against liblzma's raw decoder on the same bytes.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/Ratios.h"
#include "graphics/Q_Blend.h"
#include "graphics/Q_LZMA.h"
#include "graphics/Q_RLE.h"
#include "tools/KqEncoder.h"
#include "tools/StandInAssets/Painter.h"

namespace {

using namespace morvek;

// Both sides are multiples of 8, so the picture splits into 128 × 96 whole blocks.
constexpr int kWidth = 1024, kHeight = 768;

// A third each of one-colour, few-colour (4-bit) and many-colour (direct) blocks.
std::vector<uint32_t> MakePicture() {
    std::mt19937 random(7);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int by = 0; by < kHeight / 8; ++by)
        for (int bx = 0; bx < kWidth / 8; ++bx) {
            // Kinds cycle 0, 1, 2 by block index in row order; since 128 blocks per row is not a
            // multiple of 3, the pattern shifts from one block row to the next.
            const int kind = (by * (kWidth / 8) + bx) % 3;
            const uint32_t base = random() & 0xFFFFFF;
            for (int y = by * 8; y < by * 8 + 8; ++y)
                for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                    uint32_t color = base;
                    // XOR with a value below 12 touches only the low four bits, so the block keeps
                    // few distinct colours.
                    if (kind == 1) color = base ^ (random() % 12);
                    if (kind == 2) color = random() & 0xFFFFFF;
                    // Every pixel is opaque.
                    pixels[size_t(y) * kWidth + x] = 0xFF000000 | color;
                }
        }
    return pixels;
}

// Encodes the picture once per kind on first request: 'a' and 'd' have their own slots, and any
// other kind shares the third.
const std::vector<uint8_t>& File(char kind) {
    static const std::vector<uint32_t> pixels = MakePicture();
    static std::vector<uint8_t> files[3];
    std::vector<uint8_t>& file = files[kind == 'a' ? 0 : kind == 'd' ? 1 : 2];
    if (file.empty()) {
        KqOptions options;
        options.Kind = kind;
        file = EncodeKq(pixels.data(), kWidth, kHeight, options);
    }
    return file;
}

// The target: load and draw within 3x this copy of the same pixel count.
void BM_CopyRow32Frame(benchmark::State& state) {
    std::vector<uint32_t> src(size_t(kWidth) * kHeight, 0xFF123456), dst(src.size());
    for (auto _ : state) {
        // Copies one row at a time through CopyRow32.
        for (int y = 0; y < kHeight; ++y) CopyRow32(&dst[size_t(y) * kWidth], &src[size_t(y) * kWidth], kWidth);
        // Keeps the copied frame visible to the optimiser so the copies are not dropped.
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CopyRow32Frame);

void BM_LoadAndDraw(benchmark::State& state) {
    // The argument is the character code registered below, 'a' or 'd'.
    const std::vector<uint8_t>& file = File(static_cast<char>(state.range(0)));
    std::vector<uint32_t> dst(size_t(kWidth) * kHeight);
    const TARGBColor32BufRef view{reinterpret_cast<uint8_t*>(dst.data()), kWidth * 4, kWidth, kHeight};
    for (auto _ : state) {
        // The stream and picture are made afresh each iteration, so parsing and decoding are timed
        // together with the draw.
        TGameReadStream stream(file.data(), file.data() + file.size());
        TRLEPixelsBuf picture;
        picture.LoadFromStream(stream);
        picture.DrawTo(view, 0, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LoadAndDraw)->Arg('a')->Arg('d');

// The "0c" body: the properties byte 0x5D and a 32-bit dictionary size, then the stream.
struct PackedBody {
    std::vector<uint8_t> packed;
    size_t unpacked = 0;
};

// Reads little-endian 32-bit fields of the file: the unpacked size at byte 6 and the packed length
// at byte 10, with the packed bytes themselves starting at byte 14.
PackedBody BodyOf(const std::vector<uint8_t>& file) {
    auto u32 = [&](size_t at) {
        return file[at] | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 3]} << 24;
    };
    PackedBody b;
    b.unpacked = u32(6);
    b.packed.assign(file.begin() + 14, file.begin() + 14 + u32(10));
    return b;
}

// A screen as the stand-in set paints the program's pictures: a backdrop, panels and buttons, whose
// runs and repeats give the long matches the random blocks above lack.
std::vector<uint32_t> MakeScreen() {
    standin::Canvas canvas(kWidth, kHeight);
    standin::PaintBackdrop(canvas, 0, 0, kWidth, kHeight, "HallBack", "大厅");
    for (int i = 0; i < 6; ++i)
        standin::PaintPanel(canvas, 40 + (i % 3) * 320, 80 + (i / 3) * 300, 280, 250, "RoomPanel" + std::to_string(i),
                            "房间");
    // Eight buttons along y = 700, from x = 40 to the last at x = 880.
    for (int i = 0; i < 8; ++i)
        standin::PaintButton(canvas, 40 + i * 120, 700, 100, 40, "Button" + std::to_string(i), "按钮", 0);
    return canvas.Pixels();
}

// Argument 0: the random blocks; 1: the stand-in screen.
const PackedBody& Body(int64_t kind) {
    // Both bodies are built on the first call whichever kind is asked for; the screen is encoded
    // with kind 'c' like the random one.
    static const PackedBody random = BodyOf(File('c'));
    static const PackedBody screen = [] {
        const std::vector<uint32_t> pixels = MakeScreen();
        KqOptions options;
        options.Kind = 'c';
        return BodyOf(EncodeKq(pixels.data(), kWidth, kHeight, options));
    }();
    // 0 selects the random blocks; any other value the screen.
    return kind == 0 ? random : screen;
}

// Target: within 1.25x liblzma's time.
void BM_LzmaBlock(benchmark::State& state) {
    const PackedBody& body = Body(state.range(0));
    for (auto _ : state) {
        const TLzmaBlock block =
            LzmaDecompressBlock(body.packed.data(), int64_t(body.packed.size()), int64_t(body.unpacked));
        benchmark::DoNotOptimize(block.get());
    }
    // Bytes processed are unpacked bytes, the same measure as the liblzma run.
    state.SetBytesProcessed(state.iterations() * int64_t(body.unpacked));
    // Reports the packed size so the two inputs' compressibility can be compared.
    state.counters["packed_bytes"] = double(body.packed.size());
}
BENCHMARK(BM_LzmaBlock)->ArgName("screen")->Arg(0)->Arg(1);

void BM_LiblzmaRaw(benchmark::State& state) {
    const PackedBody& body = Body(state.range(0));
    std::vector<uint8_t> out(body.unpacked);
    for (auto _ : state) {
        // An LZMA1 filter with the chain ended by LZMA_VLI_UNKNOWN; its options are filled from
        // the body's first five bytes.
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The five bytes are the properties byte and the dictionary size; the stream proper
        // follows them.
        if (lzma_properties_decode(&filters[0], nullptr, body.packed.data(), 5) != LZMA_OK)
            state.SkipWithError("props");
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK) state.SkipWithError("decoder");
        stream.next_in = body.packed.data() + 5;
        stream.avail_in = body.packed.size() - 5;
        stream.next_out = out.data();
        stream.avail_out = out.size();
        // Decodes until the output is full or lzma_code returns anything but LZMA_OK, such as
        // LZMA_STREAM_END.
        while (stream.avail_out > 0)
            if (lzma_code(&stream, LZMA_RUN) != LZMA_OK) break;
        lzma_end(&stream);
        // lzma_properties_decode allocated the filter options, so they are freed on every
        // iteration.
        free(filters[0].options);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(body.unpacked));
}
BENCHMARK(BM_LiblzmaRaw)->ArgName("screen")->Arg(0)->Arg(1);

}  // namespace

// Each pair names this decoder's run beside liblzma's on the same body.
int main(int argc, char** argv) {
    return morvek::bench::RunWithRatios(
        argc, argv,
        {{"BM_LzmaBlock/screen:0", "BM_LiblzmaRaw/screen:0"}, {"BM_LzmaBlock/screen:1", "BM_LiblzmaRaw/screen:1"}});
}
