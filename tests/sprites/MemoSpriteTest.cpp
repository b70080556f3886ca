/*
 * Checks the memo sprite: which calls take a new stamp, how measuring lays text into the 6 x 12
 * cells that MemoGlyphs gives, how Draw places whole lines from the top line, and how clicks and
 * pointer moves over anchor and player-name markup reach handlers and set the cursor. The
 * MemoClicks fixture measures its two lines once in its constructor, so the events it sends
 * through the engine hit-test a fixed layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MemoTestSupport.h"
#include "sprites/MemoSprite.h"
#include "sprites/Sprites.h"

namespace morvek {
namespace {

using Lines = std::vector<std::string>;

// Given to the constructor; the memo shows it wherever the pointer is off an anchor or a name.
constexpr int32_t kNormalCursor = 7;

TEST(MemoSprite, LinesAndScrollingTakeNewStampsOnlyWhenSomethingChanged) {
    test::MemoGlyphs glyphs;
    VMemoSprite memo(kNormalCursor);
    EXPECT_FALSE(memo.UseDefaultCursor);
    EXPECT_EQ(memo.Cursor, kNormalCursor);
    struct Case {
        const char* step;
        std::function<void()> run;
        bool touched;
    };
    const Case cases[] = {
        {"AddLine", [&] { memo.AddLine("a\r\nb\rc\n"); }, true},
        {"SetTopLine 1", [&] { memo.SetTopLine(1); }, true},
        {"SetTopLine 1 again", [&] { memo.SetTopLine(1); }, false},
        {"SetWordWrap false", [&] { memo.SetWordWrap(false); }, true},
        {"SetWordWrap false again", [&] { memo.SetWordWrap(false); }, false},
        {"Clear", [&] { memo.Clear(); }, true},
    };
    // The stamp is read around each step, so a call that changes nothing, like a second
    // SetTopLine(1), must leave it as it was.
    for (const Case& c : cases) {
        const int64_t before = memo.GetStamp();
        c.run();
        EXPECT_EQ(memo.GetStamp() != before, c.touched) << c.step;
        // The CR, LF and CRLF breaks do not split the added text: it becomes the single paragraph
        // "abc".
        if (std::string(c.step) == "AddLine") {
            EXPECT_EQ(memo.Document.GetParagraph(0)->Text, "abc");
        }
    }
    // Clear empties the paragraphs but keeps the top line and the word-wrap setting the earlier
    // steps set.
    EXPECT_EQ(memo.GetTopLine(), 1);
    EXPECT_FALSE(memo.Document.WordWrap);
    EXPECT_EQ(memo.Document.GetParagraphCount(), 0);
}

TEST(MemoSprite, MeasureLinesTakesTheCellsAndPutsTheCanvasFontBack) {
    test::MemoGlyphs glyphs;
    VMemoSprite memo;
    memo.SetWidth(60);
    memo.SetHeight(40);
    EXPECT_EQ(memo.Document.Width, 60);
    EXPECT_EQ(memo.Document.Height, 40);
    memo.AddLine("abcdefghijklmno");
    EXPECT_EQ(memo.GetLineCount(), 0);  // the cells are not known yet
    VQSurface surface;
    surface.Pixels->SetSize(8, 8);
    // The canvas font is set away from the memo's own to show that MeasureLines measures with the
    // glyph cells and puts name, size and style back.
    TQFont& font = surface.GetCanvas().GetFont();
    font.SetName("Arial");
    font.SetSize(20);
    font.SetStyle(platform::kGlyphBold);
    // 60 pixels hold 10 cells of 6, so the 15 letters make 2 lines.
    EXPECT_EQ(memo.MeasureLines(surface), 2);
    EXPECT_EQ(memo.Document.CharWidth, 6);
    EXPECT_EQ(memo.Document.LineHeight, 12);
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(font.Size(), 20);
    EXPECT_EQ(font.Style(), platform::kGlyphBold);
    // With the cells known, a new width lays out at once: 30 pixels hold 5 cells, so the 15
    // letters make 3 lines.
    memo.SetWidth(30);
    EXPECT_EQ(memo.GetLineCount(), 3);
}

TEST(MemoSprite, DrawsWholeLinesFromTopLineAtItsPlace) {
    test::MemoGlyphs glyphs;
    VMemoSprite memo;
    memo.SetPosition(10, 20);
    memo.SetWidth(60);
    memo.SetHeight(32);  // two and a half lines
    // "中" is 12 wide against 6 for the others, so "b" lands at 10 + 6 + 12 = 28.
    for (const char* line : {"a中b", "c", "d"}) memo.AddLine(line);
    test::LoggingSurface surface;
    TQFont& font = surface.GetCanvas().GetFont();
    font.SetStyle(platform::kGlyphItalic);
    memo.Draw(surface);
    // Rows are 13 pixels apart here; a third row from 26 to 38 would overrun the height of 32, so
    // "d" is not drawn.
    EXPECT_EQ(surface.Logger().Log, (Lines{"a@10,20", "中@16,20", "b@28,20", "c@10,33"}));
    EXPECT_EQ(memo.GetLineCount(), 3);
    EXPECT_EQ(font.Style(), platform::kGlyphItalic);  // the canvas font is put back
    EXPECT_EQ(font.Size(), 11);

    // Neither drawing again nor scrolling lays anything out: a mark in a laid-out section stays.
    VSection& marked = *memo.Document.GetParagraph(0)->Lines.at(0)->Sections.at(0);
    // A new layout would replace this width, so the check after scrolling and drawing shows that
    // none ran.
    marked.Width = 777;
    surface.Logger().Log.clear();
    memo.SetTopLine(1);
    memo.Draw(surface);
    EXPECT_EQ(surface.Logger().Log, (Lines{"c@10,20", "d@10,33"}));
    EXPECT_EQ(memo.Document.GetParagraph(0)->Lines.at(0)->Sections.at(0)->Width, 777);
}

// A memo at (10, 20), 120 x 40, on an engine, laid out in cells of 6 x 12.
class MemoClicks : public ::testing::Test {
protected:
    MemoClicks() {
        auto sprite = std::make_unique<VMemoSprite>(kNormalCursor);
        memo_ = sprite.get();
        engine_.AddSprite(std::move(sprite));
        memo_->SetPosition(10, 20);
        memo_->SetWidth(120);
        memo_->SetHeight(40);
        memo_->OnAnchorClick = VMemoSprite::TAnchorClickEvent::Of<&MemoClicks::Anchor>(this);
        memo_->SetOnPlayerNameClick(VMemoSprite::TPlayerNameClickEvent::Of<&MemoClicks::Name>(this));
        // Line 0: "ab" plain at x 0-11, an anchor at 12-23, a name at 24-35, both at 36-47.
        memo_->AddLine(
            "ab{\\\\anchor=x;y;z}cd{//}{\\\\playername=bob}ef{//}{\\\\playername=ann}{\\\\anchor=http://h}gh{//}{//}");
        memo_->AddLine("{\\\\anchor=solo}ij{//}{\\\\anchor=;second}kl");
        VQSurface surface;
        surface.Pixels->SetSize(8, 8);
        // Measuring here fixes the cells, so the tests hit-test a known layout without drawing
        // first.
        memo_->MeasureLines(surface);
    }

    void Anchor(VMemoSprite* sender, const std::string& first, const std::string& second) {
        EXPECT_EQ(sender, memo_);
        clicks_.push_back("anchor " + first + " " + second);
        if (clearInHandler_) memo_->Clear();
        if (addInHandler_) memo_->AddLine("{\\\\anchor=again}added{//}");
    }
    void Name(VMemoSprite* sender, const std::string& name) {
        EXPECT_EQ(sender, memo_);
        clicks_.push_back("name " + name);
        if (clearInHandler_) memo_->Clear();
    }
    void Click(int32_t x, int32_t y, TMouseButton button = mbLeft) {
        engine_.MouseDown(button, {}, x, y);
        engine_.MouseUp(button, {}, x, y);
    }

    test::MemoGlyphs glyphs_;
    VSpriteEngine engine_{0};
    VMemoSprite* memo_ = nullptr;
    Lines clicks_;
    bool clearInHandler_ = false;
    bool addInHandler_ = false;
};

TEST_F(MemoClicks, AnchorsWinOverNamesAndGiveTheirFirstTwoWords) {
    struct Case {
        int32_t x, y;
        TMouseButton button;
        Lines clicks;
    };
    // Points are absolute and the memo starts at (10, 20): (22, 25) is 12 in and 5 down, on "cd",
    // whose "x;y;z" gives the words "x" and "y"; an empty second word still leaves the joining
    // space.
    const Case cases[] = {
        {10, 20, mbLeft, {}},                      // plain text
        {22, 25, mbLeft, {"anchor x y"}},          // "x;y;z"
        {34, 25, mbRight, {"name bob"}},           // any button
        {46, 25, mbMiddle, {"anchor http://h "}},  // the anchor wins over the name around it
        {58, 25, mbLeft, {}},                      // past the sections
        {10, 33, mbLeft, {"anchor solo "}},
        {22, 33, mbLeft, {"anchor  second"}},
        {10, 46, mbLeft, {}},  // below the lines
    };
    for (const Case& c : cases) {
        clicks_.clear();
        Click(c.x, c.y, c.button);
        EXPECT_EQ(clicks_, c.clicks) << c.x << "," << c.y;
    }
    // Scrolling one line brings row 1 to y 20, so "kl" is hit there.
    memo_->SetTopLine(1);
    clicks_.clear();
    Click(22, 20);
    EXPECT_EQ(clicks_, (Lines{"anchor  second"}));
}

TEST_F(MemoClicks, AReleaseOffTheMemoClicksNothing) {
    memo_->AddLine("c");
    memo_->AddLine("{\\\\anchor=hidden}below the view");  // its line starts at 39 of 40
    engine_.MouseDown(mbLeft, {}, 10, 20);
    // The press is on plain text and the release at y 65 is past the memo's bottom at 20 + 40 =
    // 60, so no handler runs.
    engine_.MouseUp(mbLeft, {}, 10, 65);
    EXPECT_EQ(clicks_, Lines{});
    memo_->SetTopLine(1);  // now it shows
    // After the scroll the hidden line's row starts 26 down, at y 46, so (10, 50) is on it.
    Click(10, 50);
    EXPECT_EQ(clicks_, (Lines{"anchor hidden "}));
}

TEST_F(MemoClicks, TheHandOverAnchorsAndNamesTheNormalCursorElsewhere) {
    struct Case {
        int32_t x, y;
        int16_t cursor;
    };
    const Case cases[] = {
        {10, 20, kNormalCursor}, {22, 20, -21}, {34, 31, -21},           {46, 25, -21},
        {58, 25, kNormalCursor}, {10, 33, -21}, {10, 46, kNormalCursor},
    };
    for (const Case& c : cases) {
        // Each move sets both the engine's current cursor and the memo's Cursor; (34, 31) is 11
        // pixels down, still in row 0.
        engine_.MouseMove({}, c.x, c.y);
        EXPECT_EQ(engine_.GetCurrentCursor(), c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(memo_->Cursor, c.cursor) << c.x << "," << c.y;
    }
}

TEST_F(MemoClicks, HandlersMayClearOrAddLines) {
    clearInHandler_ = true;
    // The handler clears the memo during the click, so the second click at the same point finds no
    // line.
    Click(22, 25);
    Click(22, 25);  // nothing left to click
    EXPECT_EQ(clicks_, (Lines{"anchor x y"}));
    EXPECT_EQ(memo_->GetLineCount(), 0);

    clearInHandler_ = false;
    addInHandler_ = true;
    // After the clear this line is row 0; its handler adds the line that the next click hits in
    // row 1.
    memo_->AddLine("{\\\\anchor=first}a{//}");
    Click(10, 20);
    EXPECT_EQ(memo_->GetLineCount(), 2);
    Click(10, 33);
    EXPECT_EQ(clicks_, (Lines{"anchor x y", "anchor first ", "anchor again "}));
}

}  // namespace
}  // namespace morvek
