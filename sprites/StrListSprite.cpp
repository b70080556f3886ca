/*
 * Shows a scrolling window over a vector of strings, with one row label per visible row built by
 * SetRowCount. Every change to the items, the selection, the font or the scroll position ends in
 * Refresh. Refresh maps row r to item top+r and pushes the list's colours, images, font and
 * caption into each row through UpdateCell. Rows report clicks back through CellClick, which moves
 * the selection and raises OnSelect. A borrowed scroll bar drives the top through BarScrolled and
 * is ignored once its liveness token expires. The coloured list keeps a parallel vector of
 * per-item colours for UpdateCell, and the user list turns a selection into the item's text.
 */
#include "sprites/StrListSprite.h"

#include <algorithm>

namespace morvek {

// ---- VStrListCellSprite ------------------------------------------------------------------------

VStrListCellSprite::VStrListCellSprite() {
    // Enter and leave both go to one handler, which reads Hovered to decide which way to switch
    // the text colour.
    OnMouseEnter = TSpriteNotifyEvent::Of<&VStrListCellSprite::HoverChanged>(this);
    OnMouseLeave = TSpriteNotifyEvent::Of<&VStrListCellSprite::HoverChanged>(this);
}

VStrListCellSprite::~VStrListCellSprite() = default;

// Each setter returns early on an equal value. Refresh calls all of them for every row, so only
// rows that really changed get re-stamped.
void VStrListCellSprite::SetSelected(bool Value) {
    if (Value == Selected) return;
    Selected = Value;
    Touch();
}

void VStrListCellSprite::SetUseImages(bool Value) {
    if (Value == UseImages) return;
    UseImages = Value;
    Touch();
}

void VStrListCellSprite::SetHoverImage(AbstractSurface* Value) {
    if (Value == HoverImage) return;
    HoverImage = Value;
    Touch();
}

void VStrListCellSprite::SetSelectedImage(AbstractSurface* Value) {
    if (Value == SelectedImage) return;
    SelectedImage = Value;
    Touch();
}

void VStrListCellSprite::SetHoverColor(TARGBColor32 Value) {
    if (Value == HoverColor) return;
    HoverColor = Value;
    Touch();
}

void VStrListCellSprite::SetSelectedColor(TARGBColor32 Value) {
    if (Value == SelectedColor) return;
    SelectedColor = Value;
    Touch();
}

void VStrListCellSprite::AssignFont(const TQFont& Value) {
    if (!hoverTextShown_) {
        // Assign fires the label's cache invalidation only when something differs.
        Font.Assign(Value);
        return;
    }
    // While the hover colour is shown, the wanted colour is only remembered, for HoverChanged to
    // restore when the pointer leaves. The row keeps showing HoverTextColor.
    SavedFontColor = Value.Color();
    TQFont shown = Value;
    shown.OnChange = {};
    shown.SetColor(HoverTextColor);
    Font.Assign(shown);
}

void VStrListCellSprite::Draw(AbstractSurface& Surface) {
    TRect r = GetAbsoluteRect();
    // Right and Bottom are pulled in by one before the image or fill is drawn.
    r.Right -= 1;
    r.Bottom -= 1;
    AbstractCanvas& canvas = Surface.GetCanvas();
    if (UseImages) {
        // Hover takes precedence over selection, and a row that is neither draws no image.
        AbstractSurface* image = Hovered ? HoverImage : Selected ? SelectedImage : nullptr;
        if (image != nullptr) canvas.Draw(*image, r.Left, r.Top, 255);
    } else {
        // Selected fills first and hover on top, so a hovered selected row shows the hover colour.
        if (Selected) canvas.FillRect(r, SelectedColor, false);
        if (Hovered) canvas.FillRect(r, HoverColor, false);
    }
    // The label text draws last, over the fill or image.
    VLabelSprite::Draw(Surface);
}

void VStrListCellSprite::HoverChanged(AbstractSprite*) {
    // Touch comes before the early return because the fill changes with hover even when hover text
    // is off.
    Touch();
    if (!HoverTextEnabled) return;
    // hoverTextShown_ keeps enter and leave paired: the colour saved on enter is the one restored
    // on leave. AssignFont updates that saved colour while the hover colour is up, so a refresh
    // during hover does not lose it.
    if (Hovered && !hoverTextShown_) {
        SavedFontColor = Font.Color();
        hoverTextShown_ = true;
        SetFontColor(HoverTextColor);
    } else if (!Hovered && hoverTextShown_) {
        hoverTextShown_ = false;
        SetFontColor(SavedFontColor);
    }
}

// ---- VStrListSprite ----------------------------------------------------------------------------

VStrListSprite::VStrListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows)
    : RowWidth(Width), RowHeight(RowHeight) {
    SetWidth(Width);
    // VisibleRows times RowHeight is widened to 64 bits and clamped into int32, and negative row
    // counts count as zero. For example, 3 rows of 20 give a height of 60.
    SetHeight(int32_t(std::clamp<int64_t>(int64_t(std::max(VisibleRows, 0)) * RowHeight, INT32_MIN, INT32_MAX)));
    // Any change of the list's font refreshes every row.
    Font.OnChange = TQFont::ChangeEvent::Of<&VStrListSprite::FontChanged>(this);
    // Rows are built after the size and font are set, since each new row copies Font, RowWidth and
    // RowHeight.
    SetRowCount(VisibleRows);
}

VStrListSprite::~VStrListSprite() {
    // The handler is removed only if the bar still points at this list, so a bar re-attached to
    // another list keeps its handler.
    if (VScrollBarSprite* bar = GetScrollBar();
        bar != nullptr && bar->OnScroll == TSpriteNotifyEvent::Of<&VStrListSprite::BarScrolled>(this))
        bar->OnScroll = {};
    // The rows go with the children; the font's callback must not reach a list being destroyed.
    Font.OnChange = {};
}

// Once the bar's Alive token expires, the stored pointer is treated as null everywhere it is read
// through here.
VScrollBarSprite* VStrListSprite::GetScrollBar() const { return barAlive_.expired() ? nullptr : ScrollBar; }

int32_t VStrListSprite::Add(const std::string& S) { return Insert(GetCount(), S); }

int32_t VStrListSprite::Insert(int32_t Index, const std::string& S) {
    // With Unique, an equal string already present is not added again: its index is returned and
    // nothing refreshes.
    if (Unique)
        if (const int32_t found = IndexOfText(S); found >= 0) return found;
    // Out-of-range indexes clamp, so Insert(99, s) on 3 items appends at 3.
    Index = std::clamp(Index, 0, GetCount());
    Doc.insert(Doc.begin() + Index, S);
    // The bar keeps its position while its max grows. For example, 10 items with 4 visible rows
    // give the range 0..6.
    if (VScrollBarSprite* bar = GetScrollBar()) ResetBarRange(bar->GetPosition());
    Refresh();
    return Index;
}

void VStrListSprite::ResetBarRange(int32_t Position) {
    // The max is the top row that still fills the window; it is never below zero when all items
    // fit.
    if (VScrollBarSprite* bar = GetScrollBar()) bar->SetRange(Position, 0, std::max(GetCount() - GetVisibleRows(), 0));
}

void VStrListSprite::Delete(int32_t Index) {
    // Indexes may come from server data: one outside the items changes nothing.
    if (Index < 0 || Index >= GetCount()) return;
    Doc.erase(Doc.begin() + Index);
    // A bar at its end steps back one so the last row does not go blank. For example, 10 items, 4
    // rows and position 6 become the range 0..5 at position 5 after the delete.
    if (VScrollBarSprite* bar = GetScrollBar())
        ResetBarRange(bar->GetPosition() == bar->GetMax() ? bar->GetPosition() - 1 : bar->GetPosition());
    // Any delete drops the selection, since the items after Index shift down by one.
    ItemIndex = -1;
    Refresh();
}

void VStrListSprite::Clear() {
    ItemIndex = -1;
    // With no items left, Refresh shows every row blank.
    Doc.clear();
    Refresh();
}

bool VStrListSprite::GetItem(int32_t Index, std::string& S) const {
    if (Index < 0 || Index >= GetCount()) return false;
    S = Doc[size_t(Index)];
    return true;
}

int32_t VStrListSprite::IndexOfText(const std::string& S) const {
    // Comparison is byte for byte and the first match wins, so with duplicates only the first
    // index is ever found.
    const auto found = std::find(Doc.begin(), Doc.end(), S);
    return found == Doc.end() ? -1 : int32_t(found - Doc.begin());
}

void VStrListSprite::SetItemIndex(int32_t Index) {
    // On 5 items, 9 becomes 4 and -7 becomes -1 (no selection); on an empty list every value
    // becomes -1.
    ItemIndex = std::clamp(Index, -1, GetCount() - 1);
    Refresh();
}

void VStrListSprite::SetRowCount(int32_t N) {
    N = std::max(N, 0);
    // Surplus rows come off the end and are popped from Cells before DeleteChild frees them, so
    // Cells never holds a freed row.
    while (int32_t(Cells.size()) > N) {
        VStrListCellSprite* row = Cells.back();
        Cells.pop_back();
        DeleteChild(row);
    }
    while (int32_t(Cells.size()) < N) {
        std::unique_ptr<VStrListCellSprite> row = CreateCell();
        row->SetCaption("");
        row->GetFont().Assign(Font);
        row->SetSelectedColor(SelectedColor);
        row->SetLeft(0);
        row->SetWidth(RowWidth);
        row->SetHeight(RowHeight);
        // Rows stack downwards, so the third row (index 2) with RowHeight 20 sits at Top 40.
        row->SetTop(int32_t(std::clamp<int64_t>(int64_t(Cells.size()) * RowHeight, INT32_MIN, INT32_MAX)));
        // Clicks from every row are routed to CellClick, which tells the rows apart by pointer.
        row->OnClick = TSpriteNotifyEvent::Of<&VStrListSprite::CellClick>(this);
        // The list takes ownership as a child, while Cells only keeps the pointer AddChild hands
        // back.
        Cells.push_back(AddChild(std::move(row)));
    }
    Refresh();
}

void VStrListSprite::AttachScrollBar(VScrollBarSprite* Bar, bool PlaceAtRight) {
    // A previous bar loses this list's handler only if it still points here; re-attaching the same
    // bar is left to the reassignment below.
    if (VScrollBarSprite* old = GetScrollBar();
        old != nullptr && old != Bar && old->OnScroll == TSpriteNotifyEvent::Of<&VStrListSprite::BarScrolled>(this))
        old->OnScroll = {};
    ScrollBar = Bar;
    // The weak token lets the list notice a freed bar without owning it.
    barAlive_ = Bar != nullptr ? Bar->Alive() : std::weak_ptr<void>();
    if (Bar == nullptr) return;
    Bar->SetRange(TopIndex, 0, std::max(GetCount() - GetVisibleRows(), 0));
    if (PlaceAtRight) {
        // The bar is placed flush against the list's right edge, with Left+Width clamped to int32,
        // and given the list's height.
        Bar->AbstractSprite::SetPosition(int32_t(std::min<int64_t>(int64_t(Left) + Width, INT32_MAX)), Top);
        Bar->SetHeight(Height);
    }
    Bar->OnScroll = TSpriteNotifyEvent::Of<&VStrListSprite::BarScrolled>(this);
}

void VStrListSprite::SetSelectedColor(TARGBColor32 Value) {
    SelectedColor = Value;
    for (VStrListCellSprite* row : Cells) row->SetSelectedColor(Value);
}

void VStrListSprite::SetHoverText(bool Enabled, TARGBColor32 Color) {
    // These setters and SetImages only store values; ApplyCell carries them to the rows at the
    // next Refresh.
    HoverTextEnabled = Enabled;
    HoverTextColor = Color;
}

void VStrListSprite::SetImages(bool Use, AbstractSurface* Hover, AbstractSurface* Selected) {
    UseImages = Use;
    HoverImage = Hover;
    SelectedImage = Selected;
}

void VStrListSprite::SaveSelection() {
    // The selected text is remembered rather than its index, so RestoreSelection can find the item
    // after the items are rebuilt. An out-of-range index saves no selection.
    SavedHasSelection = ItemIndex >= 0 && ItemIndex < GetCount();
    SavedText = SavedHasSelection ? Doc[size_t(ItemIndex)] : std::string();
    const VScrollBarSprite* bar = GetScrollBar();
    SavedScroll = bar != nullptr ? bar->GetPosition() : 0;
}

void VStrListSprite::RestoreSelection() {
    // A text that is gone gives -1, and one listed twice gives its first index.
    ItemIndex = SavedHasSelection ? IndexOfText(SavedText) : -1;
    if (VScrollBarSprite* bar = GetScrollBar()) bar->SetPosition(SavedScroll);
    // After the bar: the rows show the restored top.
    Refresh();
}

void VStrListSprite::Refresh() {
    const VScrollBarSprite* bar = GetScrollBar();
    // The top is held in 64 bits so that top + r cannot overflow for any bar position.
    int64_t top = bar != nullptr ? bar->GetPosition() : TopIndex;
    const int32_t count = GetCount();
    // When every item fits, the top is 0, and a top past the end is pulled to the last item. Each
    // row then shows item top+r or, past the end, a blank row with item -1. For example, 10 items,
    // 4 rows and top 8 show items 8 and 9 and two blanks.
    if (GetVisibleRows() >= count)
        top = 0;
    else if (top > count)
        top = count - 1;
    for (int32_t r = 0; r < GetVisibleRows(); ++r) {
        const int64_t item = top + r;
        UpdateCell(r, item >= 0 && item < count ? int32_t(item) : -1);
    }
    Touch();
    // OnRefresh runs last because it may free the list, and nothing after it touches this.
    if (OnRefresh) OnRefresh(this);
}

std::unique_ptr<VStrListCellSprite> VStrListSprite::CreateCell() { return std::make_unique<VStrListCellSprite>(); }

void VStrListSprite::UpdateCell(int32_t Row, int32_t Item) { ApplyCell(Row, Item, Font.Color()); }

void VStrListSprite::ApplyCell(int32_t Row, int32_t Item, TARGBColor32 Color) {
    // Copies every list-wide setting into the row on each refresh. The row setters skip equal
    // values, so a steady list re-stamps nothing.
    VStrListCellSprite& row = *Cells[size_t(Row)];
    // One assignment of the composed font: the row renders again only when something differs.
    TQFont font = Font;
    // OnChange is cleared on the copy before SetColor, so changing the copy cannot reach the
    // list's FontChanged and refresh again.
    font.OnChange = {};
    font.SetColor(Color);
    row.AssignFont(font);
    row.SetWidth(RowWidth);
    row.SetHeight(RowHeight);
    row.SetUseImages(UseImages);
    row.SetHoverImage(HoverImage);
    row.SetSelectedImage(SelectedImage);
    row.SetSelectedColor(SelectedColor);
    row.SetHoverColor(HoverColor);
    row.SetHoverTextColor(HoverTextColor);
    row.SetHoverTextEnabled(HoverTextEnabled);
    row.SetItemIndex(Item);
    // A row past the items is blanked and unselected; otherwise it is selected exactly when its
    // item is ItemIndex.
    if (Item < 0) {
        row.SetSelected(false);
        row.SetCaption("");
    } else {
        row.SetSelected(Item == ItemIndex);
        row.SetCaption(Doc[size_t(Item)]);
    }
}

void VStrListSprite::CellClick(AbstractSprite* Sender) {
    // The sender is matched against Cells, so clicks from anything else are ignored.
    const auto row = std::find(Cells.begin(), Cells.end(), Sender);
    if (row == Cells.end()) return;
    const int32_t item = (*row)->GetItemIndex();
    // A changed selection refreshes first, and the weak token checks that OnRefresh did not free
    // the list before OnSelect runs. Clicking the selected item raises OnSelect again without a
    // refresh. A blank row clears the selection and raises nothing.
    if (item != ItemIndex) {
        const std::weak_ptr<void> alive = Alive();
        ItemIndex = item;
        Refresh();
        if (alive.expired()) return;
    }
    if (ItemIndex >= 0 && OnSelect) OnSelect(this, ItemIndex);
}

// Refresh reads the bar's new position itself.
void VStrListSprite::BarScrolled(AbstractSprite*) { Refresh(); }

// ---- VColorStrListSprite -----------------------------------------------------------------------

VColorStrListSprite::VColorStrListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows)
    : VStrListSprite(Width, RowHeight, VisibleRows) {}

int32_t VColorStrListSprite::AddColored(const std::string& S, TARGBColor32 Color) {
    return InsertColored(GetCount(), S, Color);
}

int32_t VColorStrListSprite::InsertColored(int32_t Index, const std::string& S, TARGBColor32 Color) {
    // An item already there keeps its first colour.
    if (Unique)
        if (const int32_t found = IndexOfText(S); found >= 0) return found;
    // The colour goes in first, at the index the item will take, so that the one refresh of the
    // insertion shows both.
    const int32_t before = GetCount();
    const int32_t at = std::clamp(Index, 0, before);
    // Colors can lag Doc when items came in through plain Add or Insert, so it is padded with the
    // font colour first. The new colour then lands at the same index as the text; for example, 3
    // items with no colours and at=1 pad to three entries and insert at 1.
    if (int32_t(Colors.size()) < before) Colors.resize(size_t(before), Font.Color());
    Colors.insert(Colors.begin() + at, Color);
    // Unique was already checked above, so Insert places the text at the same clamped index.
    return Insert(at, S);
}

void VColorStrListSprite::Delete(int32_t Index) {
    // A colour is erased only if one was stored for that index, which keeps Colors aligned with
    // the items after it.
    if (Index >= 0 && Index < GetCount() && Index < int32_t(Colors.size())) Colors.erase(Colors.begin() + Index);
    VStrListSprite::Delete(Index);
}

void VColorStrListSprite::Clear() {
    Colors.clear();
    VStrListSprite::Clear();
}

TARGBColor32 VColorStrListSprite::ItemColor(int32_t Index) const {
    // Items without a stored colour, and blank rows (-1), show the list's font colour.
    return Index >= 0 && Index < int32_t(Colors.size()) ? Colors[size_t(Index)] : Font.Color();
}

void VColorStrListSprite::UpdateCell(int32_t Row, int32_t Item) { ApplyCell(Row, Item, ItemColor(Item)); }

// ---- VwbUserListSprite -------------------------------------------------------------------------

VwbUserListSprite::VwbUserListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows)
    : VColorStrListSprite(Width, RowHeight, VisibleRows) {
    HoverColor = ColorToColor32(0x5A51C0);
    // Adding a name already present returns its index and keeps its first colour.
    Unique = true;
    // The list takes OnSelect for itself, and outside code listens on OnUserSelect instead.
    OnSelect = TStrListSelectEvent::Of<&VwbUserListSprite::Selected>(this);
}

// All four convert the TColor the same way and append through AddColored.
int32_t VwbUserListSprite::AddName1(const std::string& S, TColor Color) { return AddColored(S, ColorToColor32(Color)); }
int32_t VwbUserListSprite::AddName2(const std::string& S, TColor Color) { return AddColored(S, ColorToColor32(Color)); }
int32_t VwbUserListSprite::AddName3(const std::string& S, TColor Color) { return AddColored(S, ColorToColor32(Color)); }
int32_t VwbUserListSprite::AddName4(const std::string& S, TColor Color) { return AddColored(S, ColorToColor32(Color)); }

void VwbUserListSprite::Selected(AbstractSprite*, int32_t Index) {
    std::string name;
    // The name is copied out before the handler runs, because the handler may free the list.
    if (GetItem(Index, name) && OnUserSelect) OnUserSelect(name);
}

}  // namespace morvek
