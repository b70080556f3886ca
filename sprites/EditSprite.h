#pragma once

// The text input of the sprite UI (the chat input, the message box's input prompt). Its text is
// kept twice: as GBK bytes (Text, SelStart and SelAnchor count bytes) and as wide characters
// (WideText, WideCaret and WideLength count characters); every operation keeps both in step. It
// draws in fixed-width cells (an ASCII byte one cell, a double-byte character two) and keeps a
// bounded history of snapshots for undo and redo.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "graphics/Q_DrawText.h"
#include "sprites/Sprites.h"
#include "sprites/UndoRedo.h"

namespace morvek {

namespace platform {
class Window;
}

class VEditSprite;

// The longest text, in bytes and in wide characters: the wide buffer holds 500 with its terminator.
constexpr int32_t kEditMaxChars = 499;
// The I-beam of the application's cursor table.
constexpr int16_t kCrIBeam = -4;

// One soft- or hard-wrapped line of the multi-line layout.
struct TLineText {
    int32_t Start = 0;      // byte offset of the line's first byte
    int32_t HardBreak = 0;  // 1 when the line follows a CR
    std::string Text;
};
using TLineTexts = std::vector<TLineText>;

// CR ends a line; a line is full at CharsPerLine bytes; a double-byte character never straddles two.
TLineTexts SplitLines(const std::string& Text, int32_t CharsPerLine);

// The bytes of the GBK character starting at Text[At] (2 for a lead byte with its trail, else 1).
int32_t GbkCharLength(const std::string& Text, int32_t At);

class TEditSpriteStateData final : public IStateData {
public:
    void Capture(AbstractSprite& Sprite) override;
    void Restore(AbstractSprite& Sprite) override;

    int32_t SelStart = 0;
    int32_t SelAnchor = 0;
    int32_t WideCaret = 0;
    std::string Text;
    std::u16string WideText;
    int32_t MarginX = 0;
    int32_t MarginY = 0;
    int32_t VisibleChars = 0;
    int32_t ScrollPos = 0;
    int32_t WideLength = 0;
    uint8_t MultiLine = 0;
    int32_t VisibleLines = 0;
};

using TEditNotifyEvent = Method<void(AbstractSprite* Sender)>;
using TEditKeyFilterEvent = Method<bool(char& Key)>;

class VEditSprite : public AbstractSprite {
public:
    VEditSprite();
    ~VEditSprite() override;

    void SetText(const std::string& S);
    const std::string& GetText() const { return Text; }
    void SetOnEnter(TEditNotifyEvent Handler) { OnEnterKey = Handler; }

    // The editing operations the keys use.
    void InsertChar(char Ch);
    void Backspace();
    void DeleteForward();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    void MoveLeft(bool Extend = false);
    void MoveRight(bool Extend = false);
    void Home(bool Extend = false);
    void End(bool Extend = false);
    void MoveLines(int32_t Delta, bool Extend = false);
    void PositionFromPoint(int32_t X, int32_t Y, bool Extend);
    void MoveTo(int32_t Column, int32_t Line, bool Extend);
    // The whole text selected, the caret at its end: what a dialog's edit shows as it takes the
    // focus, so that typing replaces the text.
    void SelectAll();

    // Wide characters in the first N bytes; bytes of the first N wide characters.
    int32_t WideCount(int32_t N) const;
    int32_t ByteLen(int32_t N) const;
    void SyncWide();
    void SyncText();
    void AfterCaretMove(bool Extend);
    // Brings the caret into the view without moving it (the scrolling part of AfterCaretMove).
    void FitScroll();
    // The layout's line holding the byte position.
    int32_t LineOf(int32_t Position) const;
    TLineTexts Lines() const;
    // MaxLength as it applies: 0 or beyond the wide buffer means the buffer's room (499).
    int32_t EffectiveMaxLength() const;

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void Update(int32_t ElapsedMs) override;
    // The caret turns when more than CaretBlinkMs have gathered.
    int32_t UpdateDueMs() const override {
        return CaretBlink ? std::max(CaretBlinkMs - BlinkElapsed + 1, 0) : kUpdateNeverDue;
    }
    void Draw(AbstractSurface& Surface) override;
    void Changed() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    IUndoRedo& GetHistory() { return *History; }
    TQFont& GetFont() { return Font; }

    uint8_t PasswordChar = 0;
    bool Bevel = false;
    // Set: the selection is drawn only while the edit has the focus (it is kept all the same), as
    // the desktop's own edit boxes do.
    bool HideSelection = false;
    // Enter in a single-line edit (the focus event of the same name stays AbstractSprite's).
    TEditNotifyEvent OnEnterKey;
    uint8_t MultiLine = 0;
    int32_t VisibleLines = 1;
    // A typed character goes in only when this answers true.
    TEditKeyFilterEvent OnKeyFilter;
    TEditNotifyEvent OnChange;
    std::shared_ptr<IUndoRedo> History;
    int32_t CaretBlinkMs = 500;
    int32_t BlinkElapsed = 0;
    int32_t SelStart = 0;
    int32_t SelAnchor = 0;
    int32_t WideCaret = 0;
    std::string Text;
    std::u16string WideText;  // at most BufferChars
    int32_t MarginX = 2;
    int32_t MarginY = 2;
    int32_t VisibleChars = 0;
    int32_t ScrollPos = 0;
    int32_t WideLength = 0;
    TARGBColor32 SelectionColor = 0xFF008080;
    TARGBColor32 CaretColor = 0xFF00FFFF;
    int32_t MaxLength = kEditMaxChars;
    // The wide buffer's room. Only a text editor outside the game screens (a developer form's
    // memo holding a whole message log) raises it.
    int32_t BufferChars = kEditMaxChars;
    bool CaretBlink = false;
    uint8_t CaretPhase = 1;
    int32_t CellWidth = 12;
    int32_t CellHeight = 12;
    TQFont Font;
    // Where Copy, Cut and Paste reach the clipboard (the box's or the main form's window); none:
    // they do nothing.
    platform::Window* ClipboardWindow = nullptr;

private:
    void Snapshot();
    bool DeleteSelection();
    // Inserts one byte at the caret when there is room; a lead byte needs room for its trail.
    bool InsertByte(char Ch);
    // The room the byte needs (two for a lead byte) is there once the selection is gone.
    bool Fits(char Ch) const;
    // The byte before the caret is a double-byte character's lead still waiting for its trail.
    bool TrailPending() const;
    bool ShowsState(const IStateData* State) const;
    void RemoveBytes(int32_t From, int32_t To);
    void DrawRun(AbstractCanvas& Canvas, const std::string& Shown, int32_t ShownStart, int32_t X0, int32_t Y,
                 const TRect& Clip);
    bool TryInsertChar(char Ch);

    // A lead byte that was refused takes its trail with it.
    bool SkipTrail = false;
    // The caret and the text right after a lead byte went in: its trail is what comes next.
    int32_t LeadCaret = -1;
    std::string LeadText;
};

}  // namespace morvek
