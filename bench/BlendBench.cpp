// Row routines at every SIMD level this processor has, against the plain family, the MMX-family
// scalar code, memcpy/memset and pixman's OVER on the same buffers. Items are pixels.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/Q_Blend.h"

namespace morvek {
namespace {

// Each pixel is a 32-bit value, so a row spans kPitch = 800 × 4 = 3200 bytes, the stride pixman is
// given below.
constexpr int32_t kWidth = 800, kHeight = 600, kPitch = kWidth * 4;

// The enumerator order is the index into kMixNames and into the frame cache in FrameFor, so the
// three must stay in step.
enum class AlphaMix { Extremes, Uniform, Mixed };
const char* const kMixNames[] = {"0/255", "random", "mixed"};

struct Buffers {
    std::vector<uint32_t> src, dst;
};

// Returns the source and destination frame for one alpha mix, built on first request with a fixed
// seed so every run sees the same pixels. Later calls return the same buffers, so whatever a
// benchmark writes into dst is what the next benchmark on that mix starts from.
Buffers& FrameFor(AlphaMix mix) {
    static Buffers frames[3];
    Buffers& frame = frames[int(mix)];
    // An empty source marks a frame not yet built.
    if (frame.src.empty()) {
        std::mt19937 random(1234);
        frame.src.resize(size_t(kWidth) * kHeight);
        frame.dst.resize(frame.src.size());
        for (size_t i = 0; i < frame.src.size(); ++i) {
            uint32_t alpha = random() & 0xFF;
            // Extremes always replaces the uniform alpha with 0 or 255; Mixed does so only when a
            // coin flip comes up 1, so about half its pixels are extremes and half keep the
            // uniform value.
            if (mix == AlphaMix::Extremes || (mix == AlphaMix::Mixed && (random() & 1)))
                alpha = (random() & 1) ? 255 : 0;
            frame.src[i] = (random() & 0x00FFFFFF) | alpha << 24;
            // The destination is always opaque, so only the source alpha differs between mixes.
            frame.dst[i] = random() | 0xFF000000;
        }
    }
    return frame;
}

// CPU flags with the listed features switched on and every other field at its default, used to
// build tables as if those features were present.
TCpuFlags MmxFlags() {
    TCpuFlags flags;
    flags.HasCPUID = flags.HasMMX = flags.HasSSE = flags.HasSSE2 = flags.SSEUsable = flags.HasFPU = true;
    return flags;
}

struct Variant {
    std::string name;
    TBlendTable table;
};

// Two tables are always built: one from default flags and one from MmxFlags, both with no SIMD
// level. The SSE2 and AVX2 tables are added only when CpuSimdLevel reports at least that level,
// which relies on TSimdLevel values being ordered.
std::vector<Variant> Variants() {
    std::vector<Variant> variants = {{"plain", BuildRoutineTable(TCpuFlags{}, TSimdLevel::None)},
                                     {"mmx-scalar", BuildRoutineTable(MmxFlags(), TSimdLevel::None)}};
    if (CpuSimdLevel() >= TSimdLevel::SSE2)
        variants.push_back({"sse2", BuildRoutineTable(MmxFlags(), TSimdLevel::SSE2)});
    if (CpuSimdLevel() >= TSimdLevel::AVX2)
        variants.push_back({"avx2", BuildRoutineTable(MmxFlags(), TSimdLevel::AVX2)});
    return variants;
}

using RowCall = std::function<void(const TBlendTable&, uint32_t* dst, const uint32_t* src, int32_t n)>;

struct Routine {
    const char* name;
    bool blend;  // measured with the three alpha mixes
    RowCall call;
};

// Times pass(), which treats `rows` rows of the frame.
template <class F>
void Measure(benchmark::State& state, int32_t rows, F pass) {
    for (auto _ : state) {
        pass();
        // ClobberMemory makes the compiler treat the buffer writes as observed, so the pass is not
        // dropped as dead stores.
        benchmark::ClobberMemory();
    }
    // Items are pixels: 800 per row times the rows treated, e.g. 480000 per iteration for a full
    // frame.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * rows);
    // kIsRate divides the value by elapsed seconds, giving 0.0167 × iterations per second, the
    // number of whole frames that fit in one 16.7 ms interval. At 1 ms a frame, 1000 iterations in
    // one second give 16.7.
    if (rows == kHeight)
        state.counters["frames_per_16.7ms"] =
            benchmark::Counter(0.0167 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Registers pixman's OVER on the first `rows` rows of the chosen frame; the images wrap the
// frame's own vectors instead of copying them.
void RegisterPixman(const char* name, int32_t rows, AlphaMix mix, int opacity) {
    benchmark::RegisterBenchmark(name, [rows, mix, opacity](benchmark::State& state) {
        Buffers& frame = FrameFor(mix);
        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, rows, frame.src.data(), kPitch);
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, rows, frame.dst.data(), kPitch);
        pixman_image_t* mask = nullptr;
        // At full opacity no mask is used; below it a solid mask carries the constant opacity.
        if (opacity < 255) {
            // pixman colours are 16 bits per channel, so the 8-bit opacity is scaled by 257: 160 ×
            // 257 = 41120, and 255 would give 65535.
            const pixman_color_t color{0, 0, 0, uint16_t(opacity * 257)};
            mask = pixman_image_create_solid_fill(&color);
        }
        Measure(state, rows,
                [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, rows); });
        // Only the images are released; the pixel memory still belongs to the frame vectors.
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(src);
        pixman_image_unref(dst);
    });
}

void RegisterAll() {
    const std::vector<Routine> routines = {
        {"FillRow32", false,
         [](const TBlendTable& t, uint32_t* d, const uint32_t*, int32_t n) { t.FillRow32(d, 0xFF336699, n); }},
        {"CopyRow32", false,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) { t.CopyRow32(d, s, n); }},
        {"BlendColorRow32", false,
         [](const TBlendTable& t, uint32_t* d, const uint32_t*, int32_t n) { t.BlendColorRow32(d, 0x80336699, n); }},
        {"ModulateRow32", false,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) { t.ModulateRow32(d, s, 0xC0808080, n); }},
        {"AddRow32", false,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) { t.AddRow32(d, s, n); }},
        {"BlendRow32", true,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) { t.BlendRow32(d, s, n); }},
        {"BlendRowAlpha32", true,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) { t.BlendRowAlpha32(d, s, 160, n); }},
        // A 2x enlargement of the row's first half.
        {"BlendScaledRow32", true,
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n) {
             t.BlendScaledRow32(d, s, n, 0, 0x8000);
         }},
    };
    // Built once here and copied into each registered closure below.
    const std::vector<Variant> variants = Variants();
    for (int32_t rows : {1, kHeight}) {
        const std::string shape = rows == 1 ? "row800" : "frame800x600";
        for (const Routine& routine : routines) {
            // Blend routines run once per alpha mix; the others run only on mix 0, the Extremes
            // frame.
            for (int mix = 0; mix < (routine.blend ? 3 : 1); ++mix) {
                // Only blend routines carry the mix name in their suffix.
                const std::string suffix = shape + (routine.blend ? std::string("/") + kMixNames[mix] : "");
                for (const Variant& variant : variants) {
                    // For example BlendRow32 at the SSE2 level on the full frame with random alpha
                    // is registered as "BlendRow32/sse2/frame800x600/random".
                    const std::string name = std::string(routine.name) + "/" + variant.name + "/" + suffix;
                    // [=] copies routine, variant, rows and mix into the closure, which runs after
                    // these loop variables are gone.
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        Buffers& frame = FrameFor(AlphaMix(mix));
                        Measure(state, rows, [&] {
                            // Row y starts y × 800 pixels into both buffers; the single-row shape
                            // treats only row 0.
                            for (int32_t y = 0; y < rows; ++y)
                                routine.call(variant.table, frame.dst.data() + size_t(y) * kWidth,
                                             frame.src.data() + size_t(y) * kWidth, kWidth);
                        });
                    });
                }
            }
        }
        // The memcpy and memset baselines move the same byte count as one routine pass: 800 × rows
        // × 4.
        benchmark::RegisterBenchmark(("memcpy/" + shape).c_str(), [rows](benchmark::State& state) {
            Buffers& frame = FrameFor(AlphaMix::Uniform);
            Measure(state, rows, [&] { std::memcpy(frame.dst.data(), frame.src.data(), size_t(kWidth) * rows * 4); });
        });
        benchmark::RegisterBenchmark(("memset/" + shape).c_str(), [rows](benchmark::State& state) {
            Buffers& frame = FrameFor(AlphaMix::Uniform);
            Measure(state, rows, [&] { std::memset(frame.dst.data(), 0x5A, size_t(kWidth) * rows * 4); });
        });
        // pixman runs on every mix, unmasked and at opacity 160, for both shapes.
        for (int mix = 0; mix < 3; ++mix) {
            RegisterPixman(("pixman-over/" + shape + "/" + kMixNames[mix]).c_str(), rows, AlphaMix(mix), 255);
            RegisterPixman(("pixman-over-opacity160/" + shape + "/" + kMixNames[mix]).c_str(), rows, AlphaMix(mix),
                           160);
        }
    }
}

// The comma expression calls RegisterAll during static initialisation, before the benchmark runner
// starts; the stored 0 has no other use.
const int registered = (RegisterAll(), 0);

}  // namespace
}  // namespace morvek
