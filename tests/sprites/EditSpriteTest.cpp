#include "sprites/EditSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/q_Impl.h"
#include "tests/sprites/MemoTestSupport.h"

namespace morvek {
namespace {

using platform::FakeClock;
using platform::kShiftBitCtrl;
using platform::kShiftBitShift;
using platform::ManualMultimediaTimer;
using platform::MessageLoop;
using platform::NullWindow;

// Logs the edit's drawing: "text@x,y colour", "fill l,t,r,b colour", "line x,y-x,y".
class EditCanvas final : public VQCanvas {
public:
    using VQCanvas::VQCanvas;
    void TextOutClipped(int32_t x, int32_t y, const TRect&, const std::string& text, TARGBColor32 color) override {
        Log.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y) + " " + test::LoggingCanvas::Hex(color));
    }
    void FillRect(const TRect& r, TARGBColor32 color, bool blend) override {
        Log.push_back("fill " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
                      "," + std::to_string(r.Bottom) + " " + test::LoggingCanvas::Hex(color));
        VQCanvas::FillRect(r, color, blend);
    }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TARGBColor32) override {
        Log.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
                      std::to_string(y2));
    }
    std::vector<std::string> Log;
};

class EditSurface final : public VQSurface {
public:
    EditSurface() { Pixels->SetSize(200, 100); }
    AbstractCanvas& GetCanvas() override { return canvas_; }
    EditCanvas canvas_{*this};
};

// Cells of 6 x 12 ("中" is 12 wide): a 64-pixel edit shows 10 bytes.
class EditFixture : public ::testing::Test {
protected:
    EditFixture() {
        edit.SetPosition(10, 20);
        edit.SetWidth(64);
        edit.SetHeight(20);
        edit.ClipboardWindow = &window;
        Draw();
    }

    void Type(const std::string& bytes) {
        for (char c : bytes) {
            char key = c;
            edit.KeyPress(key);
        }
    }
    void Key(uint16_t key, TShiftState shift = {}) { edit.KeyDown(key, shift); }
    std::vector<std::string>& Draw() {
        surface.canvas_.Log.clear();
        edit.Draw(surface);
        return surface.canvas_.Log;
    }
    int32_t Count() { return edit.GetHistory().GetCount(); }

    test::MemoGlyphs glyphs;
    FakeClock clock;
    MessageLoop loop{clock};
    NullWindow window{loop};
    EditSurface surface;
    VEditSprite edit;
};

TEST_F(EditFixture, TypingUndoAndRedoStepThroughTheText) {
    Type("ab");
    Key('Z', {ssCtrl});
    EXPECT_EQ(edit.Text, "a");
    Key('Y', {ssCtrl});
    EXPECT_EQ(edit.Text, "ab");
    EXPECT_FALSE(edit.GetHistory().CanRedo());
    EXPECT_EQ(Count(), 2);  // the newest state Undo kept is gone again

    // Every press changes the text, in both directions (Ctrl+Shift+Z redoes too).
    Key('Z', {ssCtrl});
    Key('Z', {ssCtrl});
    EXPECT_EQ(edit.Text, "");
    Key('Z', {ssCtrl, ssShift});
    EXPECT_EQ(edit.Text, "a");
    Key('Z', {ssCtrl});
    EXPECT_EQ(edit.Text, "");
    Key('Y', {ssCtrl});
    Key('Y', {ssCtrl});
    EXPECT_EQ(edit.Text, "ab");
    EXPECT_EQ(edit.SelStart, 2);
    Key('Y', {ssCtrl});
    EXPECT_EQ(edit.Text, "ab");
}

TEST_F(EditFixture, HistoryKeepsTheNewestSixtySnapshots) {
    Type(std::string(61, 'x'));
    auto& history = static_cast<TUndoRedo&>(edit.GetHistory());
    EXPECT_EQ(history.GetCount(), 60);
    EXPECT_EQ(history.GetCursor(), 60);
    EXPECT_EQ(static_cast<TEditSpriteStateData&>(*history.Item(0)).Text, "x");  // "" was the oldest
    Key('Z', {ssCtrl});
    EXPECT_EQ(history.GetCursor(), 58);  // the newest pushed (the oldest dropped) and stepped over
    EXPECT_EQ(edit.Text, std::string(60, 'x'));
}

TEST_F(EditFixture, MaxLengthNeverSplitsACharacter) {
    Type(std::string(500, 'a'));
    EXPECT_EQ(edit.Text.size(), 499u);

    edit.SetText(std::string(498, 'a'));
    edit.History->Clear();
    const int32_t before = Count();
    Type("\xB0\xA1");  // refused whole: the trail goes with its lead
    EXPECT_EQ(edit.Text.size(), 498u);
    EXPECT_EQ(Count(), before);  // a character that does not go in leaves no snapshot
    Key(VK_BACK);
    Type("\xB0\xA1");
    EXPECT_EQ(edit.Text, std::string(497, 'a') + "\xB0\xA1");

    edit.MaxLength = 0;
    EXPECT_EQ(edit.EffectiveMaxLength(), 499);
    edit.MaxLength = 1000;
    EXPECT_EQ(edit.EffectiveMaxLength(), 499);
    edit.MaxLength = 4;
    edit.SetText("abc\xB0\xA1");  // cut before the character that does not fit
    EXPECT_EQ(edit.Text, "abc");
}

TEST_F(EditFixture, PasteIsCutToTheRoomAndTakesLineBreaksApart) {
    struct Case {
        int32_t Length;
        const char* Clip;  // UTF-8, as other programs leave it
        std::string Inserted;
    };
    const Case cases[] = {
        {495, "abcdef", "abcd"},
        {496, "ab\xE4\xB8\xAD", "ab"},  // "中" needs two bytes, one is left
        {0, "a\nb\rc", "ab c"},
        {0,
         "\xE4\xB8\xAD\xE6\x96\x87"
         "abc",
         "\xD6\xD0\xCE\xC4"
         "abc"},
        {0,
         "\xFF"
         "a",
         "?a"},  // invalid UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Clip);
        edit.History->Clear();
        edit.SetText(std::string(size_t(c.Length), 'x'));
        if (c.Length == 0) edit.SetText("");
        Key(VK_END);
        window.SetSystemClipboard(c.Clip);
        Key('V', {ssCtrl});
        EXPECT_EQ(edit.Text, std::string(size_t(c.Length), 'x') + c.Inserted);
    }

    // Nothing to insert leaves the history as it was.
    for (const char* clip : {"", "\n"}) {
        window.SetSystemClipboard(clip);
        const int32_t before = Count();
        const std::string text = edit.Text;
        Key('V', {ssCtrl});
        EXPECT_EQ(Count(), before);
        EXPECT_EQ(edit.Text, text);
    }
}

TEST_F(EditFixture, DoubleByteCharacterIsOneWideCharacter) {
    Type("\xB0\xA1");
    EXPECT_EQ(edit.Text, "\xB0\xA1");
    EXPECT_EQ(edit.WideLength, 1);
    EXPECT_EQ(edit.WideCaret, 1);
    EXPECT_EQ(edit.SelStart, 2);
    EXPECT_EQ(Count(), 1);  // no snapshot between lead and trail
    Type("a");
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(edit.SelStart, 0);
    Key(VK_DELETE);
    EXPECT_EQ(edit.Text, "a");
    Key(VK_END);
    Key(VK_DELETE);  // nothing after the caret
    EXPECT_EQ(edit.Text, "a");
    Type("\xB0\xA1");
    Key(VK_BACK);
    EXPECT_EQ(edit.Text, "a");
}

// Typed GBK: snapshots fall on character boundaries only, a refused key leaves none, and a
// double-byte character fits into exactly two bytes of room.
TEST(EditTypingTest, SnapshotsAndRoomFollowWholeCharacters) {
    struct NoX {
        bool Filter(char& key) { return key != 'x'; }
    } noX;
    struct Case {
        const char* Name;
        int32_t MaxLength;
        std::string Start;
        int32_t Caret;
        std::string Typed;
        int32_t Undos;
        std::string Text;
        int32_t SelStart;
    };
    const Case cases[] = {
        // "\x81\x40" has a trail below 0x80: undo must not stop between the two bytes of the next.
        {"undo after a low trail", 0, "", 0, "\x81\x40\xB0\xA1", 1, "\x81\x40", 2},
        {"letters after a low trail", 0, "", 0,
         "\x81\x40"
         "ab",
         1,
         "\x81\x40"
         "a",
         3},
        {"keys refused at the limit", 3, "", 0, "abcde", 1, "ab", 2},
        {"keys refused by the filter", 0, "", 0, "abxx", 1, "a", 1},
        // The lead must not pair with the "b" after the caret.
        {"two bytes of room before a letter", 4, "ab", 1, "\xD6\xD0", 0,
         "a\xD6\xD0"
         "b",
         3},
        {"two bytes of room, then undo", 4, "ab", 1, "\xD6\xD0", 1, "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        VEditSprite edit;
        edit.MaxLength = c.MaxLength;
        edit.OnKeyFilter = TEditKeyFilterEvent::Of<&NoX::Filter>(&noX);
        edit.SetText(c.Start);
        edit.MoveTo(c.Caret, 0, false);
        edit.History->Clear();
        for (char typed : c.Typed) edit.KeyPress(typed);
        for (int32_t i = 0; i < c.Undos; ++i) {
            uint16_t key = 'Z';
            edit.KeyDown(key, {ssCtrl});
        }
        EXPECT_EQ(edit.Text, c.Text);
        EXPECT_EQ(edit.SelStart, c.SelStart);
    }
}

TEST_F(EditFixture, RefusedLeadByteTakesItsTrailWithIt) {
    struct AsciiOnly {
        bool Filter(char& key) { return static_cast<unsigned char>(key) < 0x80; }
    } filter;
    edit.OnKeyFilter = TEditKeyFilterEvent::Of<&AsciiOnly::Filter>(&filter);
    Type(
        "\xB0\x41"
        "b");  // the trail 0x41 would be an "A" on its own
    EXPECT_EQ(edit.Text, "b");
}

TEST_F(EditFixture, SingleLineScrollKeepsTheCaretInView) {
    EXPECT_EQ(edit.VisibleChars, 10);
    Type("abc");
    EXPECT_EQ(edit.ScrollPos, 0);
    Type("defghijklmno");  // 15 bytes
    EXPECT_EQ(edit.ScrollPos, 5);
    EXPECT_EQ(edit.SelStart - edit.ScrollPos, 10);
    Key(VK_HOME);
    EXPECT_EQ(edit.ScrollPos, 0);
    Key(VK_END);
    EXPECT_EQ(edit.ScrollPos, 5);
    edit.SetText("short");
    Key(VK_END);
    EXPECT_EQ(edit.ScrollPos, 0);
}

TEST_F(EditFixture, EnterFiresTheEnterEventAndInsertsNothing) {
    int entered = 0;
    struct Counter {
        int* count;
        void Hit(AbstractSprite*) { ++*count; }
    } counter{&entered};
    edit.SetOnEnter(TEditNotifyEvent::Of<&Counter::Hit>(&counter));
    Type("ab");
    Key(VK_RETURN);
    char cr = '\r';
    edit.KeyPress(cr);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(edit.Text, "ab");
}

TEST_F(EditFixture, DrawsCellsSelectionAndCaret) {
    edit.SetText("abcdef");
    edit.SetFocus();
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_RIGHT, {ssShift});
    Key(VK_RIGHT, {ssShift});
    const auto& log = Draw();
    EXPECT_EQ(edit.CellWidth, 6);  // width("中") div 2
    EXPECT_EQ(edit.MarginY, 4);    // (20 - 12) div 2
    // Left 10 + MarginX 2 = 12; the font colour $00A5B0 as ARGB is FFB0A500.
    EXPECT_EQ(log, (std::vector<std::string>{"fill 18,24,30,36 FF008080", "a@12,24 FFB0A500", "bc@18,24 FF4F5AFF",
                                             "def@30,24 FFB0A500", "line 30,24-30,36"}));

    // The selection and the caret follow the real bytes behind the password character.
    edit.PasswordChar = '*';
    edit.SetText("ab\xD6\xD0");
    Key(VK_END);
    Key(VK_LEFT, {ssShift});
    EXPECT_EQ(Draw(), (std::vector<std::string>{"fill 24,24,36,36 FF008080", "**@12,24 FFB0A500", "**@24,24 FF4F5AFF",
                                                "line 24,24-24,36"}));
    window.SetSystemClipboard("kept");
    Key('C', {ssCtrl});
    Key('X', {ssCtrl});
    EXPECT_EQ(window.SystemClipboard(), "kept");
    EXPECT_EQ(edit.Text, "ab\xD6\xD0");
}

TEST_F(EditFixture, CopyPutsTheSelectionOnTheClipboard) {
    edit.SetText("x\xD6\xD0\xCE\xC4");
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_END, {ssShift});
    Key('C', {ssCtrl});
    EXPECT_EQ(window.SystemClipboard(), "\xE4\xB8\xAD\xE6\x96\x87");
    Key('X', {ssCtrl});
    EXPECT_EQ(edit.Text, "x");
    Key('Z', {ssCtrl});
    EXPECT_EQ(edit.Text, "x\xD6\xD0\xCE\xC4");
}

TEST_F(EditFixture, MousePlacesTheCaretAndDragSelects) {
    Type("abcdefgh");
    edit.MouseDown(mbLeft, {}, 2 + 2 * 6 + 2, 5);  // nearer column 2 than 3
    EXPECT_EQ(edit.SelStart, 2);
    EXPECT_EQ(edit.SelAnchor, 2);
    edit.MouseMove({}, 2 + 5 * 6, 5);
    EXPECT_EQ(edit.SelStart, 5);
    EXPECT_EQ(edit.SelAnchor, 2);
    edit.MouseDown(mbLeft, {}, 2 + 3, 5);  // half a cell: to the even neighbour, 0
    EXPECT_EQ(edit.SelStart, 0);
}

TEST_F(EditFixture, SetTextPlacesTheCaretByFocus) {
    edit.SetText("abcdef");
    edit.SelStart = edit.SelAnchor = 6;
    edit.SetText("x\xD6\xD0");  // unfocused: lowered to the text, on a character start
    EXPECT_EQ(edit.SelStart, 3);
    edit.SelStart = edit.SelAnchor = 2;
    edit.SetText(
        "\xD6\xD0\xCE\xC4"
        "ab");
    EXPECT_EQ(edit.SelStart, 2);
    edit.SetFocus();
    edit.SetText("\xD6\xD0\xCE\xC4");
    EXPECT_EQ(edit.SelStart, 4);  // focused: the end
    EXPECT_EQ(edit.WideCaret, 2);
}

// A text given while the box cannot show it yet (never drawn, or scrolled far along) is in view
// at the next drawing: the login dialog's saved user name.
TEST_F(EditFixture, ATextSetIsDrawnAtOnce) {
    VEditSprite fresh;
    fresh.SetPosition(10, 20);
    fresh.SetWidth(64);
    fresh.SetHeight(20);
    fresh.SetFocus();
    fresh.SetText("demo");  // before its first drawing, focused
    surface.canvas_.Log.clear();
    fresh.Draw(surface);
    EXPECT_EQ(fresh.ScrollPos, 0);
    EXPECT_NE(std::find_if(surface.canvas_.Log.begin(), surface.canvas_.Log.end(),
                           [](const std::string& line) { return line.rfind("demo@", 0) == 0; }),
              surface.canvas_.Log.end())
        << testing::PrintToString(surface.canvas_.Log);

    edit.SetFocus();
    Type("abcdefghijklmnopqrst");  // scrolled: the caret at the right edge
    EXPECT_EQ(edit.ScrollPos, 10);
    edit.KillFocus();
    edit.SetText("demo");  // unfocused
    EXPECT_EQ(edit.ScrollPos, 0);
    const std::vector<std::string>& drawn = Draw();
    EXPECT_NE(
        std::find_if(drawn.begin(), drawn.end(), [](const std::string& line) { return line.rfind("demo@", 0) == 0; }),
        drawn.end())
        << testing::PrintToString(drawn);
}

TEST(EditLayoutTest, SplitLinesWrapsWithoutSplittingCharacters) {
    struct Case {
        std::string Text;
        std::vector<std::string> Lines;  // "start:hard:text"
    };
    const Case cases[] = {
        {"abcdef", {"0:0:abcd", "4:0:ef"}},           {"abcd", {"0:0:abcd"}},
        {"abc\xD6\xD0", {"0:0:abc", "3:0:\xD6\xD0"}}, {"ab\rcd", {"0:0:ab", "3:1:cd"}},
        {"abcd\ref", {"0:0:abcd", "5:1:ef"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const TLineText& line : SplitLines(c.Text, 4))
            lines.push_back(std::to_string(line.Start) + ":" + std::to_string(line.HardBreak) + ":" + line.Text);
        EXPECT_EQ(lines, c.Lines) << c.Text;
    }
}

TEST_F(EditFixture, MultiLineMovesBetweenLines) {
    edit.MultiLine = 1;
    edit.VisibleLines = 2;
    edit.SetHeight(40);
    Draw();
    EXPECT_EQ(edit.VisibleChars, 20);
    Type("abcdefghijklmn");  // lines of 10
    Key(VK_RETURN);
    Type("x");
    EXPECT_EQ(edit.Text, "abcdefghijklmn\rx");
    EXPECT_EQ(edit.LineOf(edit.SelStart), 2);
    EXPECT_EQ(edit.ScrollPos, 1);
    Key(VK_UP);
    EXPECT_EQ(edit.SelStart, 11);
    Key(VK_PRIOR);
    EXPECT_EQ(edit.SelStart, 1);
    EXPECT_EQ(edit.ScrollPos, 0);
    Key(VK_END);
    EXPECT_EQ(edit.SelStart, 10);
}

// The edit on a screen over the null window: Tab, text and keys arrive as the window system sends them.
TEST(EditOnScreenTest, TabTextAndClipboardThroughTheWindow) {
    test::MemoGlyphs glyphs;
    FakeClock clock;
    ManualMultimediaTimer timer;
    MessageLoop loop{clock};
    NullWindow window{loop, 200, 100};
    VQScreen screen{window, clock, timer};
    VSpriteEngine engine;
    screen.SetSpriteEngine(&engine);
    auto* edit = engine.AddSprite(std::make_unique<VEditSprite>());
    edit->SetWidth(100);
    edit->SetHeight(20);
    edit->ClipboardWindow = &window;
    engine.TabFocusEngine().AddSprite(edit, 0);

    window.Input().KeyDown(VK_TAB, 0);
    loop.ProcessMessages();
    EXPECT_TRUE(edit->GetFocused());
    window.Input().Text("\xE5\x95\x8A", 0);  // "啊"
    loop.ProcessMessages();
    EXPECT_EQ(edit->Text, "\xB0\xA1");
    EXPECT_EQ(edit->WideLength, 1);
    window.SetSystemClipboard(
        "\xE4\xB8\xAD\xE6\x96\x87"
        "abc");  // "中文abc"
    window.Input().KeyDown('V', kShiftBitCtrl);
    window.Input().KeyDown(VK_HOME, kShiftBitShift);
    window.Input().KeyDown('C', kShiftBitCtrl);
    loop.ProcessMessages();
    EXPECT_EQ(edit->Text,
              "\xB0\xA1\xD6\xD0\xCE\xC4"
              "abc");
    EXPECT_EQ(window.SystemClipboard(),
              "\xE5\x95\x8A\xE4\xB8\xAD\xE6\x96\x87"
              "abc");
    screen.SetSpriteEngine(nullptr);
}

}  // namespace
}  // namespace morvek
