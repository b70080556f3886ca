/*
 * Tests VDocument, which wraps paragraphs of markup into lines of fixed cells, stacks them into
 * one scrolling view, draws whole lines from a top line and finds the run under a point. Each
 * fixture sets a character width of 6 and a line height of 12, so every line takes 13 px. LinesOf
 * gives each line as its runs joined by "|", each run's text followed by "@" and its offset in
 * pixels; drawing is checked through the "text@x,y" log of a logging surface. The document counts
 * lines only once its width, character width and line height are all set, and it relayouts on each
 * later change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoTestSupport.h"
#include "graphics/graphicFactoryInter.h"
#include "sprites/MemoSprite.h"
#include "tests/support/HeapBytes.h"

namespace morvek {
namespace {

using Lines = std::vector<std::string>;
using test::LinesOf;

// A document with cells of 6 x 12 pixels (13 with the line spacing), 60 wide unless a case says.
class MemoLayout : public ::testing::Test {
protected:
    // A width of 60 px with cells of 6 holds ten one-cell characters per line.
    MemoLayout() {
        document_.SetWidth(60);
        document_.SetLineHeight(12);
        document_.SetCharWidth(6);
    }

    test::MemoGlyphs glyphs_;
    VDocument document_;
};

TEST_F(MemoLayout, WrapsAtTheWidthInCellsOfTheCharacters) {
    struct Case {
        int32_t width;
        bool wrap;
        std::string markup;
        Lines lines;
    };
    // Worked cells: at 18 px a line holds three cells, so two-cell "中文" splits; at 10 px not even
    // one "中" fits, yet each line takes one. "abc" then a style tag puts the second run at 3 × 6 =
    // 18, and wrapping counts cells across runs. After nine cells a two-cell character moves whole
    // to the next line, while "k" after exactly ten cells starts one. Six "\xFF" are U+FFFD at two
    // cells each, so five fill ten cells.
    const Case cases[] = {
        {60, true, "abcdefghijklmno", {"abcdefghij@0", "klmno@0"}},
        {60, true, "a中b", {"a中b@0"}},
        {18, true, "中文", {"中@0", "文@0"}},
        {10, true, "中中", {"中@0", "中@0"}},  // an empty line keeps one character
        {60, false, "abcdefghijklmno", {"abcdefghijklmno@0"}},
        {60, false, "ab{\\\\style=\\b}cd", {"ab@0|cd@12"}},
        {60, true, "abc{\\\\style=\\b}defghijklmnopqrstuvw", {"abc@0|defghij@18", "klmnopqrst@0", "uvw@0"}},
        {60, true, "abcdefgh{\\\\style=\\b}ijklmnop", {"abcdefgh@0|ij@48", "klmnop@0"}},
        {60, true, "abcdefghi{\\\\style=\\b}中", {"abcdefghi@0", "中@0"}},
        {60, true, "abcdefghij{\\\\style=\\b}k", {"abcdefghij@0", "k@0"}},
        {60, true, "", {""}},
        {60, true, "{\\\\style=\\b}", {""}},
        // Wide characters below U+0100 take one cell, any other two; a bad byte is U+FFFD.
        {60, true, "×××××××××××", {"××××××××××@0", "×@0"}},
        {60, true, "\xFF\xFF\xFF\xFF\xFF\xFF", {"\xFF\xFF\xFF\xFF\xFF@0", "\xFF@0"}},
        {60, true, "abcdefghi\xB0\xA1", {"abcdefghi@0", "\xB0\xA1@0"}},
        {60, true, "abcdefghij\x81", {"abcdefghij@0", "\x81@0"}},
    };
    // Clear first, so each case's line count comes from its markup alone.
    for (const Case& c : cases) {
        document_.Clear();
        document_.SetWidth(c.width);
        document_.SetWordWrap(c.wrap);
        document_.AddParagraph(c.markup);
        EXPECT_EQ(LinesOf(document_), c.lines) << c.markup;
        EXPECT_EQ(document_.GetLineCount(), static_cast<int32_t>(c.lines.size())) << c.markup;
    }
}

// "a中b" is 1 + 2 + 1 = 4 cells, 24 px; the line is as high as its highest run, so the zero-high
// icon run leaves it at 12.
TEST_F(MemoLayout, SectionsMeasureCellsAndTheHeightOfA) {
    document_.AddParagraph("a中b{\\\\icon=none}xy");
    const VLine& line = *document_.GetParagraph(0)->Lines.at(0);
    ASSERT_EQ(line.Sections.size(), 2u);
    EXPECT_EQ(line.Sections[0]->Width, 24);
    EXPECT_EQ(line.Sections[0]->Height, 12);
    // A run inside an icon tag is the icon: no icon of that name, so nothing wide or high.
    EXPECT_EQ(line.Sections[1]->Width, 0);
    EXPECT_EQ(line.Sections[1]->Height, 0);
    EXPECT_EQ(line.Sections[1]->Icon, nullptr);
    EXPECT_EQ(line.GetHeight(), 12);
}

// Fifteen one-cell characters wrap into 10 + 5, so the tops are 0, 26 (two lines of 13) and 39.
TEST_F(MemoLayout, ParagraphsStackAndLinesCountTogether) {
    document_.AddParagraph("abcdefghijklmno");
    document_.AddParagraph("x");
    document_.AddParagraph("{\\\\style=\\b}y");
    EXPECT_EQ(document_.GetLineCount(), 4);
    EXPECT_EQ(document_.GetParagraph(0)->Top, 0);
    EXPECT_EQ(document_.GetParagraph(1)->Top, 26);
    EXPECT_EQ(document_.GetParagraph(2)->Top, 39);
    EXPECT_EQ(document_.GetParagraph(2)->GetHeight(), 13);
    EXPECT_EQ(document_.GetParagraph(3), nullptr);
    EXPECT_EQ(document_.GetParagraph(-1), nullptr);
    // Thirteen pixels for each of the first n lines, with n held to 0..4: -1 gives 0 and 9 gives 4
    // × 13 = 52.
    for (const auto& [n, height] : std::vector<std::pair<int32_t, int64_t>>{{-1, 0}, {0, 0}, {2, 26}, {4, 52}, {9, 52}})
        EXPECT_EQ(document_.HeightOfLines(n), height) << n;

    // At 30 px a line holds five cells, so the 15 characters take three lines; without word wrap
    // each paragraph is one line, three in all.
    document_.SetWidth(30);  // relayout
    EXPECT_EQ(LinesOf(document_), (Lines{"abcde@0", "fghij@0", "klmno@0", "x@0", "y@0"}));
    document_.SetWordWrap(false);
    EXPECT_EQ(document_.GetLineCount(), 3);
    document_.Clear();
    EXPECT_EQ(document_.GetLineCount(), 0);
    EXPECT_EQ(document_.GetParagraphCount(), 0);
}

// Handler for OnFirstLayout that records each sender, whether the document already reports
// FirstLayoutDone and how many lines it has when the handler runs, and can add a paragraph or
// clear the document from inside the handler.
struct LayoutRecorder {
    void FirstLayout(VDocument* sender) {
        senders.push_back(sender);
        firstLayoutDone = document->FirstLayoutDone;
        linesThen = document->GetLineCount();
        if (addLine) document->AddParagraph("added by the handler");
        if (clear) document->Clear();
    }
    VDocument* document = nullptr;
    bool addLine = false;
    bool clear = false;
    std::vector<VDocument*> senders;
    bool firstLayoutDone = false;
    int32_t linesThen = -1;
};

TEST(MemoDocument, LaysNothingOutUntilTheCellsAndWidthAreKnown) {
    test::MemoGlyphs glyphs;
    VDocument document;
    LayoutRecorder recorder;
    recorder.document = &document;
    document.OnFirstLayout = VDocument::TLayoutEvent::Of<&LayoutRecorder::FirstLayout>(&recorder);
    document.SetWidth(60);
    document.AddParagraph("abcdefghijklmno");
    // The paragraph alone is laid out with glyph widths (7 here); the document counts nothing.
    EXPECT_EQ(document.GetLineCount(), 0);
    // Without a character width the paragraph is wrapped by the glyph width of 7: 60 / 7 leaves
    // room for 8 characters per line.
    EXPECT_EQ(LinesOf(document), (Lines{"abcdefgh@0", "ijklmno@0"}));
    document.SetCharWidth(6);
    EXPECT_EQ(document.GetLineCount(), 0);
    EXPECT_TRUE(recorder.senders.empty());
    // Only the last of width, character width and line height makes the document count lines and
    // fire OnFirstLayout, once and with a null sender.
    document.SetLineHeight(12);
    EXPECT_EQ(document.GetLineCount(), 2);
    EXPECT_EQ(recorder.senders, std::vector<VDocument*>{nullptr});
    EXPECT_TRUE(recorder.firstLayoutDone);
    EXPECT_EQ(recorder.linesThen, 2);
    document.AddParagraph("x");
    // A new paragraph and a new width relayout without firing it again.
    document.SetWidth(30);
    EXPECT_EQ(recorder.senders.size(), 1u);  // once per document
}

// Here the paragraph comes first, so the first layout happens inside SetLineHeight; the handler's
// added 20 characters wrap into two more lines at 60 px, giving 4, while clearing leaves 0.
TEST(MemoDocument, FirstLayoutHandlerMayAddOrClear) {
    test::MemoGlyphs glyphs;
    for (const bool clear : {false, true}) {
        VDocument document;
        LayoutRecorder recorder;
        recorder.document = &document;
        recorder.addLine = !clear;
        recorder.clear = clear;
        document.OnFirstLayout = VDocument::TLayoutEvent::Of<&LayoutRecorder::FirstLayout>(&recorder);
        document.AddParagraph("abcdefghijklmno");
        document.SetWidth(60);
        document.SetCharWidth(6);
        document.SetLineHeight(12);
        EXPECT_EQ(recorder.senders.size(), 1u);
        EXPECT_EQ(document.GetLineCount(), clear ? 0 : 4) << clear;
        EXPECT_EQ(LinesOf(document).size(), clear ? 0u : 4u) << clear;
    }
}

// ---- Drawing -------------------------------------------------------------------------------------

class MemoDraw : public MemoLayout {
protected:
    // A height of 100 holds seven whole lines: the seventh ends at 6 × 13 + 12 = 90, an eighth
    // would end at 103.
    MemoDraw() { document_.SetHeight(100); }

    // The log is cleared first, so the result holds only this draw; kRect's left and top (10, 20)
    // are where the top line starts.
    std::vector<std::string> Draw(int32_t topLine) {
        surface_.Logger().Log.clear();
        document_.Draw(surface_, topLine, kRect);
        return surface_.Logger().Log;
    }

    static constexpr TRect kRect{10, 20, 70, 120};
    test::LoggingSurface surface_;
};

TEST_F(MemoDraw, DrawsEachCharacterInTheCellOfItsFirstByte) {
    document_.AddParagraph("a中b");
    document_.AddParagraph("a×b");  // × is two bytes, laid out as one cell, drawn over two
    document_.AddParagraph(
        "\x80"
        "a\x7F"
        "b");                          // 0x80 and 0x7F start a character of two when drawn
    document_.AddParagraph("ab\xB0");  // a lead byte at the end is drawn alone
    // Each paragraph is one line, 13 px below the last (20, 33, 46, 59); "b" after the two-cell
    // "中" is drawn at 10 + 3 × 6 = 28, and after "×" at 28 too.
    EXPECT_EQ(Draw(0), (Lines{"a@10,20", "中@16,20", "b@28,20", "a@10,33", "×@16,33", "b@28,33",
                              "\x80"
                              "a@10,46",
                              "\x7F"
                              "b@22,46",
                              "a@10,59", "b@16,59", "\xB0@22,59"}));
}

TEST_F(MemoDraw, RecordedRectanglesOfEachCharacter) {
    document_.AddParagraph("a中b");
    VQSurface source;
    source.Pixels->SetSize(100, 50);
    const std::unique_ptr<VConstPixelsSurface> view = GetGraphicFactory().CreateView(source, {0, 0, 100, 50});
    struct Recorder {
        void OnDraw(AbstractSurface*, const TRect& rect) { rects.push_back(rect); }
        std::vector<TRect> rects;
    } recorder;
    view->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&Recorder::OnDraw>(&recorder);
    // Each glyph's rectangle is left, top, right, bottom: left edges step by cells of 6 (5, 11,
    // 23) while each right edge comes from the glyph's own width, 7 or 12.
    document_.Draw(*view, 0, {5, 7, 65, 57});
    // Glyphs of the test font: 7 wide below U+0080, "中" 12, all 12 high.
    EXPECT_EQ(recorder.rects, (std::vector<TRect>{{5, 7, 12, 19}, {11, 7, 23, 19}, {23, 7, 30, 19}}));
}

TEST_F(MemoDraw, EachTextRunInItsColourAndStyleThenTheCanvasStyleBack) {
    surface_.GetCanvas().GetFont().SetStyle(platform::kGlyphUnderline);
    document_.AddParagraph("{\\\\style=\\b\\c$FF}x{//}{\\\\style=\\i}y");
    // "$FF" as a colour is red, logged as ARGB FFFF0000; bold is style 1 and italic style 2.
    EXPECT_EQ(Draw(0), (Lines{"x@10,20 colour FFFF0000 style 1", "y@16,20 style 2"}));
    EXPECT_EQ(surface_.GetCanvas().GetFont().Style(), platform::kGlyphUnderline);
}

TEST_F(MemoDraw, OnlyWholeLinesFromTopLineOn) {
    document_.SetWidth(6);
    for (const char* text : {"a", "b", "c", "de"}) document_.AddParagraph(text);
    struct Case {
        int32_t height;
        int32_t topLine;
        Lines drawn;
    };
    const Case cases[] = {
        {32, 0, {"a@10,20", "b@10,33"}},  // room for two and a half lines
        {32, 1, {"b@10,20", "c@10,33"}},
        {26, 2, {"c@10,20", "d@10,33"}},
        {100, 3, {"d@10,20", "e@10,33"}},  // from inside a paragraph
        {100, 4, {"e@10,20"}},
        {12, 0, {"a@10,20"}},  // the spacing below the last line need not fit
        {11, 0, {}},
        {100, -5, {"a@10,20", "b@10,33", "c@10,46", "d@10,59", "e@10,72"}},
        {100, 5, {}},
        {100, 99, {}},
    };
    for (const Case& c : cases) {
        document_.SetHeight(c.height);
        EXPECT_EQ(Draw(c.topLine), c.drawn) << c.height << " " << c.topLine;
    }
}

TEST_F(MemoDraw, ALineOf64KilobytesWrapsIntoWholeLines) {
    document_.AddParagraph(std::string(65536, 'a'));
    // 65536 characters at ten per line make 6553 full lines plus one of six, 6554 in all.
    EXPECT_EQ(document_.GetLineCount(), 6554);
    EXPECT_EQ(LinesOf(document_).back(), "aaaaaa@0");
    EXPECT_EQ(Draw(6553), (Lines{"a@10,20", "a@16,20", "a@22,20", "a@28,20", "a@34,20", "a@40,20"}));
    document_.SetWordWrap(false);
    EXPECT_EQ(document_.GetLineCount(), 1);
}

// Two attribute values of a quarter of the line each, then scopes of one character each up to the
// size, nested (never closed) or side by side: every run and every piece inherits both values.
std::string CraftedLine(size_t size, bool nested) {
    // Each tag value takes a quarter of size; the loop adds scopes only while the line still fits,
    // so it never exceeds size.
    std::string line =
        "{\\\\anchor=" + std::string(size / 4, 'a') + "}{\\\\playername=" + std::string(size / 4, 'b') + "}";
    const std::string scope = nested ? "{\\\\}x" : "{\\\\}x{//}";
    while (line.size() + scope.size() <= size) line += scope;
    return line;
}

TEST_F(MemoLayout, ACraftedLineKeepsHeapLinearInItsText) {
    // Copied per run and per piece, the two values of 4 KB each made this line keep 16 MB (and
    // twice that while it was parsed); shared, a run costs the same whatever it inherits.
    constexpr size_t kSize = 16 * 1024;
    // 16 KB of markup × 64 bytes = 1 MiB.
    constexpr int64_t kBudget = 1 << 20;  // 64 bytes per byte of markup
    for (const bool nested : {false, true}) {
        const std::string line = CraftedLine(kSize, nested);
        // Only the growth of the live heap across AddParagraph counts, so whatever the fixture
        // already holds is left out.
        const int64_t before = test::LiveHeapBytes();
        document_.AddParagraph(line);
        const int64_t kept = test::LiveHeapBytes() - before;
        EXPECT_LT(kept, kBudget) << nested << ": " << kept << " bytes";
        // The runs still carry both values, each in its own cell.
        const VParaGraph& paragraph = *document_.GetParagraph(0);
        // More than 50 lines shows the scopes became many one-cell runs spread over the paragraph.
        ASSERT_GT(paragraph.Lines.size(), 50u) << nested;
        const VSection& last = *paragraph.Lines.back()->Sections.back();
        EXPECT_EQ(last.Attribute.Anchor(), std::string(kSize / 4, 'a'));
        EXPECT_EQ(last.Attribute.PlayerName(), std::string(kSize / 4, 'b'));
        EXPECT_EQ(last.Text.back(), 'x');
        // Cleared so the next case's line is paragraph 0 again and its heap count starts without
        // this one.
        document_.Clear();
    }
}

TEST_F(MemoLayout, AParagraphAddedOrDroppedLeavesTheOthersAsAWholeLayoutWould) {
    const std::vector<std::string> paragraphs = {"abcdefghijklmno", "{\\\\style=\\b}x", "中中中中中中", "",
                                                 "{\\\\anchor=a;b}12345678901{//}yz"};
    struct Shape {
        Lines lines;
        std::vector<int32_t> tops;
        int32_t lineCount = 0;
        bool operator==(const Shape&) const = default;
    };
    const auto shape = [](VDocument& document) {
        Shape result{LinesOf(document), {}, document.GetLineCount()};
        for (int32_t p = 0; p < document.GetParagraphCount(); ++p) result.tops.push_back(document.GetParagraph(p)->Top);
        return result;
    };
    // Laid out one by one, then all again.
    for (const std::string& markup : paragraphs) document_.AddParagraph(markup);
    const Shape added = shape(document_);
    // Moving to 61 and back lays out every paragraph again at the same width; that shape must
    // match the one built paragraph by paragraph.
    document_.SetWidth(61);
    document_.SetWidth(60);
    EXPECT_EQ(shape(document_), added);
    // The tops come from 2 lines, 1 line, 12 cells as 2 lines, then an empty line that adds only 1
    // px (65 to 66).
    EXPECT_EQ(added.tops, (std::vector<int32_t>{0, 26, 39, 65, 66}));  // an empty paragraph: one empty line

    document_.DeleteFirstParagraphs(2);
    VDocument fresh;
    fresh.SetWidth(60);
    fresh.SetLineHeight(12);
    fresh.SetCharWidth(6);
    // The fresh document holds paragraphs 2 on, laid out whole; after the deletion the first
    // document must match it, tops moved up included.
    for (size_t p = 2; p < paragraphs.size(); ++p) fresh.AddParagraph(paragraphs[p]);
    fresh.SetWidth(61);
    fresh.SetWidth(60);
    EXPECT_EQ(shape(document_), shape(fresh));
    EXPECT_EQ(document_.HeightOfLines(2), 26);
    // After the deletion the tops are 0 (two "中" lines), 26 (the 1-px empty line) and 27, so y 30
    // falls in the first line of the last paragraph, whose first run carries the anchor.
    const VSection* anchor = document_.SectionAt(0, 30, 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Attribute.Anchor(), "a;b");
    // Deleting more paragraphs than there are empties the document.
    document_.DeleteFirstParagraphs(9);
    EXPECT_EQ(document_.GetParagraphCount(), 0);
    EXPECT_EQ(document_.GetLineCount(), 0);
}

TEST_F(MemoLayout, SectionAtFindsTheRunUnderThePointBelowTopLine) {
    document_.AddParagraph("ab{\\\\anchor=x}cd{//}");
    document_.AddParagraph("ef");
    struct Case {
        int32_t x, y, topLine;
        const char* text;  // nullptr: no section
    };
    const Case cases[] = {
        {0, 0, 0, "ab"},     {11, 12, 0, "ab"},   {12, 0, 0, "cd"},    {23, 0, 0, "cd"},    {24, 0, 0, nullptr},
        {0, 13, 0, "ef"},    {0, 0, 1, "ef"},     {0, 25, 0, "ef"},    {0, 26, 0, nullptr}, {0, 13, 1, nullptr},
        {-1, 0, 0, nullptr}, {60, 0, 0, nullptr}, {0, -1, 0, nullptr}, {0, 0, -3, "ab"},
    };
    for (const Case& c : cases) {
        const VSection* section = document_.SectionAt(c.x, c.y, c.topLine);
        if (c.text == nullptr) {
            EXPECT_EQ(section, nullptr) << c.x << "," << c.y << " top " << c.topLine;
        } else {
            ASSERT_NE(section, nullptr) << c.x << "," << c.y << " top " << c.topLine;
            EXPECT_EQ(section->Text, c.text) << c.x << "," << c.y << " top " << c.topLine;
        }
    }
}

}  // namespace
}  // namespace morvek
