/*
 * Shows a document's items one page at a time in a grid of cell sprites. The document owns its
 * items and calls a single OnChange handler after each Add and Clear. The view installs
 * DocumentChanged as that handler, so every change re-runs Refresh. Refresh maps each grid cell to
 * a document index for the current page, hands the cell its item or null, and updates the page
 * buttons. The page owns its rows as children, and each row owns cells made by the factory; the
 * view borrows the document and buttons and reaches them only while their Alive tokens hold.
 */
#include "sprites/PageListView.h"

#include <algorithm>

#include "foundation/Exception.h"
#include "sprites/Rounding.h"

namespace morvek {

// ---- VCellDocument -----------------------------------------------------------------------------

VCellDocument::VCellDocument() = default;

VCellDocument::~VCellDocument() {
    // A view still showing the items hears that they are gone before they are freed.
    VCellDocument::Clear();
}

int32_t VCellDocument::Add(std::unique_ptr<VCellValue> Value) {
    Items.push_back(std::move(Value));
    // The index is computed after the push, so the first item gets 0. Changed fires once the item
    // is in place, so the handler's Refresh already counts it.
    const int32_t index = int32_t(Items.size()) - 1;
    Changed();
    return index;
}

void VCellDocument::Clear() {
    // The cells stop showing the items before they are freed.
    std::vector<std::unique_ptr<VCellValue>> gone;
    // Swapping empties Items before Changed, so the Refresh it triggers reads a count of 0 and
    // gives every cell null. The old items are destroyed with gone only when this function
    // returns.
    gone.swap(Items);
    Changed();
}

VCellValue* VCellDocument::GetItem(int32_t Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError(Index);
    return Items[size_t(Index)].get();
}

void VCellDocument::Changed() {
    if (OnChange) OnChange();
}

// ---- VCellSprite -------------------------------------------------------------------------------

void VCellSprite::SetData(VCellValue* Value) {
    // With the same pointer nothing happens and Changed is not called.
    if (Value == Data) return;
    Data = Value;
    Changed();
}

// ---- VGridLineSprite ---------------------------------------------------------------------------

VGridLineSprite::VGridLineSprite(int32_t RowHeight, const std::vector<int32_t>& Widths, TCellFactory Factory)
    : Factory(Factory) {
    SetColumns(RowHeight, Widths);
}

void VGridLineSprite::SetColumns(int32_t NewRowHeight, const std::vector<int32_t>& Widths) {
    RowHeight = NewRowHeight;
    const size_t n = Widths.size();
    while (Cells.size() > n) {
        // Each cell is popped before DeleteChild frees it, so Cells never holds a freed pointer;
        // trailing columns go first.
        VCellSprite* cell = Cells.back();
        Cells.pop_back();
        DeleteChild(cell);
    }
    while (Cells.size() < n) {
        // The factory receives the column's index, which is the current size: the third column
        // gets 2.
        std::unique_ptr<VCellSprite> cell = Factory ? Factory(int32_t(Cells.size())) : nullptr;
        // A factory that makes nothing still gets its column: an empty cell keeps the indexes right.
        if (cell == nullptr) cell = std::make_unique<VCellSprite>();
        Cells.push_back(AddChild(std::move(cell)));
    }
    // Cells sit side by side at a running sum kept in 64 bits and clamped. Widths {40, 60, 30} put
    // them at x 0, 40 and 100, each as tall as the row.
    int64_t x = 0;
    for (size_t i = 0; i < n; ++i) {
        Cells[i]->SetPosition(Clamp32(x), 0);
        Cells[i]->SetWidth(Widths[i]);
        Cells[i]->SetHeight(RowHeight);
        x += Widths[i];
    }
}

VCellSprite* VGridLineSprite::GetCell(int32_t Index) const {
    if (Index < 0 || Index >= GetCellCount()) throw EListError(Index);
    return Cells[size_t(Index)];
}

// ---- VGridPageSprite ---------------------------------------------------------------------------

VGridPageSprite::VGridPageSprite(TCellFactory Factory, int32_t Rows, int32_t Columns, int32_t RowHeight,
                                 const std::vector<int32_t>& Widths)
    : Factory(Factory) {
    Rebuild(Rows, Columns, RowHeight, Widths);
}

void VGridPageSprite::Rebuild(int32_t NewRows, int32_t Columns, int32_t NewRowHeight,
                              const std::vector<int32_t>& Widths) {
    // Every old row and its cells are freed before the new layout. Negative Columns counts as 0,
    // and negative Rows adds no rows.
    ClearRows();
    ColumnCount = std::max(Columns, 0);
    RowHeight = NewRowHeight;
    ColumnWidths.assign(size_t(ColumnCount), 0);
    if (!Widths.empty())
        for (size_t i = 0; i < ColumnWidths.size(); ++i) ColumnWidths[i] = Widths[i % Widths.size()];
    // Each row goes through AddRow, so OnRowsChanged fires once per row.
    for (int32_t r = 0; r < NewRows; ++r) AddRow();
}

void VGridPageSprite::SetUniformGrid(int32_t NewRows, int32_t Columns, int32_t NewRowHeight, int32_t CellWidth) {
    Rebuild(NewRows, Columns, NewRowHeight, std::vector<int32_t>(size_t(std::max(Columns, 0)), CellWidth));
}

void VGridPageSprite::SetFreeLayout(int32_t CellCount, int32_t CellWidth, int32_t CellHeight, int32_t RowWidth,
                                    int32_t NewRowHeight, const std::vector<TPoint>& Positions) {
    ClearRows();
    ColumnCount = std::max(CellCount, 0);
    // RowHeight becomes the cell height, so each cell is CellHeight tall and any row inserted
    // later uses it. The row itself is then resized to RowWidth by NewRowHeight.
    RowHeight = CellHeight;
    ColumnWidths.assign(size_t(ColumnCount), CellWidth);
    auto row = std::make_unique<VGridNormalSprite>(CellHeight, ColumnWidths, Factory);
    row->SetWidth(RowWidth);
    row->SetHeight(NewRowHeight);
    row->SetPosition(0, 0);
    // Positions beyond the cell count are ignored; cells past the end of Positions keep the x
    // offsets SetColumns gave them.
    for (int32_t i = 0; i < row->GetCellCount() && size_t(i) < Positions.size(); ++i)
        row->GetCell(i)->SetPosition(Positions[size_t(i)].X, Positions[size_t(i)].Y);
    // Rows is empty after ClearRows, so this is its only row; unlike AddRow, no OnRowsChanged
    // fires.
    Rows.insert(Rows.begin(), AddChild(std::move(row)));
}

VGridNormalSprite* VGridPageSprite::AddRow() { return InsertRow(GetRowCount()); }

VGridNormalSprite* VGridPageSprite::InsertRow(int32_t Index) {
    // With 2 rows, -3 becomes 0 and 99 becomes 2, which appends.
    Index = std::clamp(Index, 0, GetRowCount());
    auto made = std::make_unique<VGridNormalSprite>(RowHeight, ColumnWidths, Factory);
    made->SetPosition(0, Clamp32(int64_t(Index) * RowHeight));
    made->SetWidth(TotalWidth());
    made->SetHeight(RowHeight);
    VGridNormalSprite* row = AddChild(std::move(made));
    Rows.insert(Rows.begin() + Index, row);
    // Rows below the new one move down one row height. Inserting at 1 among rows at 0, 20 and 40
    // with RowHeight 20 puts the new row at 20, and the rows that were at 20 and 40 move to 40 and
    // 60.
    for (size_t i = size_t(Index) + 1; i < Rows.size(); ++i)
        Rows[i]->SetTop(Clamp32(int64_t(Rows[i]->GetTop()) + RowHeight));
    if (OnRowsChanged) OnRowsChanged();
    return row;
}

void VGridPageSprite::ClearRows() {
    // Rows go back to front, each popped before DeleteChild frees it; no OnRowsChanged fires.
    while (!Rows.empty()) {
        VGridNormalSprite* row = Rows.back();
        Rows.pop_back();
        DeleteChild(row);
    }
}

VGridNormalSprite* VGridPageSprite::GetRow(int32_t Index) const {
    if (Index < 0 || Index >= GetRowCount()) throw EListError(Index);
    return Rows[size_t(Index)];
}

int32_t VGridPageSprite::TotalWidth() const {
    int64_t total = 0;
    for (const int32_t width : ColumnWidths) total += width;
    return Clamp32(total);
}

void VGridPageSprite::HideAllCells() {
    for (VGridNormalSprite* row : Rows)
        for (int32_t i = 0; i < row->GetCellCount(); ++i) row->GetCell(i)->SetVisible(false);
}

void VGridPageSprite::ShowAllCells() {
    for (VGridNormalSprite* row : Rows)
        for (int32_t i = 0; i < row->GetCellCount(); ++i) row->GetCell(i)->SetVisible(true);
}

// ---- VPageListViewSprite -----------------------------------------------------------------------

VPageListViewSprite::VPageListViewSprite(VCellDocument* Document, TCellFactory Factory) : Document(Document) {
    // The grid starts with no rows or columns, so PerPage and PageCount stay 0 until a screen lays
    // it out through GetGrid.
    Grid = AddChild(std::make_unique<VGridPageSprite>(Factory, 0, 0, 0, std::vector<int32_t>{}));
    Grid->SetPosition(0, 0);
    if (Document != nullptr) {
        // The token lets GetDocument return null once the document is destroyed. The next line
        // replaces whatever OnChange the document had, so a document serves one view at a time.
        documentAlive_ = Document->Alive();
        Document->SetOnChange(TCellDocumentChange::Of<&VPageListViewSprite::DocumentChanged>(this));
    }
}

VPageListViewSprite::~VPageListViewSprite() {
    // Each handler is cleared only while it is still this view's own, so a handler that another
    // view installed since is left alone.
    if (VCellDocument* document = GetDocument();
        document != nullptr &&
        document->GetOnChange() == TCellDocumentChange::Of<&VPageListViewSprite::DocumentChanged>(this))
        document->SetOnChange({});
    if (AbstractSprite* next = Live(NextButton, nextAlive_);
        next != nullptr && next->OnClick == TSpriteNotifyEvent::Of<&VPageListViewSprite::NextClick>(this))
        next->OnClick = {};
    if (AbstractSprite* prev = Live(PrevButton, prevAlive_);
        prev != nullptr && prev->OnClick == TSpriteNotifyEvent::Of<&VPageListViewSprite::PrevClick>(this))
        prev->OnClick = {};
}

VCellDocument* VPageListViewSprite::GetDocument() const { return documentAlive_.expired() ? nullptr : Document; }

AbstractSprite* VPageListViewSprite::Live(AbstractSprite* Sprite, const std::weak_ptr<void>& Token) const {
    return Sprite != nullptr && !Token.expired() ? Sprite : nullptr;
}

int64_t VPageListViewSprite::PerPage() const { return int64_t(Grid->GetRowCount()) * Grid->GetColumnCount(); }

int32_t VPageListViewSprite::ItemCount() const {
    const VCellDocument* document = GetDocument();
    return document != nullptr ? document->GetCount() : 0;
}

int32_t VPageListViewSprite::PageCount() const {
    const int64_t perPage = PerPage();
    if (perPage == 0) return 0;
    // Rounds up: 25 items at 12 per page give (25 + 11) / 12 = 3 pages, and no items give 0.
    return Clamp32((int64_t(ItemCount()) + perPage - 1) / perPage);
}

int32_t VPageListViewSprite::Refresh() {
    // Snaps the index: anything below 1 becomes 0, and anything at or past the last page becomes
    // the last page, or 0 when there are no pages. This is how SetPageIndex(99), or PrevPage from
    // page 0, lands on a valid page.
    if (IsFirstPage())
        PageIndex = 0;
    else if (IsLastPage())
        PageIndex = std::max(0, PageCount() - 1);
    VCellDocument* document = GetDocument();
    const int64_t count = ItemCount();
    const int64_t perPage = PerPage();
    const int64_t rows = Grid->GetRowCount();
    const int64_t columns = Grid->GetColumnCount();
    for (int64_t r = 0; r < rows; ++r) {
        VGridNormalSprite* row = Grid->GetRow(int32_t(r));
        // A row with fewer cells than the grid's columns fills only the cells it has.
        const int64_t cells = std::min<int64_t>(columns, row->GetCellCount());
        for (int64_t c = 0; c < cells; ++c) {
            // With 3 rows, 4 columns and page 1, the cell at row 1, column 2 maps to 12 + 6 = 18
            // row-major, and to 12 + 1 + 2 * 3 = 19 column-major.
            const int64_t index = PageIndex * perPage + (ColumnMajor ? r + c * rows : r * columns + c);
            // Indexes past the last item give null, which empties the trailing cells of the last
            // page.
            VCellValue* value = document != nullptr && index < count ? document->GetItem(int32_t(index)) : nullptr;
            AssignCell(Clamp32(index), value);
            row->GetCell(int32_t(c))->SetData(value);
        }
    }
    UpdatePageButtons();
    int32_t shown;
    // The count shown: 25 items at 12 per page give 12 on pages 0 and 1, and 25 % 12 = 1 on page
    // 2. With no items it is the count, and with a page size of 0 it is the column count.
    if (count <= 0)
        shown = int32_t(count);
    else if (perPage == 0)
        shown = Grid->GetColumnCount();
    else if (PageIndex < count / perPage)
        shown = Clamp32(perPage);
    else
        shown = int32_t(count % perPage);
    return OnCountFilter ? OnCountFilter(shown) : shown;
}

void VPageListViewSprite::UpdatePageButtons() {
    AbstractSprite* next = Live(NextButton, nextAlive_);
    AbstractSprite* prev = Live(PrevButton, prevAlive_);
    // With a single page, or none, both buttons are disabled.
    if (next != nullptr) next->SetEnabled(!IsLastPage());
    if (prev != nullptr) prev->SetEnabled(!IsFirstPage());
    // Visibility is touched only while auto-hide is on; switching it off leaves the buttons as
    // they were last set.
    if (AutoHidePageButtons) {
        const bool several = PageCount() > 1;
        if (next != nullptr) next->SetVisible(several);
        if (prev != nullptr) prev->SetVisible(several);
    }
}

void VPageListViewSprite::SetPageIndex(int32_t Index) {
    // Unlike FirstPage, NextPage and PrevPage, an unchanged index does not refresh.
    if (Index == PageIndex) return;
    PageIndex = Index;
    Refresh();
}

void VPageListViewSprite::FirstPage() {
    PageIndex = 0;
    Refresh();
}

void VPageListViewSprite::NextPage() {
    // Stepped in 64 bits and clamped so that INT32_MAX + 1 cannot overflow; Refresh then snaps a
    // past-the-end index to the last page.
    PageIndex = Clamp32(int64_t(PageIndex) + 1);
    Refresh();
}

void VPageListViewSprite::PrevPage() {
    PageIndex = Clamp32(int64_t(PageIndex) - 1);
    Refresh();
}

void VPageListViewSprite::SetNextButton(AbstractSprite* Button) {
    // The old button loses its click handler only if it differs from the new one and the handler
    // is still this view's.
    if (AbstractSprite* old = Live(NextButton, nextAlive_);
        old != nullptr && old != Button &&
        old->OnClick == TSpriteNotifyEvent::Of<&VPageListViewSprite::NextClick>(this))
        old->OnClick = {};
    NextButton = Button;
    nextAlive_ = Button != nullptr ? Button->Alive() : std::weak_ptr<void>();
    // Overwrites any click handler the button already had.
    if (Button != nullptr) Button->OnClick = TSpriteNotifyEvent::Of<&VPageListViewSprite::NextClick>(this);
    UpdatePageButtons();
}

void VPageListViewSprite::SetPrevButton(AbstractSprite* Button) {
    if (AbstractSprite* old = Live(PrevButton, prevAlive_);
        old != nullptr && old != Button &&
        old->OnClick == TSpriteNotifyEvent::Of<&VPageListViewSprite::PrevClick>(this))
        old->OnClick = {};
    PrevButton = Button;
    prevAlive_ = Button != nullptr ? Button->Alive() : std::weak_ptr<void>();
    if (Button != nullptr) Button->OnClick = TSpriteNotifyEvent::Of<&VPageListViewSprite::PrevClick>(this);
    UpdatePageButtons();
}

void VPageListViewSprite::SetAutoHidePageButtons(bool Value) {
    AutoHidePageButtons = Value;
    UpdatePageButtons();
}

void VPageListViewSprite::Resize() {
    AbstractSprite::Resize();
    Grid->SetWidth(Width);
    Grid->SetHeight(Height);
}

void VPageListViewSprite::AssignCell(int32_t, VCellValue*) {}

void VPageListViewSprite::NextClick(AbstractSprite*) {
    // The token is taken before paging because Refresh runs user handlers. OnPageChange fires only
    // from a click, not from NextPage called directly, and only while the view still lives.
    const std::weak_ptr<void> alive = Alive();
    NextPage();
    if (!alive.expired() && OnPageChange) OnPageChange(this);
}

void VPageListViewSprite::PrevClick(AbstractSprite*) {
    const std::weak_ptr<void> alive = Alive();
    PrevPage();
    if (!alive.expired() && OnPageChange) OnPageChange(this);
}

}  // namespace morvek
