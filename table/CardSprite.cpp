/*
 * Implements the card sprites and hands. A card takes its picture from a fixed surface or a clip
 * frame and draws it flat or stretched, plain or tinted. The rotary card hands that flat picture
 * to a rotary sprite of its own, which turns and scales it; ImageDirty makes the next UpdateImage,
 * GetSurface or Draw check the source again. A hand owns its cards through one container child: it
 * sorts them with CardBefore, places them by start, step and group gap, then shifts them by the
 * alignment. The selectable hand keeps a set of selected cards, sends clicks to CardClicked and
 * moves unselected cards by the select offsets after each layout.
 */
#include "table/CardSprite.h"

#include <algorithm>

#include "sprites/Rounding.h"

namespace morvek {

namespace {

// The alpha a card pixel must exceed to take the mouse: the soft edge of the picture does not.
constexpr uint8_t kCardHitAlpha = 32;
// Pi / 180, so 180 degrees becomes pi radians.
constexpr double kDegreesToRadians = 0.017453292519943295;

}  // namespace

// ---- VCardSprite ---------------------------------------------------------------------------------

VCardSprite::VCardSprite(VBitmapClip* Clip, uint8_t CardNo) : CardNo(CardNo), Clip(Clip) {
    // Without a clip, Width and Height stay as AbstractSprite left them.
    if (Clip != nullptr) {
        Width = Clip->GetFrameWidth();
        Height = Clip->GetFrameHeight();
    }
}

// The size comes from the surface when one is given.
VCardSprite::VCardSprite(AbstractSurface* FixedSurface, uint8_t CardNo) : CardNo(CardNo), FixedSurface(FixedSurface) {
    if (FixedSurface != nullptr) {
        Width = FixedSurface->GetWidth();
        Height = FixedSurface->GetHeight();
    }
}

// AbstractSprite is default-constructed, so only the listed fields and the size carry over. Tint
// takes its default, kNoTint.
VCardSprite::VCardSprite(const VCardSprite& Other)
    : AbstractSprite(), Stretch(Other.Stretch), CardNo(Other.CardNo), Clip(Other.Clip),
      FixedSurface(Other.FixedSurface), ImageDirty(Other.ImageDirty) {
    Width = Other.Width;
    Height = Other.Height;
}

// CardImageIndex gives the frame, and the two checks send out-of-range frames to the back. With a
// 55-frame clip, index 60 gives 54. Any index above 54 is capped at 54, even without a clip. A
// negative index passes through, and GetSurface turns it into null.
int32_t VCardSprite::GetImageIndex() {
    const int32_t index = CardImageIndex(CardNo);
    if (Clip != nullptr && index >= Clip->FrameCount()) return kCardBackFrame;
    return index > kCardBackFrame ? kCardBackFrame : index;
}

// A flat card reads its frame at each GetSurface, so there is nothing to rebuild here.
void VCardSprite::UpdateImage() { ImageDirty = false; }

void VCardSprite::SetCardNumber(uint8_t Value) {
    if (Value == CardNo) return;
    // The dirty flag lets the rotary card load the new number's frame at its next UpdateImage.
    CardNo = Value;
    ImageDirty = true;
    Changed();
}

std::unique_ptr<VCardSprite> VCardSprite::Clone() {
    // This runs first so that the copy, which takes ImageDirty over, starts clean.
    UpdateImage();
    auto copy = std::make_unique<VCardSprite>(*this);
    copy->SetPosition(Left, Top);
    return copy;
}

AbstractSurface* VCardSprite::GetSurface() {
    // A fixed surface wins over the clip, whatever the card number.
    if (FixedSurface != nullptr) return FixedSurface;
    if (Clip == nullptr) return nullptr;
    const int32_t index = GetImageIndex();
    if (index < 0 || index >= Clip->FrameCount()) return nullptr;
    return Clip->GetFrame(index);
}

void VCardSprite::SetTint(uint32_t Value) {
    if (Value == Tint) return;
    Tint = Value;
    Changed();
}

void VCardSprite::SetStretch(bool Value) {
    if (Value == Stretch) return;
    Stretch = Value;
    Changed();
}

bool VCardSprite::HitTest(int32_t X, int32_t Y) {
    if (Width <= 0 || Height <= 0) return false;
    AbstractSurface* picture = GetSurface();
    if (picture == nullptr) return false;
    // When not stretched, the point is used as it is, and the picture's own size bounds the test.
    if (Stretch) {
        // The stretched picture covers the sprite: the point is taken back to the picture's pixels.
        X = int32_t(int64_t(X) * picture->GetWidth() / Width);
        Y = int32_t(int64_t(Y) * picture->GetHeight() / Height);
    }
    return picture->IsOpaqueAt(X, Y, kCardHitAlpha);
}

// The base drawing runs first and the card picture goes over it.
void VCardSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    AbstractSurface* picture = GetSurface();
    if (picture == nullptr || picture->IsEmpty()) return;
    AbstractCanvas& canvas = Surface.GetCanvas();
    const TRect source{0, 0, picture->GetWidth(), picture->GetHeight()};
    if (Stretch) {
        const TRect to = GetAbsoluteRect();
        // The plain draw is used only for kNoTint, at full alpha 255. Any other tint goes through
        // the modulated draw.
        if (Tint == kNoTint) {
            canvas.DrawRect(*picture, source, to, 255);
        } else {
            canvas.DrawModulatedRect(*picture, source, to, Tint, false);
        }
        return;
    }
    // Unstretched, the picture is drawn at its own size from the sprite's absolute top-left.
    const TPoint at = GetAbsolutePos();
    if (Tint == kNoTint) {
        canvas.Draw(*picture, at.X, at.Y, 255);
    } else {
        canvas.DrawModulated(*picture, at.X, at.Y, Tint, false);
    }
}

// ---- VRotaryCardSprite ---------------------------------------------------------------------------

VRotaryCardSprite::VRotaryCardSprite(VBitmapClip* Clip, uint8_t Mode, uint8_t CardNo) : VCardSprite(Clip, CardNo) {
    // FlatSurface calls the base GetSurface directly, so the rotary starts from the clip frame of
    // CardNo.
    Rotary = std::make_unique<VRotarySprite>(FlatSurface(), Mode);
    // Set so that the first UpdateImage compares the rotary's source with the current flat
    // picture.
    ImageDirty = true;
}

VRotaryCardSprite::~VRotaryCardSprite() = default;

void VRotaryCardSprite::Dirty() {
    ImageDirty = true;
    Changed();
}

void VRotaryCardSprite::SetAngle(double Degrees) {
    // 90 degrees becomes about 1.5708 radians. The flag is set even when the angle is unchanged.
    const double radians = Degrees * kDegreesToRadians;
    if (radians != Rotary->GetAngle()) Rotary->SetAngle(radians);
    Dirty();
}

void VRotaryCardSprite::SetMode(uint8_t Mode) {
    if (Mode != Rotary->GetMode()) Rotary->SetMode(Mode);
    Dirty();
}

void VRotaryCardSprite::SetMoving(bool Moving) {
    // Unlike the other setters, an unchanged value leaves the image clean.
    if (Moving == Rotary->GetMoving()) return;
    Rotary->SetMoving(Moving);
    Dirty();
}

void VRotaryCardSprite::SetScale(double Scale) {
    // Both scales are set together when either one differs.
    if (Scale != Rotary->GetScaleX() || Scale != Rotary->GetScaleY()) Rotary->SetScale(Scale);
    Dirty();
}

void VRotaryCardSprite::SetScaleX(double Scale) {
    if (Scale != Rotary->GetScaleX()) Rotary->SetScaleX(Scale);
    Dirty();
}

void VRotaryCardSprite::SetScaleY(double Scale) {
    if (Scale != Rotary->GetScaleY()) Rotary->SetScaleY(Scale);
    Dirty();
}

void VRotaryCardSprite::UpdateImage() {
    if (!ImageDirty) return;
    // The same picture is not turned again: only a new card number gives the rotary sprite work.
    AbstractSurface* flat = FlatSurface();
    if (flat != Rotary->GetSource()) Rotary->SetSource(flat);
    ImageDirty = false;
}

// A new rotary card gets a rotary sprite of its own rather than sharing this one. Mode comes
// through the constructor; scales, angle, stretch, surface, place and size are copied after it.
// Tint keeps its default.
std::unique_ptr<VCardSprite> VRotaryCardSprite::Clone() {
    UpdateImage();
    auto copy = std::make_unique<VRotaryCardSprite>(Clip, Rotary->GetMode(), CardNo);
    copy->FixedSurface = FixedSurface;
    copy->Stretch = Stretch;
    copy->Rotary->SetScaleX(Rotary->GetScaleX());
    copy->Rotary->SetScaleY(Rotary->GetScaleY());
    copy->Rotary->SetAngle(Rotary->GetAngle());
    copy->SetPosition(Left, Top);
    copy->Width = Width;
    copy->Height = Height;
    return copy;
}

AbstractSurface* VRotaryCardSprite::GetSurface() {
    UpdateImage();
    // Null when neither a fixed surface nor a clip frame gave the rotary a source.
    if (Rotary->GetSource() == nullptr) return nullptr;
    return &Rotary->GetRotatedSurface();
}

// With a frame of 80 by 110 and a sprite of 40 by 55, both scales become 0.5. Without Stretch, the
// scales set by hand stay.
void VRotaryCardSprite::Resize() {
    if (!Stretch || Clip == nullptr) return;
    const int32_t frameWidth = Clip->GetFrameWidth(), frameHeight = Clip->GetFrameHeight();
    if (frameWidth <= 0 || frameHeight <= 0) return;
    SetScaleX(double(Width) / frameWidth);
    SetScaleY(double(Height) / frameHeight);
}

bool VRotaryCardSprite::HitTest(int32_t X, int32_t Y) {
    if (Width <= 0 || Height <= 0) return false;
    AbstractSurface* turned = GetSurface();
    if (turned == nullptr) return false;
    // The point leaves sprite coordinates by removing this sprite's offsets and adding the rotary
    // sprite's, so it lands on the turned surface's pixels.
    return turned->IsOpaqueAt(X - GetOffsetX() + Rotary->GetOffsetX(), Y - GetOffsetY() + Rotary->GetOffsetY(),
                              kCardHitAlpha);
}

void VRotaryCardSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    UpdateImage();
    if (Rotary->GetSource() == nullptr) return;
    const TPoint at = GetAbsolutePos();
    Rotary->DrawAt(Surface, at.X + GetOffsetX(), at.Y + GetOffsetY(), true, Tint);
}

// ---- VHandCardSprite -----------------------------------------------------------------------------

VHandCardSprite::VHandCardSprite(int32_t CardWidth, double StepX, double StepY, double GroupGapX, double GroupGapY,
                                 int32_t CardHeight, double StartX, double StartY, bool Centred)
    : StepX(StepX), StepY(StepY), GroupGapX(GroupGapX), GroupGapY(GroupGapY), StartX(StartX), StartY(StartY),
      CardWidth(CardWidth), CardHeight(CardHeight), Centred(Centred) {
    // Align 2 centres the cards, 0 leaves them where PlaceCards put them.
    Align = Centred ? 2 : 0;
    Cards = AddChild(std::make_unique<VOwnerSprite>());
}

VCardSprite* VHandCardSprite::CardAt(int32_t Index) const {
    // The cast holds only while the container holds nothing but cards.
    return static_cast<VCardSprite*>(Cards->GetChildren().GetItem(Index));
}

bool VHandCardSprite::ContainsCard(const VCardSprite* Card) const {
    return Card != nullptr && Cards->GetChildren().IndexOf(Card) >= 0;
}

void VHandCardSprite::RemoveCard(VCardSprite* Card) {
    // A card of another hand, or null, is ignored.
    if (ContainsCard(Card)) Cards->DeleteChild(Card);
}

void VHandCardSprite::Refresh() {
    if (AutoSort) Sort();
    Layout();
}

void VHandCardSprite::Sort() {
    // The comparator holds the hand and the places before the sort, so nothing is shared between
    // hands; the order is total, as the sort needs.
    VSpriteList& list = Cards->GetChildren();
    std::vector<const AbstractSprite*> places;
    for (int32_t i = 0; i < list.Count(); ++i) places.push_back(list.GetItem(i));
    auto placeOf = [&places](const AbstractSprite* s) {
        return std::find(places.begin(), places.end(), s) - places.begin();
    };
    // Equal card numbers are ordered by left edge, then by place before the sort, so two distinct
    // sprites never compare as equal.
    list.Sort([this, &placeOf](AbstractSprite* a, AbstractSprite* b) {
        if (a == b) return 0;
        const uint8_t x = static_cast<VCardSprite*>(a)->GetCardNo(), y = static_cast<VCardSprite*>(b)->GetCardNo();
        if (CardBefore(x, y)) return -1;
        if (CardBefore(y, x)) return 1;
        if (a->GetLeft() != b->GetLeft()) return a->GetLeft() < b->GetLeft() ? -1 : 1;
        return placeOf(a) < placeOf(b) ? -1 : 1;
    });
}

// With StartX 10 and StepX 20.5, three cards land at 10, 30 (30.5 rounds half to even) and 51.
// With Reverse, place 0 takes the last card.
void VHandCardSprite::PlaceCards() {
    const int32_t count = CardCount();
    if (count == 0) return;
    double x = StartX, y = StartY;
    // Seeded with the first card's rectangle so that the min and max start from a real card.
    TRect covered{RoundHalfEven(x), RoundHalfEven(y), RoundHalfEven(x) + CardWidth, RoundHalfEven(y) + CardHeight};
    auto cardAtPlace = [&](int32_t k) { return CardAt(Reverse ? count - 1 - k : k); };
    for (int32_t k = 0; k < count; ++k) {
        VCardSprite* card = cardAtPlace(k);
        const int32_t left = RoundHalfEven(x), top = RoundHalfEven(y);
        card->SetPosition(left, top);
        card->SetWidth(CardWidth);
        card->SetHeight(CardHeight);
        covered.Left = std::min(covered.Left, left);
        covered.Top = std::min(covered.Top, top);
        covered.Right = std::max(covered.Right, left + CardWidth);
        covered.Bottom = std::max(covered.Bottom, top + CardHeight);
        // Between cards that IsGroupBreak separates, the group gap replaces the step; the base
        // hand never breaks.
        if (k + 1 < count && IsGroupBreak(card->GetCardNo(), cardAtPlace(k + 1)->GetCardNo())) {
            x += GroupGapX;
            y += GroupGapY;
        } else {
            x += StepX;
            y += StepY;
        }
    }
    AlignCards(covered, Align);
}

void VHandCardSprite::AlignCards(const TRect& Covered, uint8_t Alignment) {
    int32_t dx = 0, dy = 0;
    // With Width 300 and covered width 200, the room is 100: alignment 1 moves the cards by 100
    // and alignment 2 by 50. A room of 51 gives 25.5, which rounds to 26. Negative room moves the
    // cards left or up.
    const int32_t roomX = Width - (Covered.Right - Covered.Left), roomY = Height - (Covered.Bottom - Covered.Top);
    if (Alignment == 1) {
        dx = roomX;
        dy = roomY;
    } else if (Alignment == 2) {
        dx = RoundHalfEven(roomX / 2.0);
        dy = RoundHalfEven(roomY / 2.0);
    } else {
        return;
    }
    for (int32_t i = 0; i < CardCount(); ++i) {
        VCardSprite* card = CardAt(i);
        card->SetPosition(card->GetLeft() + dx, card->GetTop() + dy);
    }
}

void VHandCardSprite::Layout() { PlaceCards(); }

bool VHandCardSprite::CardBefore(uint8_t A, uint8_t B) { return HandCardSortKey(A) < HandCardSortKey(B); }

bool VHandCardSprite::IsGroupBreak(uint8_t, uint8_t) { return false; }

VCardSprite* VHandCardSprite::AddCard(std::unique_ptr<VCardSprite> Card) {
    // A null card adds nothing and returns null. The returned pointer stays with the container,
    // which owns the card.
    if (Card == nullptr) return nullptr;
    VCardSprite* raw = Cards->AddChild(std::move(Card));
    Refresh();
    return raw;
}

// With no card of the number, the first card numbered 0 goes instead. For example, removing 12
// from a hand of 5, 0, 0 removes the first 0.
void VHandCardSprite::RemoveCardByNumber(uint8_t CardNo) {
    VCardSprite* found = nullptr;
    for (int32_t i = 0; i < CardCount() && found == nullptr; ++i)
        if (CardAt(i)->GetCardNo() == CardNo) found = CardAt(i);
    for (int32_t i = 0; i < CardCount() && found == nullptr; ++i)
        if (CardAt(i)->GetCardNo() == 0) found = CardAt(i);
    if (found == nullptr) return;
    RemoveCard(found);
    Refresh();
}

void VHandCardSprite::Clear() {
    // Virtual, so the selectable hand also empties its selection here.
    ClearChildren();
    Refresh();
}

void VHandCardSprite::ClearChildren() { Cards->ClearChildren(); }

void VHandCardSprite::SetCentred(bool Value) {
    if (Value == Centred) return;
    Centred = Value;
    Align = Value ? 2 : 0;
    Layout();
}

void VHandCardSprite::SizeChanged() {
    // The container fills the hand, so the room AlignCards measures matches the hand's size.
    Cards->SetPosition(0, 0);
    Cards->SetWidth(Width);
    Cards->SetHeight(Height);
    AbstractSprite::SizeChanged();
    Layout();
}

// ---- VCtrlHandCardSprite -------------------------------------------------------------------------

void VCtrlHandCardSprite::DragStarted(VCardSprite* Card) {
    if (OnDragStart) OnDragStart(Card);
}

void VCtrlHandCardSprite::DragEnded(VCardSprite* Card) {
    if (OnDragEnd) OnDragEnd(Card);
}

TCardNoArray VCtrlHandCardSprite::GetHintCards(const TCardNoArray&, const TCardNoArray&) { return {}; }

// The base pair makes a click flip the card: unselected cards select, selected ones deselect.
bool VCtrlHandCardSprite::CanDeselect(VCardSprite* Card) { return IsSelected(Card); }

bool VCtrlHandCardSprite::CanSelect(VCardSprite* Card) { return !IsSelected(Card); }

bool VCtrlHandCardSprite::IsLegalPlay(const TCardNoArray&, const TCardNoArray&) { return true; }

void VCtrlHandCardSprite::SelectionChanged(VCardSprite* Card) {
    if (OnSelectionChanged) OnSelectionChanged(this, Card);
}

void VCtrlHandCardSprite::ToggleCard(VCardSprite* Card) {
    // Works only in input mode 1 and only for this hand's cards. Selecting runs AutoComplete
    // before telling the owner.
    if (InputMode != 1 || !ContainsCard(Card)) return;
    if (CanSelect(Card)) {
        Selection.insert(Card);
        AutoComplete();
        SelectionChanged(Card);
    } else if (CanDeselect(Card)) {
        Selection.erase(Card);
        SelectionChanged(Card);
    }
    Layout();
}

void VCtrlHandCardSprite::PlayRequested() {
    if (OnPlay) OnPlay(this);
}

void VCtrlHandCardSprite::RemoveCard(VCardSprite* Card) {
    // Dropped from the set first, so the selection never keeps a pointer to a card the container
    // has deleted.
    Selection.erase(Card);
    VHandCardSprite::RemoveCard(Card);
}

void VCtrlHandCardSprite::Sort() { VHandCardSprite::Sort(); }

// Unselected cards move, not selected ones. With SelectOffsetY 15, an unselected card at top 0
// goes to 15 and a selected one stays at 0, so it stands 15 above the rest.
void VCtrlHandCardSprite::RaiseSelection() {
    for (int32_t i = 0; i < CardCount(); ++i) {
        VCardSprite* card = CardAt(i);
        if (!IsSelected(card)) card->SetPosition(card->GetLeft() + SelectOffsetX, card->GetTop() + SelectOffsetY);
    }
}

void VCtrlHandCardSprite::Layout() {
    // PlaceCards sets every position afresh first, so the offsets never add up over repeated
    // layouts.
    VHandCardSprite::Layout();
    RaiseSelection();
}

VCardSprite* VCtrlHandCardSprite::AddCard(std::unique_ptr<VCardSprite> Card) {
    if (Card == nullptr) return nullptr;
    // The container gets the handler too, so a right click on the hand outside any card can also
    // request play. Both buttons are enabled for it.
    const auto handler = TSpriteNotifyEvent::Of<&VCtrlHandCardSprite::CardClicked>(this);
    Card->OnClick = handler;
    Card->ClickButtons = TMouseButtons{mbLeft, mbRight};
    Cards->OnClick = handler;
    Cards->ClickButtons = TMouseButtons{mbLeft, mbRight};
    return VHandCardSprite::AddCard(std::move(Card));
}

void VCtrlHandCardSprite::ClearChildren() {
    Selection.clear();
    VHandCardSprite::ClearChildren();
}

void VCtrlHandCardSprite::CardClicked(AbstractSprite* Sender) {
    if (InputMode != 1 || Sender == nullptr) return;
    if (Sender->LastButton == mbRight) {
        // The play is requested only when IsLegalPlay allows the selection; the base always does.
        if (IsSelectionLegal()) PlayRequested();
    } else if (Sender->LastButton == mbLeft && Sender != Cards) {
        // The container is no card: a left click on it toggles nothing.
        ToggleCard(static_cast<VCardSprite*>(Sender));
    }
}

void VCtrlHandCardSprite::AutoComplete() {
    const TCardNoArray hints = GetHintCards(GetHandCards(), GetSelectedCards());
    // Each hint selects the first unselected card of its number. A number that appears twice in
    // the hints selects two cards, and a number with no free card is skipped.
    for (uint8_t number : hints) {
        for (int32_t i = 0; i < CardCount(); ++i) {
            VCardSprite* card = CardAt(i);
            if (card->GetCardNo() != number || IsSelected(card)) continue;
            Selection.insert(card);
            SelectionChanged(card);
            break;
        }
    }
    Layout();
}

// Walks from the front and stops after Count cards; a Count of 0 or less selects none. Neither
// this method nor the next lays out, so the cards move at the next Layout.
void VCtrlHandCardSprite::SelectCardsOfNumber(uint8_t CardNo, int32_t Count) {
    for (int32_t i = 0; i < CardCount() && Count > 0; ++i) {
        VCardSprite* card = CardAt(i);
        if (card->GetCardNo() != CardNo || IsSelected(card)) continue;
        Selection.insert(card);
        --Count;
        SelectionChanged(card);
    }
}

void VCtrlHandCardSprite::DeselectCardsOfNumber(uint8_t CardNo, int32_t Count) {
    // Deselects from the back of the hand, the reverse of SelectCardsOfNumber.
    for (int32_t i = CardCount() - 1; i >= 0 && Count > 0; --i) {
        VCardSprite* card = CardAt(i);
        if (card->GetCardNo() != CardNo || !IsSelected(card)) continue;
        Selection.erase(card);
        --Count;
        SelectionChanged(card);
    }
}

TCardNoArray VCtrlHandCardSprite::GetSelectedCards() const {
    TCardNoArray cards;
    // Walks the hand rather than the unordered set, so the numbers come in hand order.
    for (int32_t i = 0; i < CardCount(); ++i)
        if (IsSelected(CardAt(i))) cards.push_back(CardAt(i)->GetCardNo());
    return cards;
}

TCardNoArray VCtrlHandCardSprite::GetHandCards() const {
    TCardNoArray cards;
    for (int32_t i = 0; i < CardCount(); ++i) cards.push_back(CardAt(i)->GetCardNo());
    return cards;
}

bool VCtrlHandCardSprite::IsSelectionLegal() { return IsLegalPlay(GetHandCards(), GetSelectedCards()); }

void VCtrlHandCardSprite::SetInputMode(uint8_t Mode) {
    // An unchanged mode keeps the selection. Any new mode drops it and lays out, so no card stays
    // raised.
    if (Mode == InputMode) return;
    InputMode = Mode;
    Selection.clear();
    Layout();
}

void VCtrlHandCardSprite::SetSelectOffsetY(int32_t Value) {
    if (Value == SelectOffsetY) return;
    SelectOffsetY = Value;
    Layout();
}

}  // namespace morvek
