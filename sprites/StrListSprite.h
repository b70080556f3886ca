#pragma once

// A list that shows a window of rows over a list of strings: one label per visible row, a selected
// row, hover highlighting and an optional scroll bar it borrows. A coloured list keeps one font
// colour per item; the user list reports the clicked name.
//
// Items are GBK bytes from the server, shown as plain text and compared byte for byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "graphics/GraphicInter.h"
#include "graphics/Q_DrawText.h"
#include "sprites/LabelSprites.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/Sprites.h"

namespace morvek {

class VStrListSprite;

// The items of a list.
using VStrListSpriteDoc = std::vector<std::string>;

using TStrListSelectEvent = Method<void(AbstractSprite* Sender, int32_t Index)>;
using TUserSelectEvent = Method<void(const std::string& Name)>;

// One row: a label that fills itself when selected or hovered.
class VStrListCellSprite : public VLabelSprite {
public:
    VStrListCellSprite();
    ~VStrListCellSprite() override;

    // Each re-stamps the row when different.
    void SetSelected(bool Value);
    void SetItemIndex(int32_t Value) { ItemIndex = Value; }
    void SetUseImages(bool Value);
    void SetHoverImage(AbstractSurface* Value);
    void SetSelectedImage(AbstractSurface* Value);
    void SetHoverColor(TARGBColor32 Value);
    void SetSelectedColor(TARGBColor32 Value);
    void SetHoverTextEnabled(bool Value) { HoverTextEnabled = Value; }
    void SetHoverTextColor(TARGBColor32 Value) { HoverTextColor = Value; }
    // The row's font in the given colour; a hovered row with hover text keeps showing the hover
    // colour and restores this one when the pointer leaves.
    void AssignFont(const TQFont& Value);

    bool GetSelected() const { return Selected; }
    int32_t GetItemIndex() const { return ItemIndex; }
    TARGBColor32 GetHoverColor() const { return HoverColor; }
    TARGBColor32 GetSelectedColor() const { return SelectedColor; }

    void Draw(AbstractSurface& Surface) override;

protected:
    void HoverChanged(AbstractSprite* Sender);

    bool Selected = false;
    int32_t ItemIndex = -1;
    bool UseImages = false;
    AbstractSurface* HoverImage = nullptr;     // not owned
    AbstractSurface* SelectedImage = nullptr;  // not owned
    TARGBColor32 HoverColor = 0;
    TARGBColor32 SelectedColor = 0;
    TARGBColor32 SavedFontColor = 0;
    bool HoverTextEnabled = false;
    TARGBColor32 HoverTextColor = 0;
    bool hoverTextShown_ = false;
};

class VStrListSprite : public AbstractSprite {
public:
    VStrListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows);
    // Takes its handler off a bar that outlives it.
    ~VStrListSprite() override;

    // The index the item went to (with Unique, the index of the equal item already there).
    int32_t Add(const std::string& S);
    virtual int32_t Insert(int32_t Index, const std::string& S);
    // Nothing outside 0..Count-1.
    virtual void Delete(int32_t Index);
    virtual void Clear();
    int32_t GetCount() const { return int32_t(Doc.size()); }
    // False (and S untouched) outside 0..Count-1.
    bool GetItem(int32_t Index, std::string& S) const;
    // -1 when no item equals S.
    int32_t IndexOfText(const std::string& S) const;
    // Clamped to -1..Count-1.
    void SetItemIndex(int32_t Index);
    int32_t GetItemIndex() const { return ItemIndex; }
    void SetRowCount(int32_t N);
    int32_t GetVisibleRows() const { return int32_t(Cells.size()); }
    // Borrowed: the list stops using a bar that has been freed.
    void AttachScrollBar(VScrollBarSprite* Bar, bool PlaceAtRight);
    VScrollBarSprite* GetScrollBar() const;
    void SetUnique(bool Value) { Unique = Value; }
    // Reaches the rows at the next refresh.
    void SetHoverColor(TARGBColor32 Value) { HoverColor = Value; }
    // Reaches every row at once.
    void SetSelectedColor(TARGBColor32 Value);
    TARGBColor32 GetHoverColor() const { return HoverColor; }
    TARGBColor32 GetSelectedColor() const { return SelectedColor; }
    void SetHoverText(bool Enabled, TARGBColor32 Color);
    void SetImages(bool Use, AbstractSurface* Hover, AbstractSurface* Selected);
    void SetFontSize(int32_t Value) { Font.SetSize(Value); }
    void SetFontColor(TARGBColor32 Value) { Font.SetColor(Value); }
    TARGBColor32 GetFontColor() const { return Font.Color(); }
    TQFont& GetFont() { return Font; }
    void SaveSelection();
    void RestoreSelection();
    void SetOnSelect(TStrListSelectEvent Handler) { OnSelect = Handler; }
    int32_t GetRowWidth() const { return RowWidth; }
    int32_t GetRowHeight() const { return RowHeight; }
    VStrListCellSprite* GetRow(int32_t Row) const { return Cells.at(size_t(Row)); }
    const VStrListSpriteDoc& GetItems() const { return Doc; }

    virtual void Refresh();

    // Handlers may free the list.
    TStrListSelectEvent OnSelect;
    TSpriteNotifyEvent OnRefresh;

protected:
    virtual std::unique_ptr<VStrListCellSprite> CreateCell();
    virtual void UpdateCell(int32_t Row, int32_t Item);
    // UpdateCell with the font colour the item shows in.
    void ApplyCell(int32_t Row, int32_t Item, TARGBColor32 Color);
    void CellClick(AbstractSprite* Sender);
    void BarScrolled(AbstractSprite* Sender);
    void FontChanged(TQFont*) { Refresh(); }
    // An attached bar gets the range the items need, at the given position.
    void ResetBarRange(int32_t Position);

    bool HoverTextEnabled = false;
    TARGBColor32 HoverTextColor = 0;
    bool SavedHasSelection = false;
    std::string SavedText;
    int32_t SavedScroll = 0;
    VScrollBarSprite* ScrollBar = nullptr;  // not owned; valid while barAlive_ holds
    int32_t RowWidth;
    int32_t RowHeight;
    int32_t ItemIndex = -1;
    TQFont Font;
    VStrListSpriteDoc Doc;
    std::vector<VStrListCellSprite*> Cells;
    int32_t TopIndex = 0;
    bool Unique = false;
    TARGBColor32 HoverColor = 0xFFFFEEA0;
    TARGBColor32 SelectedColor = 0xFFF0C080;
    bool UseImages = false;
    AbstractSurface* HoverImage = nullptr;     // not owned
    AbstractSurface* SelectedImage = nullptr;  // not owned

private:
    std::weak_ptr<void> barAlive_;
};

class VColorStrListSprite : public VStrListSprite {
public:
    VColorStrListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows);

    int32_t AddColored(const std::string& S, TARGBColor32 Color);
    int32_t InsertColored(int32_t Index, const std::string& S, TARGBColor32 Color);
    void Delete(int32_t Index) override;
    void Clear() override;
    // The colour item Index shows in.
    TARGBColor32 ItemColor(int32_t Index) const;

protected:
    void UpdateCell(int32_t Row, int32_t Item) override;

    std::vector<TARGBColor32> Colors;
};

class VwbUserListSprite : public VColorStrListSprite {
public:
    VwbUserListSprite(int32_t Width, int32_t RowHeight, int32_t VisibleRows);

    // The callers give each kind of name its own colour (TColor, blue in the high byte).
    int32_t AddName1(const std::string& S, TColor Color);
    int32_t AddName2(const std::string& S, TColor Color);
    int32_t AddName3(const std::string& S, TColor Color);
    int32_t AddName4(const std::string& S, TColor Color);
    void SetOnUserSelect(TUserSelectEvent Handler) { OnUserSelect = Handler; }

    // May free the list.
    TUserSelectEvent OnUserSelect;

private:
    void Selected(AbstractSprite* Sender, int32_t Index);
};

}  // namespace morvek
