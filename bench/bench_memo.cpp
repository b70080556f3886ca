// The rich-text memo with the real glyph cache, a chat view of 10 lines over chat-like paragraphs
// (Chinese and ASCII, one style tag each). Read side by side:
// - DrawScrolled / DrawUnchanged: scrolling by a line lays nothing out (at most 1.2x);
// - DrawUnchanged / TextOutLines: drawing character by character against the same visible lines
//   drawn as whole strings (at most 3x);
// - DrawNearEnd/1000 / DrawNearEnd/200: a view near the end of a long memo (at most 1.5x);
// - AddLine/5000 / AddLine/50: adding a paragraph lays out that paragraph only (at most 3x);
// - CraftedLine: one 64 KB paragraph of two long attribute values and thousands of tiny scopes
//   (nested or side by side) costs at most 32 MB at its peak and 0.1 s; the counters give the peak
//   and the retained heap in MB, counted by this program's own operator new.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "sprites/MemoSprite.h"

// Live and peak bytes of every C++ allocation of this program.
namespace heap {
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void* Allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const int64_t now = live += static_cast<int64_t>(malloc_usable_size(p));
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void Free(void* p) {
    if (p == nullptr) return;
    live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace heap

void* operator new(size_t size) { return heap::Allocate(size); }
void* operator new[](size_t size) { return heap::Allocate(size); }
void operator delete(void* p) noexcept { heap::Free(p); }
void operator delete[](void* p) noexcept { heap::Free(p); }
void operator delete(void* p, size_t) noexcept { heap::Free(p); }
void operator delete[](void* p, size_t) noexcept { heap::Free(p); }

namespace morvek {
namespace {

constexpr int32_t kViewLines = 10;

// Every paragraph one line of the same cells, so that any view shows the same amount of text.
std::string ChatLine(int i) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", i % 10000);
    return std::string("{\\\\style=\\c$8CFFAC}玩家") + number + "说：今天的牌局真不错, good game " + number;
}

// A chat memo of the given paragraphs, 302 wide and 10 lines high, measured on its surface.
class ChatMemo {
public:
    explicit ChatMemo(int paragraphs) {
        surface.Pixels->SetSize(400, 300);
        Fill(paragraphs);
        memo.SetWidth(302);
        memo.MeasureLines(surface);
        memo.SetHeight(kViewLines * (memo.Document.LineHeight + memo.Document.LineSpacing));
    }

    // Adds the paragraphs without the relayout after each: the width is 0 while they go in.
    void Fill(int paragraphs) {
        const int32_t width = memo.GetWidth();
        memo.Clear();
        memo.SetWidth(0);
        memo.SetWordWrap(false);
        for (int i = 0; i < paragraphs; ++i) memo.AddLine(ChatLine(i));
        memo.SetWordWrap(true);
        memo.SetWidth(width);
    }

    void ScrollNearEnd() { memo.SetTopLine(memo.GetLineCount() - kViewLines - 1); }

    VQSurface surface;
    VMemoSprite memo;
};

void BM_DrawUnchanged(benchmark::State& state) {
    ChatMemo chat(200);
    chat.memo.SetTopLine(50);
    for (auto _ : state) chat.memo.Draw(chat.surface);
}

void BM_DrawScrolled(benchmark::State& state) {
    ChatMemo chat(200);
    int32_t step = 1;
    for (auto _ : state) {
        chat.memo.SetTopLine(50 + step);
        step = -step;
        chat.memo.Draw(chat.surface);
    }
}

// The lines DrawUnchanged shows, each drawn as one string in its first run's colour.
void BM_TextOutLines(benchmark::State& state) {
    ChatMemo chat(200);
    struct Line {
        std::string text;
        TARGBColor32 colour = 0;
    };
    std::vector<Line> lines;
    int32_t index = 0;
    for (int32_t p = 0; p < chat.memo.Document.GetParagraphCount(); ++p) {
        for (const auto& line : chat.memo.Document.GetParagraph(p)->Lines) {
            if (index++ < 50 || lines.size() == kViewLines) continue;
            Line& shown = lines.emplace_back();
            for (const auto& section : line->Sections) shown.text += section->Text;
            if (!line->Sections.empty()) shown.colour = line->Sections[0]->Attribute.Font().Color();
        }
    }
    AbstractCanvas& canvas = chat.surface.GetCanvas();
    canvas.GetFont().SetName(chat.memo.Document.DefaultAttribute.Font().Name());  // the memo's face and size
    canvas.GetFont().SetSize(chat.memo.Document.DefaultAttribute.Font().Size());
    const int32_t step = chat.memo.Document.LineHeight + chat.memo.Document.LineSpacing;
    for (auto _ : state) {
        int32_t y = 0;
        for (const Line& line : lines) {
            canvas.TextOut(0, y, line.text, line.colour);
            y += step;
        }
    }
}

void BM_DrawNearEnd(benchmark::State& state) {
    ChatMemo chat(static_cast<int>(state.range(0)));
    chat.ScrollNearEnd();
    for (auto _ : state) chat.memo.Draw(chat.surface);
}

// Adds the state.range(0)-th paragraph; the oldest goes again, untimed, between the runs (a refill
// of the whole memo would cost far more than what is timed).
void BM_AddLine(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    ChatMemo chat(paragraphs - 1);
    int line = paragraphs;
    for (auto _ : state) {
        chat.memo.AddLine(ChatLine(line++));
        state.PauseTiming();
        chat.memo.DeleteFirstParagraphs(1);
        state.ResumeTiming();
    }
}

// Two attribute values of a quarter of the line each, then tiny scopes of one character up to
// the size: nested ("{\\\\}x" each, never closed) or side by side ("{\\\\}x{//}").
std::string CraftedLine(size_t size, bool nested) {
    std::string line =
        "{\\\\anchor=" + std::string(size / 4, 'a') + "}{\\\\playername=" + std::string(size / 4, 'b') + "}";
    const std::string scope = nested ? "{\\\\}x" : "{\\\\}x{//}";
    while (line.size() + scope.size() <= size) line += scope;
    return line;
}

void BM_CraftedLine(benchmark::State& state) {
    const std::string line = CraftedLine(64 * 1024, state.range(0) != 0);
    ChatMemo chat(0);
    int64_t peak = 0, retained = 0;
    for (auto _ : state) {
        chat.memo.Clear();
        const int64_t before = heap::live;
        heap::peak = before;
        chat.memo.AddLine(line);
        peak = std::max(peak, heap::peak - before);
        retained = heap::live - before;
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["retained_MB"] = double(retained) / (1 << 20);
    state.counters["lines"] = chat.memo.GetLineCount();
}

BENCHMARK(BM_DrawUnchanged);
BENCHMARK(BM_DrawScrolled);
BENCHMARK(BM_TextOutLines);
BENCHMARK(BM_DrawNearEnd)->Arg(200)->Arg(1000);
BENCHMARK(BM_AddLine)->Arg(50)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CraftedLine)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvek
