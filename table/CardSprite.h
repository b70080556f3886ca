#pragma once

// Cards as sprites: one card (flat or turned and scaled), and the hand, a row of cards kept in
// order and laid out by a few numbers. The selectable hand keeps a set of selected cards, raises
// them and tells its owner about selection changes and play requests.

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "foundation/Method.h"
#include "graphics/GraphicInter.h"
#include "sprites/BitmapClip.h"
#include "sprites/Sprites.h"
#include "sprites/ZoomSprites.h"
#include "table/CardType.h"

namespace morvek {

// The frame of the card back in a card clip.
constexpr int32_t kCardBackFrame = 54;
// A tint of all ones draws the picture as it is.
constexpr uint32_t kNoTint = 0xFFFFFFFFu;

class VCardSprite : public AbstractSprite {
public:
    // Sized to the clip's frame (or the surface); neither is owned.
    VCardSprite(VBitmapClip* Clip, uint8_t CardNo);
    VCardSprite(AbstractSurface* FixedSurface, uint8_t CardNo);
    // Number, clip, surface, size and dirty flag of the other.
    explicit VCardSprite(const VCardSprite& Other);

    // The clip frame of the card; a number past the clip's frames shows the back, so no server byte
    // indexes past a clip.
    virtual int32_t GetImageIndex();
    virtual void UpdateImage();
    // Dirty and changed when it differs.
    virtual void SetCardNumber(uint8_t Value);
    // UpdateImage, then a copy on the same rectangle.
    virtual std::unique_ptr<VCardSprite> Clone();
    // The fixed surface, else the clip's frame (null when neither has one).
    virtual AbstractSurface* GetSurface();

    void SetTint(uint32_t Value);
    void SetStretch(bool Value);
    uint32_t GetTint() const { return Tint; }
    bool GetStretch() const { return Stretch; }
    uint8_t GetCardNo() const { return CardNo; }
    VBitmapClip* GetClip() const { return Clip; }
    bool GetImageDirty() const { return ImageDirty; }

    // False on an empty rectangle; else the picture's alpha above 32 at the point.
    bool HitTest(int32_t X, int32_t Y) override;
    void Draw(AbstractSurface& Surface) override;

protected:
    bool Stretch = false;
    uint8_t CardNo;
    VBitmapClip* Clip = nullptr;
    AbstractSurface* FixedSurface = nullptr;
    uint32_t Tint = kNoTint;
    bool ImageDirty = false;
};

// A card turned and scaled through a rotary sprite of its own.
class VRotaryCardSprite : public VCardSprite {
public:
    VRotaryCardSprite(VBitmapClip* Clip, uint8_t Mode, uint8_t CardNo);
    ~VRotaryCardSprite() override;

    // Degrees.
    void SetAngle(double Degrees);
    void SetMode(uint8_t Mode);
    void SetScale(double Scale);
    void SetScaleX(double Scale);
    void SetScaleY(double Scale);
    // See VRotarySprite::SetMoving.
    void SetMoving(bool Moving);
    VRotarySprite& GetRotary() { return *Rotary; }

    virtual int32_t GetOffsetX() { return 0; }
    virtual int32_t GetOffsetY() { return 0; }

    void UpdateImage() override;
    std::unique_ptr<VCardSprite> Clone() override;
    AbstractSurface* GetSurface() override;
    // With Stretch the scales fit the frame to the sprite.
    void Resize() override;
    bool HitTest(int32_t X, int32_t Y) override;
    void Draw(AbstractSurface& Surface) override;

protected:
    void Dirty();
    // The clip's picture of the card, not turned.
    AbstractSurface* FlatSurface() { return VCardSprite::GetSurface(); }

    std::unique_ptr<VRotarySprite> Rotary;
};

// The container of a hand's cards.
class VOwnerSprite : public AbstractSprite {};

class VHandCardSprite : public AbstractSprite {
public:
    VHandCardSprite(int32_t CardWidth, double StepX, double StepY, double GroupGapX, double GroupGapY,
                    int32_t CardHeight, double StartX, double StartY, bool Centred);

    virtual void RemoveCard(VCardSprite* Card);
    // Sort (with AutoSort), then Layout.
    virtual void Refresh();
    virtual void Sort();
    virtual void Layout();
    // True when A goes before B.
    virtual bool CardBefore(uint8_t A, uint8_t B);
    // True when a group ends between A and the following B.
    virtual bool IsGroupBreak(uint8_t A, uint8_t B);
    // Takes the card, then Refresh.
    virtual VCardSprite* AddCard(std::unique_ptr<VCardSprite> Card);
    // The first card of the number, else the first hidden one, then Refresh; nothing when neither.
    virtual void RemoveCardByNumber(uint8_t CardNo);

    // Every card goes (the container stays), then Refresh.
    void Clear();
    void SetCentred(bool Value);
    void SetAutoSort(bool Value) { AutoSort = Value; }
    int32_t CardCount() const { return Cards->GetChildren().Count(); }
    VCardSprite* CardAt(int32_t Index) const;
    VOwnerSprite* GetCards() const { return Cards; }
    bool GetCentred() const { return Centred; }

    void SizeChanged() override;
    void ClearChildren() override;

    bool AutoSort = true;
    uint8_t Align = 0;  // 0 none, 1 right and bottom, 2 centred
    double StepX, StepY;
    double GroupGapX, GroupGapY;
    double StartX, StartY;
    int32_t CardWidth, CardHeight;
    bool Reverse = false;

protected:
    // Places every card (a card's order index is its place, or from the end with Reverse).
    void PlaceCards();
    // Moves every card by the alignment's share of the room left around the covered area.
    void AlignCards(const TRect& Covered, uint8_t Alignment);
    bool ContainsCard(const VCardSprite* Card) const;

    VOwnerSprite* Cards;
    bool Centred = false;
};

using TCardSelectionEvent = Method<void(AbstractSprite* Sender, VCardSprite* Card)>;

class VCtrlHandCardSprite : public VHandCardSprite {
public:
    using VHandCardSprite::VHandCardSprite;

    // The order key of this game's hand (higher goes first).
    static int32_t CardOrderKey(uint8_t CardNo) { return morvek::CardOrderKey(CardNo); }

    // Drag hooks: nothing at this table starts a drag.
    virtual void DragStarted(VCardSprite* Card);
    virtual void DragEnded(VCardSprite* Card);
    virtual AbstractSprite* DragMarker() { return nullptr; }
    virtual int32_t DragTargetIndex(int32_t, int32_t) { return 0; }
    virtual int32_t DragDrop(VCardSprite*, int32_t) { return 0; }

    // Card numbers to add to the selection (none here).
    virtual TCardNoArray GetHintCards(const TCardNoArray& HandCards, const TCardNoArray& SelectedCards);
    virtual bool CanDeselect(VCardSprite* Card);
    virtual bool CanSelect(VCardSprite* Card);
    // Always legal here.
    virtual bool IsLegalPlay(const TCardNoArray& HandCards, const TCardNoArray& SelectedCards);
    virtual void ToggleCard(VCardSprite* Card);
    virtual void PlayRequested();

    void RemoveCard(VCardSprite* Card) override;
    void Sort() override;
    void Layout() override;
    VCardSprite* AddCard(std::unique_ptr<VCardSprite> Card) override;
    void ClearChildren() override;

    void AutoComplete();
    void SelectCardsOfNumber(uint8_t CardNo, int32_t Count);
    void DeselectCardsOfNumber(uint8_t CardNo, int32_t Count);
    // In hand order.
    TCardNoArray GetSelectedCards() const;
    TCardNoArray GetHandCards() const;
    bool IsSelectionLegal();
    bool IsSelected(const VCardSprite* Card) const { return Selection.count(const_cast<VCardSprite*>(Card)) != 0; }
    int32_t SelectedCount() const { return int32_t(Selection.size()); }

    // Any change clears the selection and lays out again.
    void SetInputMode(uint8_t Mode);
    uint8_t GetInputMode() const { return InputMode; }
    void SetSelectOffsetY(int32_t Value);
    int32_t GetSelectOffsetY() const { return SelectOffsetY; }
    void SetOnSelectionChanged(TCardSelectionEvent Event) { OnSelectionChanged = Event; }
    void SetOnPlay(TSpriteNotifyEvent Event) { OnPlay = Event; }

    int32_t SelectOffsetX = 0;
    TSpriteNotifyEvent OnDragStart;
    TSpriteNotifyEvent OnDragEnd;

protected:
    // The click handler of every card and of the container.
    void CardClicked(AbstractSprite* Sender);
    void SelectionChanged(VCardSprite* Card);
    // Adds the offsets to every card that is not selected.
    void RaiseSelection();

    std::unordered_set<VCardSprite*> Selection;
    uint8_t InputMode = 0;
    int32_t SelectOffsetY = 0;
    TCardSelectionEvent OnSelectionChanged;
    TSpriteNotifyEvent OnPlay;
};

// This game's order (jokers, 2s, aces, kings ... 3s) and no group breaks.
class VNoColorCtrlHandCardSprite : public VCtrlHandCardSprite {
public:
    using VCtrlHandCardSprite::VCtrlHandCardSprite;

    bool CardBefore(uint8_t A, uint8_t B) override { return CardOrderKey(A) > CardOrderKey(B); }
    bool IsGroupBreak(uint8_t, uint8_t) override { return false; }
};

}  // namespace morvek
