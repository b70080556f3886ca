// Text drawing through the glyph cache against the bare coverage blits it ends in (warm), and the
// FreeType rasterizer against a plain FreeType render loop over the same face (cold).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "graphics/Q_Draw.h"
#include "graphics/Q_DrawText.h"
#include "platform/CodePage.h"
#include "platform/GlyphRasterizer.h"

namespace morvek {
namespace {

// 20 characters, Chinese and ASCII, as a hall line shows them.
const std::string kLine = "中文ABC牌局12欢迎你XYZ好友!ok";
// 32 distinct CJK characters.
const std::u16string kCjk = u"一二三四五六七八九十百千万亿天地人和春夏秋冬东南西北中发白红黑桃方梅";
constexpr int32_t kWidth = 400, kHeight = 40;

struct Canvas {
    std::vector<TARGBColor32> pixels = std::vector<TARGBColor32>(kWidth * kHeight, 0xFF204060);
    TARGBColor32BufRef View() { return {reinterpret_cast<uint8_t*>(pixels.data()), kWidth * 4, kWidth, kHeight}; }
};

void BM_WarmTextOut(benchmark::State& state) {
    Canvas canvas;
    TDrawText text;
    text.TextOut(canvas.View(), 4, 4, false, kLine);
    for (auto _ : state) {
        text.TextOut(canvas.View(), 4, 4, false, kLine);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

// The same 20 glyphs, copied out of the cache, drawn with the blit alone.
void BM_WarmCoverageBlits(benchmark::State& state) {
    Canvas canvas;
    TDrawText text;
    const TCharKey key = ScaleCharKey(text.Font().Key());
    std::vector<TTextCacheBufBase> glyphs;
    for (const char16_t c : platform::GbkToUtf16(kLine)) {
        TPixelsBufRef view;
        GetCharImage(key, c, view);
        TTextCacheBufBase& glyph = glyphs.emplace_back();
        glyph.Width = view.Width;
        glyph.Pixels.assign(view.Bits, view.Bits + static_cast<size_t>(view.Width) * view.Height);
    }
    const TARGBColor32 color = text.Font().Color();
    for (auto _ : state) {
        int32_t x = 4;
        for (TTextCacheBufBase& glyph : glyphs) {
            DrawCoverageBlendAt(canvas.View(), x, 4, color, glyph.View());
            x += glyph.Width;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

void BM_ColdRenderRun(benchmark::State& state) {
    platform::FreeTypeGlyphRasterizer rasterizer;
    const platform::GlyphFont font{"宋体", 11, 0, true};
    platform::GlyphRun run;
    rasterizer.RenderRun(font, kCjk, run);
    if (rasterizer.FaceFamily(font) != "WenQuanYi Zen Hei Mono") state.SkipWithError("install fonts-wqy-zenhei");
    for (auto _ : state) {
        rasterizer.RenderRun(font, kCjk, run);
        benchmark::DoNotOptimize(run.Coverage.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCjk.size()));
}

// The floor: FreeType rendering each character of the same face and size, nothing else.
void BM_ColdFreeTypeLoop(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 1, &face) != 0) {
        state.SkipWithError("install fonts-wqy-zenhei");
        if (library != nullptr) FT_Done_FreeType(library);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 15);
    for (auto _ : state) {
        for (const char16_t c : kCjk) {
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCjk.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_WarmTextOut);
BENCHMARK(BM_WarmCoverageBlits);
BENCHMARK(BM_ColdRenderRun);
BENCHMARK(BM_ColdFreeTypeLoop);

}  // namespace
}  // namespace morvek
