// Markup from the servers and from other players as the rich-text memo takes it: one byte picks the
// width, the rest is a paragraph, laid out with and without wrapping, drawn from a few top lines
// and hit-tested. The same bytes escaped must parse into plain text only.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/Q_DrawTextCache.h"
#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "sprites/MemoSprite.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/HeapBytes.h"

using namespace morvek;

namespace {

// A server frame carries up to 64 KB, and a mission text is markup from the server.
constexpr size_t kMaxMarkup = 64 * 1024;
// What a document may keep on the heap per byte of markup, for two paragraphs of it wrapped at a
// width of one cell (every character a section on a line of its own): the memo's cost must stay
// linear in its text, whatever the nesting and the attribute values.
constexpr int64_t kMaxHeapPerByte = 2048;
constexpr int64_t kMinHeapBudget = 1 << 20;
// What one line may cost in CPU time under the fuzz build's sanitizers: the hostile 64 KB shapes
// take up to about 2 s. The bound is CPU time, not the time on the wall, so that a loaded
// machine cannot make a healthy line a finding; make fuzz gives this target a wall-clock bound
// far above it, for a line that never ends.
constexpr double kMaxCpuSeconds = 5.0;

struct Glyphs {
    platform::FakeGlyphRasterizer rasterizer;
    platform::FakeClock clock;
    TDrawTextCache cache{rasterizer, clock};
    ScopedDrawTextCache scoped{cache};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Glyphs glyphs;
    test::FuzzInput input(data, size);
    const int32_t width = input.Byte() % 120 + 1;
    const std::string markup(input.Rest());
    if (markup.size() > kMaxMarkup) return 0;

    const double cpuBefore = test::ThreadCpuSeconds();
    const int64_t heapBefore = test::LiveHeapBytes();
    VDocument document;
    document.SetWidth(width);
    document.SetHeight(40);
    document.AddParagraph(markup);
    document.SetLineHeight(12);
    document.SetCharWidth(6);
    document.AddParagraph(markup);
    document.SetWordWrap(false);
    document.SetWordWrap(true);
    const int64_t budget = std::max(kMinHeapBudget, kMaxHeapPerByte * static_cast<int64_t>(markup.size()));
    if (test::LiveHeapBytes() - heapBefore > budget) std::abort();  // the layout grew faster than its text

    VQSurface screen;
    screen.Pixels->SetSize(48, 40);
    for (const int32_t topLine : {-1, 1, document.GetLineCount() - 1})
        document.Draw(screen, topLine, {-3, -2, width - 3, 38});
    for (const int32_t x : {0, 5, width - 1})
        for (const int32_t y : {0, 12, 13, 30}) document.SectionAt(x, y, 1);

    const std::string escaped = EscapeMarkup(markup);
    VParseText parser;
    parser.Parse(escaped, document.DefaultAttribute);
    std::string joined;
    for (const auto& section : parser.Sections) {
        const VTextAttribute& attribute = section->Attribute;
        if (attribute.Kind() != kKindText || !attribute.Anchor().empty() || !attribute.PlayerName().empty() ||
            !attribute.IconName().empty() || !attribute.Font().Equals(document.DefaultAttribute.Font()))
            std::abort();  // escaped text made markup
        joined += section->Text;
    }
    if (joined != escaped) std::abort();
    const double cpu = test::ThreadCpuSeconds() - cpuBefore;
    if (cpu > kMaxCpuSeconds) {
        std::fprintf(stderr, "one line of %zu bytes took %.1f s of CPU time\n", markup.size(), cpu);
        std::abort();
    }
    return 0;
}
