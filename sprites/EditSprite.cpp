/*
 * Implements the GBK text edit. Every change edits the byte Text first; SyncWide then rebuilds the
 * wide copy and WideCaret from it, and WideCount and ByteLen convert between byte offsets and
 * character counts. Edits end with AfterCaretMove, which scrolls the caret into view and collapses
 * the selection unless extending, then with Changed, which fires OnChange. Whole-state snapshots
 * go onto History before selection deletes, pastes, SetText and typed keys, and Undo and Redo
 * restore them. The multi-line layout is recomputed from Text by SplitLines each time it is
 * needed, and its width comes from VisibleChars, which only Draw sets.
 */
#include "sprites/EditSprite.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/Q_Types.h"
#include "foundation/stringUtil.h"
#include "platform/Input.h"
#include "platform/TextCase.h"
#include "platform/Window.h"
#include "sprites/Rounding.h"

namespace morvek {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// The GBK trail range is 0x40 to 0xFE without 0x7F; a lead followed by any other byte counts as a
// one-byte character.
bool IsTrailByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

int32_t Len(const std::string& s) { return int32_t(s.size()); }

}  // namespace

int32_t GbkCharLength(const std::string& Text, int32_t At) {
    // A position outside the text gives 0, so loops that step by the result must bound their index
    // first.
    if (At < 0 || At >= Len(Text)) return 0;
    if (platform::IsGbkLeadByte(static_cast<unsigned char>(Text[size_t(At)])) && At + 1 < Len(Text) &&
        IsTrailByte(Text[size_t(At) + 1]))
        return 2;
    return 1;
}

TLineTexts SplitLines(const std::string& Text, int32_t CharsPerLine) {
    // With fewer than 2, one double-byte character would already exceed a line; with 2 it fills
    // one exactly.
    CharsPerLine = std::max(CharsPerLine, 2);
    // Starts with one empty line at offset 0, so an empty text gives one line and lines.back()
    // always exists.
    TLineTexts lines(1);
    // Set right after a full line opened an empty one; a following CR or the end of the text then
    // reuses or drops that line.
    bool justFilled = false;
    for (int32_t i = 0; i < Len(Text);) {
        if (Text[size_t(i)] == kCR) {
            if (justFilled) {
                // The empty line the full one opened stands for the break.
                lines.back().Start = i + 1;
                lines.back().HardBreak = 1;
            } else {
                // The CR is stored in no line's Text; the new line starts at the byte after it.
                lines.push_back({i + 1, 1, ""});
            }
            justFilled = false;
            ++i;
            continue;
        }
        const int32_t length = GbkCharLength(Text, i);
        // Example with CharsPerLine 5: a line holding 4 bytes plus a double-byte character would
        // make 6, so the character starts the next line at its own offset i.
        if (length == 2 && Len(lines.back().Text) + 2 > CharsPerLine && !lines.back().Text.empty())
            lines.push_back({i, 0, ""});
        lines.back().Text.append(Text, size_t(i), size_t(length));
        i += length;
        justFilled = false;
        if (Len(lines.back().Text) >= CharsPerLine) {
            lines.push_back({i, 0, ""});
            justFilled = true;
        }
    }
    // A text ending right on a full line would otherwise report an empty line after it; the size
    // check keeps the first line.
    if (justFilled && lines.size() > 1) lines.pop_back();
    return lines;
}

// ---- snapshots ----

void TEditSpriteStateData::Capture(AbstractSprite& Sprite) {
    // The cast is unchecked: Sprite must be a VEditSprite. The view state (margins, scroll,
    // visible counts) is copied along with the text, so a restore also brings back the scroll.
    auto& edit = static_cast<VEditSprite&>(Sprite);
    SelStart = edit.SelStart;
    SelAnchor = edit.SelAnchor;
    WideCaret = edit.WideCaret;
    Text = edit.Text;
    WideText = edit.WideText;
    MarginX = edit.MarginX;
    MarginY = edit.MarginY;
    VisibleChars = edit.VisibleChars;
    ScrollPos = edit.ScrollPos;
    WideLength = edit.WideLength;
    MultiLine = edit.MultiLine;
    VisibleLines = edit.VisibleLines;
}

// Fields are written back directly, with no SyncWide or Changed; Undo and Redo call Changed after
// it.
void TEditSpriteStateData::Restore(AbstractSprite& Sprite) {
    auto& edit = static_cast<VEditSprite&>(Sprite);
    edit.SelStart = SelStart;
    edit.SelAnchor = SelAnchor;
    edit.WideCaret = WideCaret;
    edit.Text = Text;
    edit.WideText = WideText;
    edit.MarginX = MarginX;
    edit.MarginY = MarginY;
    edit.VisibleChars = VisibleChars;
    edit.ScrollPos = ScrollPos;
    edit.WideLength = WideLength;
    edit.MultiLine = MultiLine;
    edit.VisibleLines = VisibleLines;
}

// ---- the edit ----

VEditSprite::VEditSprite() : History(std::make_shared<TUndoRedo>(60)) {
    Font.SetSize(9);
    Font.SetColor(ColorToColor32(0x00A5B0));
    TabStop = true;
    Cursor = kCrIBeam;
    UseDefaultCursor = false;
}

VEditSprite::~VEditSprite() = default;

// Example with BufferChars 499: MaxLength 0 or 600 gives 499, MaxLength 20 gives 20. The result is
// compared with byte counts.
int32_t VEditSprite::EffectiveMaxLength() const {
    return MaxLength <= 0 || MaxLength > BufferChars ? BufferChars : MaxLength;
}

// Walks characters from byte 0, so it is linear in N. A position inside a double-byte character
// counts that character: N 1 on a leading two-byte character gives 1.
int32_t VEditSprite::WideCount(int32_t N) const {
    N = std::clamp(N, 0, Len(Text));
    int32_t count = 0;
    for (int32_t i = 0; i < N; i += GbkCharLength(Text, i)) ++count;
    return count;
}

// The inverse of WideCount. It clamps to WideLength, so it relies on SyncWide having run since
// Text last changed. Example: "a" then one double-byte character, N 2 gives 3.
int32_t VEditSprite::ByteLen(int32_t N) const {
    N = std::clamp(N, 0, WideLength);
    int32_t at = 0;
    for (int32_t i = 0; i < N && at < Len(Text); ++i) at += GbkCharLength(Text, at);
    return at;
}

void VEditSprite::SyncWide() {
    // Character by character, so that the wide buffer and the byte scan agree on every byte, a
    // stray one included (it becomes one replacement character).
    WideText.clear();
    // Stops at BufferChars characters, so bytes beyond that have no wide counterpart.
    for (int32_t i = 0; i < Len(Text) && int32_t(WideText.size()) < BufferChars;) {
        const int32_t length = GbkCharLength(Text, i);
        const std::u16string wide = AnsiToWide(std::string_view(Text).substr(size_t(i), size_t(length)));
        // Only the first UTF-16 unit of each converted character is kept, giving one wide unit per
        // GBK character so that indexes stay in step.
        WideText.push_back(wide.empty() ? u'\xFFFD' : wide[0]);
        i += length;
    }
    WideLength = int32_t(WideText.size());
    // A SelStart inside a double-byte character counts that character, so WideCaret lands after
    // it.
    WideCaret = WideCount(SelStart);
}

void VEditSprite::SyncText() {
    // The bytes already are the wide buffer's text: only the caret is carried over.
    SelStart = ByteLen(WideCaret);
}

// Records the current state before a change so that Undo can come back to it.
void VEditSprite::Snapshot() {
    auto state = std::make_shared<TEditSpriteStateData>();
    state->Capture(*this);
    History->Push(std::move(state));
}

bool VEditSprite::TrailPending() const {
    // A lead typed in front of a byte that could be its trail (an ASCII letter from 0x40 on)
    // pairs with that byte in the text: the state it left tells that the trail is still to come.
    if (SelStart == LeadCaret && Text == LeadText) return true;
    // Otherwise the character ending at the caret must start one byte back, be a lead byte and
    // stand alone, meaning no trail has followed it yet.
    if (SelStart <= 0 || SelStart > Len(Text)) return false;
    // ByteLen of one less than the character count finds where the last character before the caret
    // starts.
    const int32_t start = ByteLen(WideCount(SelStart) - 1);
    return start == SelStart - 1 && platform::IsGbkLeadByte(static_cast<unsigned char>(Text[size_t(start)])) &&
           GbkCharLength(Text, start) == 1;
}

bool VEditSprite::DeleteSelection() {
    // Snapshots only when there is something to delete. The result lets Backspace and
    // DeleteForward choose between removing the selection and removing one character.
    if (SelStart == SelAnchor) return false;
    Snapshot();
    // Clamped to the text, so an out-of-range selection cannot erase past the end.
    const int32_t from = std::clamp(std::min(SelStart, SelAnchor), 0, Len(Text));
    const int32_t to = std::clamp(std::max(SelStart, SelAnchor), 0, Len(Text));
    Text.erase(size_t(from), size_t(to - from));
    SelStart = from;
    SelAnchor = from;
    SyncWide();
    return true;
}

bool VEditSprite::Fits(char Ch) const {
    const int32_t selected = std::abs(SelStart - SelAnchor);
    // The selected bytes count as room because the key replaces them. Example: MaxLength 10, text
    // 10 bytes, 3 selected gives room 3.
    const int32_t room = EffectiveMaxLength() - Len(Text) + selected;
    // A byte in the lead range needs 2 only when no lead is pending; with one pending it is the
    // trail that completes that character.
    const bool lead = platform::IsGbkLeadByte(static_cast<unsigned char>(Ch)) && !TrailPending();
    return room >= (lead ? 2 : 1);
}

bool VEditSprite::InsertByte(char Ch) {
    // Unlike Fits, this excludes the selection, since TryInsertChar has already deleted it.
    const int32_t room = EffectiveMaxLength() - Len(Text);
    const bool lead = platform::IsGbkLeadByte(static_cast<unsigned char>(Ch)) && !TrailPending();
    if (room < (lead ? 2 : 1)) return false;
    SelStart = std::clamp(SelStart, 0, Len(Text));
    Text.insert(size_t(SelStart), 1, Ch);
    ++SelStart;
    SyncWide();
    // A lead records the exact state it left, and any other byte clears it, so the pairing holds
    // only for the byte typed next.
    if (lead) {
        LeadCaret = SelStart;
        LeadText = Text;
    } else {
        LeadCaret = -1;
        LeadText.clear();
    }
    return true;
}

bool VEditSprite::TryInsertChar(char Ch) {
    // The selection is removed before InsertByte checks the room, so a replaced selection frees
    // its bytes.
    DeleteSelection();
    if (!InsertByte(Ch)) return false;
    AfterCaretMove(false);
    Changed();
    return true;
}

void VEditSprite::InsertChar(char Ch) { TryInsertChar(Ch); }

void VEditSprite::RemoveBytes(int32_t From, int32_t To) {
    // Callers pass character boundaries from ByteLen, so a double-byte character goes whole. No
    // snapshot is taken here.
    Text.erase(size_t(From), size_t(To - From));
    SelStart = From;
    SyncWide();
}

void VEditSprite::Backspace() {
    if (!DeleteSelection()) {
        if (WideCaret > 0 && WideCaret <= WideLength) {
            // Removes the character before the caret: with WideCaret 2, the bytes from ByteLen(1)
            // to ByteLen(2), which is one or two bytes.
            RemoveBytes(ByteLen(WideCaret - 1), ByteLen(WideCaret));
        }
    }
    AfterCaretMove(false);
    Changed();
}

void VEditSprite::DeleteForward() {
    if (!DeleteSelection()) {
        // Only a character that is there: the caret at the end has nothing after it.
        if (WideCaret < WideLength) RemoveBytes(ByteLen(WideCaret), ByteLen(WideCaret + 1));
    }
    AfterCaretMove(false);
    Changed();
}

void VEditSprite::Copy() {
    // A password never leaves the box.
    if (PasswordChar != 0 || ClipboardWindow == nullptr || SelStart == SelAnchor) return;
    const int32_t from = std::clamp(std::min(SelStart, SelAnchor), 0, Len(Text));
    const int32_t to = std::clamp(std::max(SelStart, SelAnchor), 0, Len(Text));
    // The clipboard gets the selection's raw GBK bytes.
    ClipboardWindow->SetClipboardText(std::string_view(Text).substr(size_t(from), size_t(to - from)));
}

void VEditSprite::Cut() {
    if (PasswordChar != 0) return;
    Copy();
    // Without a clipboard Copy did nothing, so the selection is kept rather than lost.
    if (ClipboardWindow == nullptr) return;
    if (DeleteSelection()) {
        AfterCaretMove(false);
        Changed();
    }
}

void VEditSprite::Paste() {
    if (ClipboardWindow == nullptr) return;
    const std::string clip = ClipboardWindow->ClipboardText();
    if (clip.empty()) return;
    // The snapshot comes before the scan and is popped again below when nothing goes in.
    Snapshot();
    // The characters that fit, gathered first and put in at once: a long paste into a memo would
    // otherwise rebuild the wide text once per character.
    int32_t room = EffectiveMaxLength() - Len(Text);
    std::string piece;
    for (int32_t i = 0; i < Len(clip) && room > 0;) {
        const int32_t length = GbkCharLength(clip, i);
        const char c = clip[size_t(i)];
        // Each LF is dropped, so a CR LF pair becomes one CR.
        if (c == kLF) {
            ++i;
            continue;
        }
        // A character that does not fit whole ends the paste: never half of one.
        if (length > room) break;
        if (c == kCR) {
            // A single-line edit turns each CR into a space.
            piece.push_back(MultiLine ? kCR : ' ');
        } else if (length == 1 && platform::IsGbkLeadByte(static_cast<unsigned char>(c))) {
            // Half a character goes in only with room left for the trail typed after it.
            if (room < 2) break;
            piece.push_back(c);
        } else {
            piece.append(clip, size_t(i), size_t(length));
        }
        room -= length;
        i += length;
    }
    const bool inserted = !piece.empty();
    if (inserted) {
        DeleteSelection();
        SelStart = std::clamp(SelStart, 0, Len(Text));
        Text.insert(size_t(SelStart), piece);
        SelStart += Len(piece);
        SyncWide();
        AfterCaretMove(false);
    }
    if (!inserted) {
        // Nothing fitted: the snapshot taken above is removed so that Undo gets no step that
        // changes nothing.
        TStateDataPtr dropped;
        History->PopLast(dropped);
    }
    Changed();
}

bool VEditSprite::ShowsState(const IStateData* State) const {
    const auto* edit = dynamic_cast<const TEditSpriteStateData*>(State);
    // Text and SelStart are enough to tell whether a restore would change nothing the user sees.
    return edit != nullptr && edit->Text == Text && edit->SelStart == SelStart;
}

void VEditSprite::Undo() {
    if (!History->CanUndo()) return;
    TStateDataPtr state;
    // With no redo left, the shown state is not in History yet. It is pushed and stepped back
    // over, so the next step reaches the previous snapshot and Redo can return here.
    if (!History->CanRedo()) {
        // At the newest state: keep it so that Redo can come back to it.
        Snapshot();
        History->Undo(state);
    }
    History->Undo(state);
    // After a Redo the entry before Cursor is the state shown: step over it, so the press undoes.
    if (state && ShowsState(state.get()) && History->CanUndo()) History->Undo(state);
    // Nothing to restore: the edit stays as it is and Changed does not fire.
    if (!state) return;
    state->Restore(*this);
    Changed();
}

void VEditSprite::Redo() {
    if (!History->CanRedo()) return;
    TStateDataPtr state;
    History->Redo(state);
    // The entry at Cursor is often the state shown (the one Undo restored): step over it.
    if (state && ShowsState(state.get()) && History->CanRedo()) History->Redo(state);
    if (state) state->Restore(*this);
    // At the newest entry, the state Undo pushed for the shown text is dropped again, so a later
    // Undo pushes a fresh one.
    if (!History->CanRedo()) {
        TStateDataPtr newest;
        History->PopLast(newest);
    }
    Changed();
}

void VEditSprite::MoveLeft(bool Extend) {
    if (SelStart > 0) {
        // Steps back one whole character: a caret after a double-byte character lands on its lead
        // byte.
        WideCaret = WideCount(SelStart) - 1;
        SyncText();
    }
    AfterCaretMove(Extend);
    Changed();
}

void VEditSprite::MoveRight(bool Extend) {
    if (WideCaret < WideLength) {
        ++WideCaret;
        SyncText();
    }
    AfterCaretMove(Extend);
    Changed();
}

void VEditSprite::Home(bool Extend) {
    if (MultiLine) {
        const TLineTexts lines = Lines();
        // In multi-line mode this is the start of the caret's layout line, which is just after the
        // CR for a hard break.
        SelStart = lines[size_t(LineOf(SelStart))].Start;
    } else {
        SelStart = 0;
    }
    WideCaret = WideCount(SelStart);
    AfterCaretMove(Extend);
    Changed();
}

void VEditSprite::End(bool Extend) {
    if (MultiLine) {
        const TLineTexts lines = Lines();
        const TLineText& line = lines[size_t(LineOf(SelStart))];
        // The line's start plus its bytes, which is before the CR that opens the next line.
        SelStart = line.Start + Len(line.Text);
    } else {
        SelStart = Len(Text);
    }
    WideCaret = WideCount(SelStart);
    AfterCaretMove(Extend);
    Changed();
}

void VEditSprite::SelectAll() {
    SelAnchor = 0;
    SelStart = Len(Text);
    WideCaret = WideCount(SelStart);
    // Extend keeps the anchor at 0 while the caret goes to the end.
    AfterCaretMove(true);
    Changed();
}

// VisibleChars divided by VisibleLines gives the bytes per line that Draw computed. Before the
// first Draw, VisibleChars is 0 and SplitLines raises the width to 2.
TLineTexts VEditSprite::Lines() const { return SplitLines(Text, VisibleChars / std::max(VisibleLines, 1)); }

int32_t VEditSprite::LineOf(int32_t Position) const {
    const TLineTexts lines = Lines();
    if (lines.size() <= 1) return 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Start <= Position && Position <= lines[i].Start + Len(lines[i].Text)) return int32_t(i);
    // A position past every line maps to the last line.
    return int32_t(lines.size()) - 1;
}

void VEditSprite::MoveLines(int32_t Delta, bool Extend) {
    if (!MultiLine || Delta == 0) return;
    const TLineTexts lines = Lines();
    const int32_t line = LineOf(SelStart);
    const int32_t target = std::clamp(line + Delta, 0, int32_t(lines.size()) - 1);
    // The column is a byte offset within the line: 5 bytes into one line goes to byte 5 of the
    // target, and MoveTo clamps that to the target line's length.
    if (target != line) MoveTo(SelStart - lines[size_t(line)].Start, target, Extend);
}

void VEditSprite::MoveTo(int32_t Column, int32_t Line, bool Extend) {
    // In single-line mode Column is a byte position in the whole text.
    int32_t position = Column;
    if (MultiLine) {
        const TLineTexts lines = Lines();
        Line = std::max(Line, 0);
        if (Line < int32_t(lines.size())) {
            const TLineText& line = lines[size_t(Line)];
            position = line.Start + std::clamp(Column, 0, Len(line.Text));
        } else {
            // A line beyond the layout means the end of the last line.
            position = lines.back().Start + Len(lines.back().Text);
        }
    }
    // The round trip through WideCount and ByteLen moves a position inside a double-byte character
    // to just after it; SyncWide then refreshes WideCaret.
    SelStart = ByteLen(WideCount(position));
    SyncWide();
    AfterCaretMove(Extend);
    Changed();
}

void VEditSprite::PositionFromPoint(int32_t X, int32_t Y, bool Extend) {
    // Rounds to the nearest cell edge. Example: CellWidth 6 and X - MarginX 14 give 14/6 ≈ 2.33,
    // so column 2.
    const int32_t column = RoundHalfEven(double(X - MarginX) / std::max(CellWidth, 1));
    // ScrollPos counts lines in multi-line mode and bytes otherwise, so it is added to the line
    // here and to the column below.
    if (MultiLine)
        MoveTo(column, (Y - MarginY) / std::max(CellHeight, 1) + ScrollPos, Extend);
    else
        MoveTo(column + ScrollPos, 0, Extend);
}

void VEditSprite::AfterCaretMove(bool Extend) {
    FitScroll();
    // The caret is shown at once after each move, with the blink restarting.
    if (!Extend) SelAnchor = SelStart;
    BlinkElapsed = 0;
    CaretPhase = 1;
}

void VEditSprite::FitScroll() {
    if (MultiLine) {
        const int32_t count = int32_t(Lines().size());
        if (count > VisibleLines) {
            const int32_t line = LineOf(SelStart);
            if (line < ScrollPos)
                ScrollPos = line;
            else if (line >= ScrollPos + VisibleLines)
                ScrollPos = line - VisibleLines + 1;
        } else {
            ScrollPos = 0;
        }
    } else {
        const int32_t length = Len(Text);
        // Single-line: ScrollPos is the first byte in view.
        if (length <= VisibleChars)
            ScrollPos = 0;
        else if (SelStart == length)
            ScrollPos = SelStart - VisibleChars;
        else if (SelStart >= length - VisibleChars && ScrollPos + VisibleChars >= length)
            ScrollPos = length - VisibleChars;
        else if (ScrollPos > 0 && ScrollPos >= SelStart)
            ScrollPos = ByteLen(WideCaret - 3);  // three characters of context to the left
        else if (SelStart >= ScrollPos + VisibleChars)
            ScrollPos = ByteLen(WideCaret + 3) - VisibleChars;
        // Rounds ScrollPos to a character boundary, moving forward past a double-byte character it
        // lands inside.
        ScrollPos = ByteLen(WideCount(std::max(ScrollPos, 0)));
    }
}

void VEditSprite::SetText(const std::string& S) {
    // Cut to the room at a character boundary, or the byte and wide texts would part.
    std::string text;
    for (int32_t i = 0; i < Len(S);) {
        const int32_t length = GbkCharLength(S, i);
        if (Len(text) + length > EffectiveMaxLength()) break;
        text.append(S, size_t(i), size_t(length));
        i += length;
    }
    // An unchanged text leaves the caret, selection and history as they are.
    if (text == Text) return;
    Snapshot();
    Text = std::move(text);
    SyncWide();
    if (GetFocused()) {
        MoveTo(Len(Text), 0, false);
        if (MultiLine) {
            SelStart = Len(Text);
            SyncWide();
            AfterCaretMove(false);
        }
        return;
    }
    if (SelStart > Len(Text)) SelStart = Len(Text);
    if (SelAnchor > Len(Text)) SelAnchor = Len(Text);
    // The old offsets may fall inside a double-byte character of the new text, so they are clamped
    // and then rounded to boundaries.
    SelStart = ByteLen(WideCount(SelStart));
    SelAnchor = ByteLen(WideCount(SelAnchor));
    WideCaret = WideCount(SelStart);
    // A shorter text may lie wholly left of where the view stood.
    FitScroll();
    Changed();
}

void VEditSprite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    AbstractSprite::MouseDown(Button, Shift, X, Y);
    // A click places the caret and collapses the selection; MouseMove while pressed extends it.
    PositionFromPoint(X, Y, false);
}

void VEditSprite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    AbstractSprite::MouseMove(Shift, X, Y);
    if (GetPressed()) PositionFromPoint(X, Y, true);
}

void VEditSprite::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    if (!CaretBlink) return;
    BlinkElapsed += ElapsedMs;
    // Example with CaretBlinkMs 500: frames of 200 ms reach 600 on the third, which flips the
    // phase and resets to 0, dropping the extra 100.
    if (BlinkElapsed > CaretBlinkMs) {
        BlinkElapsed = 0;
        CaretPhase = CaretPhase ? 0 : 1;
        Touch();
    }
}

void VEditSprite::Changed() {
    AbstractSprite::Changed();
    if (OnChange) OnChange(this);
}

void VEditSprite::KeyDown(uint16_t& Key, TShiftState Shift) {
    using namespace platform;
    const bool extend = Shift.Contains(ssShift);
    const bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
        case VK_BACK: Backspace(); return;
        case VK_RETURN:
            // Enter in a single-line edit, or Ctrl+Enter in a memo, fires OnEnterKey instead of
            // inserting.
            if (!MultiLine || ctrl) {
                if (OnEnterKey) OnEnterKey(this);
            } else {
                // The CR goes through the same path as typed text, so it respects the room and
                // replaces a selection.
                InsertChar(kCR);
            }
            return;
        case VK_PRIOR: MoveLines(-VisibleLines, extend); return;
        case VK_NEXT: MoveLines(VisibleLines, extend); return;
        case VK_END: End(extend); return;
        case VK_HOME: Home(extend); return;
        case VK_LEFT: MoveLeft(extend); return;
        case VK_RIGHT: MoveRight(extend); return;
        case VK_UP: MoveLines(-1, extend); return;
        case VK_DOWN: MoveLines(1, extend); return;
        case VK_DELETE: DeleteForward(); return;
        default: break;
    }
    // The keys above are handled whatever the modifiers; only other keys reach these shortcuts and
    // then the base class.
    if (ctrl) {
        switch (Key) {
            case 'C': Copy(); return;
            case 'X': Cut(); return;
            case 'V': Paste(); return;
            case 'Z':
                // Ctrl+Shift+Z redoes, as Ctrl+Y does.
                if (extend)
                    Redo();
                else
                    Undo();
                return;
            case 'Y': Redo(); return;
            default: break;
        }
    }
    AbstractSprite::KeyDown(Key, Shift);
}

void VEditSprite::KeyPress(char& Key) {
    // Control characters insert nothing and cancel any pending trail skip.
    if (static_cast<unsigned char>(Key) < 32) {
        SkipTrail = false;
        return;
    }
    // The trail of a refused lead is swallowed, so no stray trail byte gets in.
    if (SkipTrail) {
        SkipTrail = false;
        return;
    }
    const bool trail = TrailPending();
    const bool lead = platform::IsGbkLeadByte(static_cast<unsigned char>(Key)) && !trail;
    // The state before the key, at a character boundary only (never between the two bytes of a
    // double-byte character); kept only when the key goes in.
    std::shared_ptr<TEditSpriteStateData> before;
    if (!trail) {
        before = std::make_shared<TEditSpriteStateData>();
        before->Capture(*this);
    }
    if (OnKeyFilter) {
        const std::weak_ptr<void> alive = Alive();
        const bool accepted = OnKeyFilter(Key);
        // The filter may have destroyed the edit, so return before touching any member.
        if (alive.expired()) return;
        if (!accepted) {
            // Refusing a lead also refuses its trail in the next KeyPress.
            SkipTrail = lead;
            return;
        }
    }
    if (!Fits(Key)) {
        SkipTrail = lead;
        return;
    }
    // Pushed only once the key will go in. A trail byte adds no entry, so a double-byte character
    // undoes as one step.
    if (before) History->Push(std::move(before));
    if (!TryInsertChar(Key)) SkipTrail = lead;
}

void VEditSprite::DrawRun(AbstractCanvas& Canvas, const std::string& Shown, int32_t ShownStart, int32_t X0, int32_t Y,
                          const TRect& Clip) {
    // Shown holds the bytes from ShownStart on, drawn from X0.
    const int32_t end = ShownStart + Len(Shown);
    // Clamped to the run, so each line draws only its part of the selection. With HideSelection
    // and no focus, selTo equals selFrom and nothing is highlighted.
    const int32_t selFrom = std::clamp(std::min(SelStart, SelAnchor), ShownStart, end);
    const int32_t selTo =
        HideSelection && !GetFocused() ? selFrom : std::clamp(std::max(SelStart, SelAnchor), ShownStart, end);
    const TARGBColor32 color = Font.Color();
    // Fixed cells: byte offset times CellWidth, so a double-byte character takes two cells.
    const auto x = [&](int32_t position) { return X0 + (position - ShownStart) * CellWidth; };
    if (selFrom >= selTo) {
        if (!Shown.empty()) Canvas.TextOutClipped(X0, Y, Clip, Shown, color);
        return;
    }
    const TRect fill{std::max(x(selFrom), Clip.Left), std::max(Y, Clip.Top), std::min(x(selTo), Clip.Right),
                     std::min(Y + CellHeight, Clip.Bottom)};
    if (fill.Right > fill.Left && fill.Bottom > fill.Top) Canvas.FillRect(fill, SelectionColor, false);
    const std::string before = Shown.substr(0, size_t(selFrom - ShownStart));
    const std::string selected = Shown.substr(size_t(selFrom - ShownStart), size_t(selTo - selFrom));
    const std::string after = Shown.substr(size_t(selTo - ShownStart));
    if (!before.empty()) Canvas.TextOutClipped(X0, Y, Clip, before, color);
    // The selected text takes the font colour with its RGB inverted and alpha kept.
    Canvas.TextOutClipped(x(selFrom), Y, Clip, selected, color ^ 0x00FFFFFFu);
    if (!after.empty()) Canvas.TextOutClipped(x(selTo), Y, Clip, after, color);
}

void VEditSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    AbstractCanvas& canvas = Surface.GetCanvas();
    canvas.SetFont(Font);
    int32_t width = 0, height = 0;
    // Half the width of one double-byte character is the width of a one-byte cell. A zero
    // measurement keeps the previous sizes.
    canvas.TextExtent("中", width, height);
    if (width / 2 > 0) CellWidth = width / 2;
    if (height > 0) CellHeight = height;
    // Example: Width 100, MarginX 2 and CellWidth 6 give (100 - 4) / 6 = 16 bytes per line.
    const int32_t charsPerLine = std::max((Width - 2 * MarginX) / CellWidth, 0);
    const int32_t visibleBefore = VisibleChars;
    VisibleChars = charsPerLine * std::max(VisibleLines, 1);
    // Single-line text is centred vertically; a memo uses MarginX as its top margin.
    MarginY = MultiLine ? MarginX : (Height - CellHeight) / 2;
    // The view is known only now: a text given before (or a resize) scrolls into it.
    if (VisibleChars != visibleBefore) FitScroll();

    const TRect rect = GetAbsoluteRect();
    if (Bevel) canvas.Bevel(rect, 100);
    // One PasswordChar per byte, so a double-byte character shows as two.
    const std::string shown = PasswordChar != 0 && !Text.empty() ? std::string(Text.size(), char(PasswordChar)) : Text;
    const int32_t left = rect.Left + MarginX;
    const int32_t top = rect.Top + MarginY;
    int32_t caretColumn = SelStart - ScrollPos;
    int32_t caretLine = 0;
    if (!MultiLine) {
        // The bytes in view and one more, never half a character.
        const int32_t from = std::clamp(ScrollPos, 0, Len(shown));
        // One byte beyond the view lets a partly visible character show, clipped by rect.
        int32_t to = std::min(from + VisibleChars + 1, Len(shown));
        // If to falls inside a double-byte character, it is pulled back to that character's start.
        if (to > from && ByteLen(WideCount(to)) != to) to = ByteLen(WideCount(to) - 1);
        DrawRun(canvas, shown.substr(size_t(from), size_t(std::max(to - from, 0))), from, left, top, rect);
    } else {
        // This is the same width Lines gets from VisibleChars / VisibleLines, so LineOf agrees
        // with what is drawn.
        const TLineTexts real = SplitLines(Text, charsPerLine);
        for (int32_t k = ScrollPos; k < ScrollPos + VisibleLines && k < int32_t(real.size()); ++k) {
            const TLineText& line = real[size_t(k)];
            // Cut from shown, not Text, so masking applies at the same offsets.
            const std::string text = shown.substr(size_t(line.Start), line.Text.size());
            DrawRun(canvas, text, line.Start, left, top + (k - ScrollPos) * CellHeight, rect);
        }
        caretLine = LineOf(SelStart) - ScrollPos;
        caretColumn = SelStart - real[size_t(LineOf(SelStart))].Start;
    }
    // Drawn only with the focus and, when blinking, only in the visible phase.
    if (GetFocused() && (!CaretBlink || CaretPhase == 1)) {
        const int32_t x = left + caretColumn * CellWidth;
        const int32_t y = top + caretLine * CellHeight;
        canvas.Line(x, y, x, y + CellHeight, CaretColor);
    }
}

}  // namespace morvek
