#pragma once

// A paged list view: the items of a document shown in a fixed grid of cell sprites, one page at a
// time, with optional previous and next page buttons. The screens supply the cells through a
// factory and the item classes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Method.h"
#include "sprites/Sprites.h"

namespace morvek {

// An item; subclasses carry the data.
class VCellValue {
public:
    virtual ~VCellValue() = default;
};

using TCellDocumentChange = Method<void()>;

// The items, owned. Destroying it first empties it (OnChange fires) so a view shows nothing.
class VCellDocument {
public:
    VCellDocument();
    virtual ~VCellDocument();
    VCellDocument(const VCellDocument&) = delete;
    VCellDocument& operator=(const VCellDocument&) = delete;

    // The index it went to; OnChange.
    int32_t Add(std::unique_ptr<VCellValue> Value);
    // Frees every item; OnChange.
    virtual void Clear();
    // EListError outside 0..Count-1.
    VCellValue* GetItem(int32_t Index) const;
    int32_t GetCount() const { return int32_t(Items.size()); }
    void SetOnChange(TCellDocumentChange Handler) { OnChange = Handler; }
    TCellDocumentChange GetOnChange() const { return OnChange; }
    std::weak_ptr<void> Alive() const { return life_; }

protected:
    void Changed();

    std::vector<std::unique_ptr<VCellValue>> Items;
    TCellDocumentChange OnChange;

private:
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

// A sprite that shows one item (or none).
class VCellSprite : public AbstractSprite {
public:
    virtual void SetData(VCellValue* Value);
    VCellValue* GetData() const { return Data; }

protected:
    VCellValue* Data = nullptr;  // the document's
};

// Makes the cell of one column; the row owns it.
using TCellFactory = Method<std::unique_ptr<VCellSprite>(int32_t Column)>;

// One row of cells side by side.
class VGridLineSprite : public AbstractSprite {
public:
    VGridLineSprite(int32_t RowHeight, const std::vector<int32_t>& Widths, TCellFactory Factory);

    // One cell per width, made by the factory for the missing columns, freed beyond them.
    void SetColumns(int32_t RowHeight, const std::vector<int32_t>& Widths);
    int32_t GetCellCount() const { return int32_t(Cells.size()); }
    // EListError outside 0..CellCount-1.
    VCellSprite* GetCell(int32_t Index) const;
    int32_t GetRowHeight() const { return RowHeight; }

protected:
    std::vector<VCellSprite*> Cells;  // also the row's children
    int32_t RowHeight = 0;
    TCellFactory Factory;
};

class VGridNormalSprite : public VGridLineSprite {
public:
    using VGridLineSprite::VGridLineSprite;
};

// The rows of a page, one above the other.
class VGridPageSprite : public AbstractSprite {
public:
    VGridPageSprite(TCellFactory Factory, int32_t Rows, int32_t Columns, int32_t RowHeight,
                    const std::vector<int32_t>& Widths);

    // A shorter width list repeats; an empty one gives widths of 0.
    void Rebuild(int32_t Rows, int32_t Columns, int32_t RowHeight, const std::vector<int32_t>& Widths);
    void SetUniformGrid(int32_t Rows, int32_t Columns, int32_t RowHeight, int32_t CellWidth);
    // One row of CellCount cells moved to the positions (cells without a position stay where the row
    // put them).
    void SetFreeLayout(int32_t CellCount, int32_t CellWidth, int32_t CellHeight, int32_t RowWidth, int32_t RowHeight,
                       const std::vector<TPoint>& Positions);
    VGridNormalSprite* AddRow();
    // Index is clamped to 0..RowCount.
    VGridNormalSprite* InsertRow(int32_t Index);
    void ClearRows();
    // EListError outside 0..RowCount-1.
    VGridNormalSprite* GetRow(int32_t Index) const;
    int32_t GetRowCount() const { return int32_t(Rows.size()); }
    int32_t GetColumnCount() const { return ColumnCount; }
    int32_t GetRowHeight() const { return RowHeight; }
    const std::vector<int32_t>& GetColumnWidths() const { return ColumnWidths; }
    int32_t TotalWidth() const;
    void HideAllCells();
    void ShowAllCells();

    std::function<void()> OnRowsChanged;

protected:
    std::vector<VGridNormalSprite*> Rows;  // also the page's children
    int32_t ColumnCount = 0;
    TCellFactory Factory;
    int32_t RowHeight = 0;
    std::vector<int32_t> ColumnWidths;
};

using TCountFilterEvent = Method<int32_t(int32_t Count)>;

class VPageListViewSprite : public AbstractSprite {
public:
    // The document and the page buttons are borrowed: the view stops using whichever is freed first.
    VPageListViewSprite(VCellDocument* Document, TCellFactory Factory);
    // Takes its handlers off a document and buttons that outlive it.
    ~VPageListViewSprite() override;

    // The number of items on the page shown.
    virtual int32_t Refresh();
    // Refreshes only when the index changes; past the end shows the last page.
    void SetPageIndex(int32_t Index);
    int32_t GetPageIndex() const { return PageIndex; }
    void FirstPage();
    void NextPage();
    void PrevPage();
    int32_t PageCount() const;
    bool IsFirstPage() const { return PageIndex < 1; }
    bool IsLastPage() const { return int64_t(PageIndex) >= int64_t(PageCount()) - 1; }
    void SetNextButton(AbstractSprite* Button);
    void SetPrevButton(AbstractSprite* Button);
    void SetAutoHidePageButtons(bool Value);
    void SetOnPageChange(TSpriteNotifyEvent Handler) { OnPageChange = Handler; }
    void SetColumnMajor(bool Value) { ColumnMajor = Value; }
    VGridPageSprite& GetGrid() { return *Grid; }
    VCellDocument* GetDocument() const;

    void Resize() override;

    // May free the view.
    TSpriteNotifyEvent OnPageChange;
    TCountFilterEvent OnCountFilter;

protected:
    // Called for every cell on refresh; nothing here.
    virtual void AssignCell(int32_t Index, VCellValue* Value);
    void UpdatePageButtons();

    VCellDocument* Document;               // not owned
    AbstractSprite* NextButton = nullptr;  // not owned
    AbstractSprite* PrevButton = nullptr;  // not owned
    bool AutoHidePageButtons = false;
    bool ColumnMajor = false;
    VGridPageSprite* Grid;
    int32_t PageIndex = 0;

private:
    int64_t PerPage() const;
    int32_t ItemCount() const;
    AbstractSprite* Live(AbstractSprite* Sprite, const std::weak_ptr<void>& Token) const;
    void DocumentChanged() { Refresh(); }
    void NextClick(AbstractSprite* Sender);
    void PrevClick(AbstractSprite* Sender);

    std::weak_ptr<void> documentAlive_;
    std::weak_ptr<void> nextAlive_;
    std::weak_ptr<void> prevAlive_;
};

}  // namespace morvek
