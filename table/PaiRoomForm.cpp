/*
 * Builds and keeps the sprites of a card table screen: background, rule picture, seat panels,
 * countdowns, hands, card areas, turn buttons, quick-talk panels, place flags and speech bubbles.
 * Most pieces come from a getter that returns the sprite already held in its TKept handle, or else
 * makes it, places it from a layout constant and adds it to the sprite engine or as a child of the
 * background. Per-seat pieces sit in arrays indexed by Position, and every public entry checks
 * ValidPosition first. Background children can only be added once the background exists, so the
 * constructor makes it first. Bubbles are built by MakePopup, then filled by item helpers whose
 * rows come from ItemY.
 */
#include "table/PaiRoomForm.h"

#include <algorithm>

#include "graphics/graphicFactoryInter.h"
#include "sprites/EffectSurfaces.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "table/DesktopCardsMgr.h"
#include "table/GamePicLookup.h"
#include "table/InRoomType.h"
#include "table/LPSelectSprite.h"
#include "table/MVHandCard_Liang.h"
#include "table/MorvekHandCardSprite.h"
#include "table/NGCountDownSprite.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerScoreMgr.h"
#include "table/ShortCutSprite.h"
#include "table/SvrReplace.h"
#include "table/WorkBox.h"

namespace morvek {
namespace {

// Item rows of a bubble: the first value for the side and top seats, the second for the own seat.
int32_t ItemY(int32_t Position, int32_t Others, int32_t Own) { return Position == 0 ? Own : Others; }

// Where a sprite of the width starts when it is centred on x Centre.
int32_t CentredOn(int32_t Centre, int32_t Width) { return Centre - Width / 2; }

// Pairs of {kind, frame}: ShowLiangPaiPopup adds an item for each pair whose kind equals the
// requested one, so kind 9 gets frame 2, and a kind not listed gives a bubble with no text item.
constexpr int32_t kLiangPaiKinds[][2] = {{1, 0}, {2, 1}, {3, 3}, {9, 2}};
// Frames of the ItemBtnHintText_LP clip shown by PassPopup and CardsLeftPopup.
constexpr int32_t kPassFrame = 5;
constexpr int32_t kCardsLeftFrame = 4;
// X offsets inside a bubble: text items, the count number and the sign that follows it.
constexpr int32_t kTextItemX = 11;
constexpr int32_t kCountNumberX = 21;
constexpr int32_t kCountSignX = 84;
// Box of the fee number in ShowFeePopup; the width is also used to centre it inside the bubble.
constexpr int32_t kFeeNumberWidth = 100;
constexpr int32_t kFeeNumberHeight = 36;
constexpr int32_t kFeeDigitAdvance = 12;
// Passed to both shown-cards sprites as their vertical step.
constexpr double kShownCardsGroupStepY = 18.0;

}  // namespace

// ---- VHitPaiHint ------------------------------------------------------------------------------------------

VHitPaiHint::VHitPaiHint(VGameBase& GameBase) : GameBase(GameBase) {
    // The picture starts at kSwing / 2 inside a sprite kSwing pixels wider than itself, so it has
    // kSwing / 2 pixels of room on each side.
    Picture = AddChild(std::make_unique<VBitmapSprite>(LookUpGamePicture(GameBase, "HintPaiHint")));
    Picture->SetLeft(kSwing / 2);
    SetWidth(Picture->GetWidth() + kSwing);
    SetHeight(Picture->GetHeight());
}

// Moves the picture one pixel per update and turns at the ends: from kSwing / 2 moving left it
// reaches 0 after kSwing / 2 updates, then takes kSwing updates to reach kSwing and turns again.
void VHitPaiHint::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    // The base update runs even while paused, so pausing only stops the swing.
    if (Paused || Picture == nullptr) return;
    if (MovingLeft) {
        // Clamped so the picture never passes the edge; reaching the edge flips the direction on
        // the same update.
        Picture->SetLeft(std::max(0, Picture->GetLeft() - 1));
        if (Picture->GetLeft() == 0) MovingLeft = false;
    } else {
        Picture->SetLeft(std::min(kSwing, Picture->GetLeft() + 1));
        if (Picture->GetLeft() == kSwing) MovingLeft = true;
    }
}

// ---- VPaiRoomForm: construction -----------------------------------------------------------------------------

VPaiRoomForm::VPaiRoomForm(VGameBase& GameBase, TPaiShiData* Data) : gameBase_(GameBase), data_(Data) {
    // The background is made first because AddToBackground returns null while background_ is
    // empty, and the rule picture and the score board below both depend on it.
    auto background = std::make_unique<VBitmapSprite>(FindPicture("BackGround"));
    background->SetPosition(0, 0);
    background->SetWidth(kScreenWidth);
    background->SetHeight(kScreenHeight);
    background_.Set(AddToEngine(std::move(background)));
    auto rule = std::make_unique<VBitmapSprite>(FindPicture("Rule"));
    rule->SetPosition(kRulePlace.X, kRulePlace.Y);
    rule_.Set(AddToBackground(std::move(rule)));
    // Creates the score board as a background child behind the others.
    ScoreBoard();
}

// Bubbles made by CreateDunPopup are not auto-freed, so their handles are released here; the play
// hint is hidden and paused first.
VPaiRoomForm::~VPaiRoomForm() {
    HidePlayHint();
    for (TKept<VPopupSprite>& popup : dunPopups_) popup.Release();
}

VSpriteEngine& VPaiRoomForm::Engine() const { return *gameBase_.GetEngine(); }

// The dynamic_cast yields null when the named clip is not a VBitmapClip; callers pass the result
// on as given.
VBitmapClip* VPaiRoomForm::FindClip(const char* Name) const {
    return dynamic_cast<VBitmapClip*>(gameBase_.GetClips().Find(Name));
}

AbstractSurface* VPaiRoomForm::FindPicture(const char* Name) const { return LookUpGamePicture(gameBase_, Name); }

template <typename T>
T* VPaiRoomForm::AddToEngine(std::unique_ptr<T> Sprite) {
    return Engine().AddSprite(std::move(Sprite));
}

template <typename T>
T* VPaiRoomForm::AddToBackground(std::unique_ptr<T> Sprite) {
    AbstractSprite* background = background_.Get();
    // Without a background (freed with the engine) there is nowhere to put it.
    if (background == nullptr) return nullptr;
    // Ownership moves to the background, which becomes the sprite's parent.
    return background->AddChild(std::move(Sprite));
}

AbstractSprite* VPaiRoomForm::Background() const { return background_.Get(); }
VBitmapSprite* VPaiRoomForm::RulePicture() const { return rule_.Get(); }

// ---- Signs and buttons of the engine -------------------------------------------------------------------------

VBitmapSprite* VPaiRoomForm::ShowCentredSign(TKept<VBitmapSprite>& Kept, const char* Name) {
    // A sign already held is returned as is, so repeated Show calls never add a second copy.
    if (VBitmapSprite* sign = Kept.Get()) return sign;
    auto sign = std::make_unique<VBitmapSprite>(FindPicture(Name));
    // Centred horizontally on the screen at row kSignTop and disabled.
    sign->SetPosition(CentredOn(kScreenWidth / 2, sign->GetWidth()), kSignTop);
    sign->SetEnabled(false);
    return Kept.Set(AddToEngine(std::move(sign)));
}

VBitmapSprite* VPaiRoomForm::ShowBeginSign() { return ShowCentredSign(beginSign_, "BeginSign"); }
void VPaiRoomForm::RemoveBeginSign() { beginSign_.Release(); }
VBitmapSprite* VPaiRoomForm::ShowQueueWaiting() { return ShowCentredSign(queueWaiting_, "QueueWaiting"); }
void VPaiRoomForm::RemoveQueueWaiting() { queueWaiting_.Release(); }
VBitmapSprite* VPaiRoomForm::BeginSign() const { return beginSign_.Get(); }
VBitmapSprite* VPaiRoomForm::QueueWaitingSign() const { return queueWaiting_.Get(); }

// Frames 0 and 1 of the clip become the button's states; the result is null when the background is
// chosen but does not exist.
VButtonSprite* VPaiRoomForm::MakeButton(const char* Clip, TPoint Place, bool OnBackground) {
    auto button = std::make_unique<VButtonSprite>(FindClip(Clip), 0, 1);
    button->AutoSize();
    button->SetPosition(Place.X, Place.Y);
    return OnBackground ? AddToBackground(std::move(button)) : AddToEngine(std::move(button));
}

// Made once; later calls return the same button until RemoveStartButton releases it.
VButtonSprite* VPaiRoomForm::ShowStartButton() {
    if (VButtonSprite* button = startButton_.Get()) return button;
    return startButton_.Set(MakeButton("BtnStart", kStartButtonPlace, false));
}

void VPaiRoomForm::RemoveStartButton() { startButton_.Release(); }
VButtonSprite* VPaiRoomForm::StartButton() const { return startButton_.Get(); }

// ---- Seats ---------------------------------------------------------------------------------------------------

VRoomPlayerInfoSprite* VPaiRoomForm::CreatePanel(int32_t Position) {
    // Invalid positions give null; an existing panel is returned unchanged.
    if (!ValidPosition(Position)) return nullptr;
    if (VRoomPlayerInfoSprite* panel = panels_[size_t(Position)].Get()) return panel;
    std::unique_ptr<VRoomPlayerInfoSprite> panel;
    // Position chooses the panel type: 0 bottom, 1 right, 2 top (disabled), and the remaining
    // valid seat left.
    switch (Position) {
        case 0: {
            // A spectator has no experience of his own at this table.
            const bool experience = data_ == nullptr || !data_->IsSpectator();
            panel = MakePlayerInfo<VBottomPlayerInfoSprite>(gameBase_, false, experience);
            break;
        }
        case 1: panel = MakePlayerInfo<VRightPlayerInfoSprite>(gameBase_, false); break;
        case 2:
            panel = MakePlayerInfo<VTopPlayerInfoSprite>(gameBase_, false, false);
            panel->SetEnabled(false);
            break;
        default: panel = MakePlayerInfo<VLeftPlayerInfoSprite>(gameBase_, false); break;
    }
    const TPoint place = kPanelPlaces[Position];
    panel->SetPosition(place.X, place.Y);
    return panels_[size_t(Position)].Set(AddToEngine(std::move(panel)));
}

VRoomPlayerInfoSprite* VPaiRoomForm::SeatPanel(int32_t Position) const {
    return ValidPosition(Position) ? panels_[size_t(Position)].Get() : nullptr;
}

// The countdown is made once per seat, placed from kCountdownPlaces and disabled.
VNGCountDownSprite* VPaiRoomForm::CreateCountdown(int32_t Position) {
    if (!ValidPosition(Position)) return nullptr;
    VNGCountDownSprite* countdown = countdowns_[size_t(Position)].Get();
    if (countdown == nullptr) {
        auto made = std::make_unique<VNGCountDownSprite>(FindClip("CountNum"), FindClip("CountDownBg"));
        const TPoint place = kCountdownPlaces[Position];
        made->SetPosition(place.X, place.Y);
        made->SetEnabled(false);
        countdown = countdowns_[size_t(Position)].Set(AddToEngine(std::move(made)));
    }
    // The partner's countdown shows the play hint at its mark.
    if (Position == 2) CreatePlayHint();
    return countdown;
}

VNGCountDownSprite* VPaiRoomForm::Countdown(int32_t Position) const {
    return ValidPosition(Position) ? countdowns_[size_t(Position)].Get() : nullptr;
}

// Seat signs are children of the seat's panel, so CreatePanel must run first; without a panel
// nothing is kept and the next call tries again. Signs start hidden.
VBitmapSprite* VPaiRoomForm::SeatSign(std::array<TKept<VBitmapSprite>, kPositions>& Signs, int32_t Position,
                                      const char* Name) {
    if (!ValidPosition(Position)) return nullptr;
    if (VBitmapSprite* sign = Signs[size_t(Position)].Get()) return sign;
    VRoomPlayerInfoSprite* panel = SeatPanel(Position);
    if (panel == nullptr) return nullptr;
    auto sign = std::make_unique<VBitmapSprite>(FindPicture(Name));
    const TPoint place = kSeatSignPlaces[Position];
    sign->SetPosition(place.X, place.Y);
    sign->SetVisible(false);
    return Signs[size_t(Position)].Set(panel->AddChild(std::move(sign)));
}

VBitmapSprite* VPaiRoomForm::BreakLineSign(int32_t Position) {
    return SeatSign(breakLineSigns_, Position, "BreakLine");
}
VBitmapSprite* VPaiRoomForm::RunAwaySign(int32_t Position) { return SeatSign(runAwaySigns_, Position, "RunAway"); }
VBitmapSprite* VPaiRoomForm::LeaveSign(int32_t Position) { return SeatSign(leaveSigns_, Position, "Leave"); }

// ---- Cards ---------------------------------------------------------------------------------------------------

VHandCardSprite* VPaiRoomForm::CreateDeck() {
    if (VHandCardSprite* deck = deck_.Get()) return deck;
    // Every card 2 pixels above the one before, each of the picture's own size: the layout gives
    // every card the hand's card size, so a size of 0 would leave the deck invisible.
    AbstractSurface* back = FindPicture("DealCard");
    const int32_t width = back != nullptr ? back->GetWidth() : 0;
    const int32_t height = back != nullptr ? back->GetHeight() : 0;
    auto deck = std::make_unique<VHandCardSprite>(width, 0.0, -2.0, 0.0, 0.0, height, 0.0, 0.0, false);
    deck->SetAutoSort(false);
    deck->SetPosition(kDeckPlace.X, kDeckPlace.Y);
    // kDeckCards backs, each showing the DealCard picture with card value 0.
    for (int32_t i = 0; i < kDeckCards; ++i) deck->AddCard(std::make_unique<VCardSprite>(back, uint8_t(0)));
    // The deck is held in deckOwned_ with no parent until PutDeckOnBackground; deck_ only points
    // at it.
    deckOwned_ = std::move(deck);
    return deck_.Set(deckOwned_.get());
}

// A deck never put on the background is destroyed here, with deck_ cleared first so it never
// points at a freed sprite; a placed deck is released through its handle.
void VPaiRoomForm::RemoveDeck() {
    if (deckOwned_ != nullptr) {
        deck_.Set(nullptr);
        deckOwned_.reset();
        return;
    }
    deck_.Release();
}

void VPaiRoomForm::PutDeckOnBackground() {
    // Without a background the deck stays owned here; after the move deckOwned_ is empty, so
    // RemoveDeck takes the Release path.
    if (deckOwned_ == nullptr || background_.Get() == nullptr) return;
    deck_.Set(AddToBackground(std::move(deckOwned_)));
}

VHandCardSprite* VPaiRoomForm::Deck() const { return deck_.Get(); }

// Indexes kHandRects without a check; CreateHand validates Position before calling.
VHandCardSprite* VPaiRoomForm::MakeHandSprite(int32_t Position) {
    std::unique_ptr<VHandCardSprite> hand;
    const TRect rect = kHandRects[Position];
    switch (Position) {
        case 0: {
            // The own hand reads its card-number badge from BottomCardNumber at y 94; the
            // partner's hand below uses smaller 53 by 70 cards, TopCardNumber, and is disabled.
            auto own = std::make_unique<VMorvekHandCardSprite>(14, 20, 36, 3, 0.0, kCardWidth, kCardHeight, 13,
                                                               FindClip("BottomCardNumber"));
            own->SetBadgeY(94);
            hand = std::move(own);
            break;
        }
        case 2: {
            auto partner =
                std::make_unique<VMorvekHandCardSprite>(12, 17, 30, 2, 0.0, 53, 70, 13, FindClip("TopCardNumber"));
            partner->SetBadgeY(97);
            partner->SetBadgeOffsetX(10);
            partner->SetEnabled(false);
            hand = std::move(partner);
            break;
        }
        default:
            // The side seats' backs stand in a column, a gap between groups.
            hand = std::make_unique<VHandCardSprite>(46, 0.0, 12.0, 0.0, 10.0, 53, 0.0, 0.0, true);
            break;
    }
    // Every hand keeps its cards in the given order and is sized to its rectangle.
    hand->SetAutoSort(false);
    hand->SetPosition(rect.Left, rect.Top);
    hand->SetWidth(rect.Right - rect.Left);
    hand->SetHeight(rect.Bottom - rect.Top);
    return AddToBackground(std::move(hand));
}

VHandCardSprite* VPaiRoomForm::CreateHand(int32_t Position) {
    if (!ValidPosition(Position)) return nullptr;
    // Any earlier hand and shown cards of the seat are released first, so each call gives a fresh
    // sprite.
    RemoveHand(Position);
    VHandCardSprite* hand = hands_[size_t(Position)].Set(MakeHandSprite(Position));
    // The own place flag is a background child added earlier, so it is brought back above the new
    // hand.
    if (Position == 0)
        if (VSpriteWithBitmapClip* flag = PlaceFlag(0)) flag->BringToFront();
    return hand;
}

void VPaiRoomForm::RemoveHand(int32_t Position) {
    if (!ValidPosition(Position)) return;
    hands_[size_t(Position)].Release();
    shownCards_[size_t(Position)].Release();
}

VHandCardSprite* VPaiRoomForm::Hand(int32_t Position) const {
    return ValidPosition(Position) ? hands_[size_t(Position)].Get() : nullptr;
}

// Null when the seat holds another hand type, as the side seats do.
VMorvekHandCardSprite* VPaiRoomForm::OwnHand() const { return dynamic_cast<VMorvekHandCardSprite*>(Hand(0)); }
VMorvekHandCardSprite* VPaiRoomForm::PartnerHand() const { return dynamic_cast<VMorvekHandCardSprite*>(Hand(2)); }

VMVHandCard_Liang* VPaiRoomForm::CreateShownCards(int32_t Position) {
    // Only the side seats have shown cards; RemoveHand releases both the seat's hand and any
    // earlier shown cards, so the seat ends up with the shown cards alone.
    if (Position != 1 && Position != 3) return nullptr;
    RemoveHand(Position);
    std::unique_ptr<VMVHandCard_Liang> shown;
    if (Position == 1)
        shown = std::make_unique<VMVHandCard_Liang_Right>(FindClip("CardsEx"), 0.0, kShownCardsGroupStepY,
                                                          FindClip("LeftNum"));
    else
        shown = std::make_unique<VMVHandCard_Liang_Left>(FindClip("CardsEx"), 0.0, kShownCardsGroupStepY,
                                                         FindClip("LeftNum"));
    const TPoint place = kShownCardsPlaces[Position];
    shown->SetPosition(place.X, place.Y);
    shown->SetEnabled(false);
    return shownCards_[size_t(Position)].Set(AddToBackground(std::move(shown)));
}

VMVHandCard_Liang* VPaiRoomForm::ShownCards(int32_t Position) const {
    return ValidPosition(Position) ? shownCards_[size_t(Position)].Get() : nullptr;
}

VHandCardSprite* VPaiRoomForm::DunArea(int32_t Position) {
    if (!ValidPosition(Position)) return nullptr;
    if (VHandCardSprite* area = dunAreas_[size_t(Position)].Get()) return area;
    // The own area starts its row 13 pixels in; it is sized by the table screen when cards come.
    const double startX = Position == 0 ? 13.0 : 0.0;
    auto area = std::make_unique<VHandCardSprite>(kCardWidth, 15.0, 0.0, 10.0, 0.0, kCardHeight, startX, 0.0, true);
    area->SetAutoSort(false);
    area->SetEnabled(false);
    const TRect rect = kDunAreaRects[Position];
    const int32_t width = rect.Right - rect.Left;
    // For the own seat rect.Left is used as the centre: a Left of 400 and a width of 300 give a
    // left edge of 250; other seats start at rect.Left.
    area->SetPosition(Position == 0 ? CentredOn(rect.Left, width) : rect.Left, rect.Top);
    area->SetWidth(width);
    area->SetHeight(rect.Bottom - rect.Top);
    return dunAreas_[size_t(Position)].Set(AddToBackground(std::move(area)));
}

// False for an invalid seat or an area not made yet.
bool VPaiRoomForm::DunAreaHasCards(int32_t Position) const {
    if (!ValidPosition(Position)) return false;
    const VHandCardSprite* area = dunAreas_[size_t(Position)].Get();
    return area != nullptr && area->CardCount() > 0;
}

// Same layout as the dun areas, its row starting at x 0, made once until RemoveBaseCardArea.
VHandCardSprite* VPaiRoomForm::BaseCardArea() {
    if (VHandCardSprite* area = baseCards_.Get()) return area;
    auto area = std::make_unique<VHandCardSprite>(kCardWidth, 15.0, 0.0, 10.0, 0.0, kCardHeight, 0.0, 0.0, true);
    area->SetAutoSort(false);
    area->SetPosition(kBaseCardRect.Left, kBaseCardRect.Top);
    area->SetWidth(kBaseCardRect.Right - kBaseCardRect.Left);
    area->SetHeight(kBaseCardRect.Bottom - kBaseCardRect.Top);
    return baseCards_.Set(AddToBackground(std::move(area)));
}

void VPaiRoomForm::RemoveBaseCardArea() { baseCards_.Release(); }

// Made once, scaled, centred horizontally at kDeskCardsTop and disabled.
VDesktopCardsMgr* VPaiRoomForm::DeskCards() {
    if (VDesktopCardsMgr* desk = deskCards_.Get()) return desk;
    auto desk = std::make_unique<VDesktopCardsMgr>(gameBase_);
    desk->SetScale(kDeskCardsScale);
    desk->SetWidth(kDeskCardsWidth);
    desk->SetHeight(kDeskCardsHeight);
    desk->SetPosition(CentredOn(kScreenWidth / 2, kDeskCardsWidth), kDeskCardsTop);
    desk->SetEnabled(false);
    return deskCards_.Set(AddToEngine(std::move(desk)));
}

// The card is sized to the table's card size, and the caller owns it.
std::unique_ptr<VCardSprite> VPaiRoomForm::MakeCard(uint8_t Card) {
    auto card = std::make_unique<VCardSprite>(FindClip("Cards"), Card);
    card->SetWidth(kCardWidth);
    card->SetHeight(kCardHeight);
    return card;
}

std::unique_ptr<VRotaryCardSprite> VPaiRoomForm::MakeRotaryCard(uint8_t Card) {
    auto card = std::make_unique<VRotaryCardSprite>(FindClip("Cards"), uint8_t(2), Card);
    card->SetWidth(kCardWidth);
    card->SetHeight(kCardHeight);
    // Stretch lets the clip frame scale to the set card size.
    card->SetStretch(true);
    return card;
}

// The deck is sent back only once it has a parent; the rule goes last, so it ends up behind the
// deck.
void VPaiRoomForm::SendDeckToBack() {
    if (VHandCardSprite* deck = deck_.Get(); deck != nullptr && deck->GetParent() != nullptr) deck->SendToBack();
    if (VBitmapSprite* rule = rule_.Get()) rule->SendToBack();
}

// ---- Buttons of the turn --------------------------------------------------------------------------------------

VButtonSprite* VPaiRoomForm::PlayButton() {
    // Kept on the background and brought to front on each call so it stays above children added
    // later.
    VButtonSprite* button = playButton_.Get();
    if (button == nullptr) button = playButton_.Set(MakeButton("BtnHitPai", kPlayButtonPlace, true));
    if (button != nullptr) button->BringToFront();
    return button;
}

void VPaiRoomForm::RemovePlayButton() { playButton_.Release(); }

// Unlike the play button this one is added to the engine.
VButtonSprite* VPaiRoomForm::PassButton() {
    VButtonSprite* button = passButton_.Get();
    if (button == nullptr) button = passButton_.Set(MakeButton("BtnGiveUp", kPassButtonPlace, false));
    button->BringToFront();
    return button;
}

void VPaiRoomForm::RemovePassButton() { passButton_.Release(); }

// Small variants follow the same pattern: play on the background, pass on the engine.
VButtonSprite* VPaiRoomForm::SmallPlayButton() {
    VButtonSprite* button = smallPlayButton_.Get();
    if (button == nullptr) button = smallPlayButton_.Set(MakeButton("smallBtnHitPai", kSmallPlayButtonPlace, true));
    if (button != nullptr) button->BringToFront();
    return button;
}

VButtonSprite* VPaiRoomForm::SmallPassButton() {
    VButtonSprite* button = smallPassButton_.Get();
    if (button == nullptr) button = smallPassButton_.Set(MakeButton("smallBtnGiveUp", kSmallPassButtonPlace, false));
    button->BringToFront();
    return button;
}

// ---- The rest of the table --------------------------------------------------------------------------------------

VprWorkBox* VPaiRoomForm::WorkBox() {
    if (VprWorkBox* box = workBox_.Get()) return box;
    // Made on top of the screen; its clear button and user list then come above it.
    VprWorkBox* added = workBox_.Set(VWorkBox::Create<VprWorkBox>(gameBase_, "WaitRoom"));
    added->SetPosition(kWorkBoxPlace.X, kWorkBoxPlace.Y);
    return added;
}

// Sent to the back on each call, so it sits behind the other background children.
VPlayerScoreMgr* VPaiRoomForm::ScoreBoard() {
    VPlayerScoreMgr* board = scoreBoard_.Get();
    if (board == nullptr) board = scoreBoard_.Set(AddToBackground(std::make_unique<VPlayerScoreMgr>(gameBase_)));
    if (board != nullptr) board->SendToBack();
    return board;
}

// Made once on the background and brought to front on every call.
VLPSelectSprite* VPaiRoomForm::LPSelect() {
    VLPSelectSprite* select = lpSelect_.Get();
    if (select == nullptr) {
        auto made = std::make_unique<VLPSelectSprite>(gameBase_);
        made->SetPosition(kLPSelectPlace.X, kLPSelectPlace.Y);
        select = lpSelect_.Set(AddToBackground(std::move(made)));
    }
    if (select != nullptr) select->BringToFront();
    return select;
}

// Made once; RemoveServerReplace releases it.
VSvrReplace* VPaiRoomForm::ServerReplace() {
    if (VSvrReplace* notice = serverReplace_.Get()) return notice;
    return serverReplace_.Set(VSvrReplace::Create(gameBase_));
}

void VPaiRoomForm::RemoveServerReplace() { serverReplace_.Release(); }

// Any earlier flag of the seat is released first; Value is the frame of FlagYouJi shown.
VSpriteWithBitmapClip* VPaiRoomForm::ShowPlaceFlag(int32_t Position, int32_t Value) {
    if (!ValidPosition(Position)) return nullptr;
    RemovePlaceFlag(Position);
    auto flag = std::make_unique<VSpriteWithBitmapClip>(FindClip("FlagYouJi"), Value);
    flag->AutoSize();
    // For the own seat kPlaceFlagTops[0] is the bottom edge, so a flag 40 high with a value of 500
    // starts at 460; other seats use it as the top.
    const int32_t top = Position == 0 ? kPlaceFlagTops[0] - flag->GetHeight() : kPlaceFlagTops[Position];
    flag->SetPosition(CentredOn(kPlaceFlagCentres[Position], flag->GetWidth()), top);
    return placeFlags_[size_t(Position)].Set(AddToBackground(std::move(flag)));
}

void VPaiRoomForm::RemovePlaceFlag(int32_t Position) {
    if (ValidPosition(Position)) placeFlags_[size_t(Position)].Release();
}

// Keeps only the given seat's flag; an invalid Position clears every seat's flag.
void VPaiRoomForm::ClearOtherPlaceFlags(int32_t Position) {
    for (int32_t p = 0; p < kPositions; ++p)
        if (p != Position) RemovePlaceFlag(p);
}

VSpriteWithBitmapClip* VPaiRoomForm::PlaceFlag(int32_t Position) const {
    return ValidPosition(Position) ? placeFlags_[size_t(Position)].Get() : nullptr;
}

// Each of the two buttons and two panels is made only if missing, and all start hidden; both
// buttons report to QuickButtonClick.
void VPaiRoomForm::CreateQuickButtons() {
    const auto hidden = [](auto* sprite) {
        if (sprite != nullptr) sprite->SetVisible(false);
        return sprite;
    };
    // Places a panel, adds it to the engine and hides it.
    const auto panelAt = [&](auto panel, TPoint place) {
        panel->SetPosition(place.X, place.Y);
        return hidden(AddToEngine(std::move(panel)));
    };
    if (questionButton_.Get() == nullptr) {
        VButtonSprite* button = questionButton_.Set(hidden(MakeButton("BtnQuestion", kQuestionButtonPlace, false)));
        button->OnClick = TSpriteNotifyEvent::Of<&VPaiRoomForm::QuickButtonClick>(this);
    }
    if (questionPanel_.Get() == nullptr)
        questionPanel_.Set(panelAt(std::make_unique<VShortCut_Question>(gameBase_), kQuestionPanelPlace));
    if (answerButton_.Get() == nullptr) {
        VButtonSprite* button = answerButton_.Set(hidden(MakeButton("BtnAnswer", kAnswerButtonPlace, false)));
        button->OnClick = TSpriteNotifyEvent::Of<&VPaiRoomForm::QuickButtonClick>(this);
    }
    if (answerPanel_.Get() == nullptr)
        answerPanel_.Set(panelAt(std::make_unique<VShortCut_Answer>(gameBase_), kAnswerPanelPlace));
}

// The OnQuickButton handler runs first, then the matching panel toggles: a visible one fades out,
// a hidden one fades in after the other panel is hidden at once. An unknown sender only reorders
// the buttons.
void VPaiRoomForm::QuickButtonClick(AbstractSprite* Button) {
    if (OnQuickButton) OnQuickButton(this, Button);
    VButtonSprite* question = questionButton_.Get();
    VButtonSprite* answer = answerButton_.Get();
    VShortcut_Base* own = nullptr;
    VShortcut_Base* other = nullptr;
    if (Button != nullptr && Button == question) {
        own = questionPanel_.Get();
        other = answerPanel_.Get();
    } else if (Button != nullptr && Button == answer) {
        own = answerPanel_.Get();
        other = questionPanel_.Get();
    }
    if (own != nullptr) {
        if (own->GetVisible()) {
            own->FadeOut();
        } else {
            if (other != nullptr && other->GetVisible()) other->SetVisible(false);
            own->FadeIn();
        }
    }
    // Both buttons go to the front last so a shown panel never covers them.
    if (question != nullptr) question->BringToFront();
    if (answer != nullptr) answer->BringToFront();
}

VShortCut_Answer* VPaiRoomForm::AnswerPanel() const { return answerPanel_.Get(); }
VShortCut_Question* VPaiRoomForm::QuestionPanel() const { return questionPanel_.Get(); }
VButtonSprite* VPaiRoomForm::AnswerButton() const { return answerButton_.Get(); }
VButtonSprite* VPaiRoomForm::QuestionButton() const { return questionButton_.Get(); }

// Centred on the screen, hidden and paused until ShowPlayHint.
VHitPaiHint* VPaiRoomForm::CreatePlayHint() {
    if (VHitPaiHint* hint = playHint_.Get()) return hint;
    auto hint = std::make_unique<VHitPaiHint>(gameBase_);
    hint->SetPosition(CentredOn(kScreenWidth / 2, hint->GetWidth()), CentredOn(kScreenHeight / 2, hint->GetHeight()));
    hint->SetVisible(false);
    hint->SetPaused(true);
    return playHint_.Set(AddToEngine(std::move(hint)));
}

VHitPaiHint* VPaiRoomForm::PlayHint() const { return playHint_.Get(); }

// Brought to front before showing so it is drawn above sprites added since it was made.
void VPaiRoomForm::ShowPlayHint() {
    VHitPaiHint* hint = playHint_.Get();
    if (hint == nullptr) return;
    hint->BringToFront();
    hint->SetVisible(true);
    hint->SetPaused(false);
}

// Pausing stops VHitPaiHint::Update from moving the picture while hidden.
void VPaiRoomForm::HidePlayHint() {
    VHitPaiHint* hint = playHint_.Get();
    if (hint == nullptr) return;
    hint->SetVisible(false);
    hint->SetPaused(true);
}

// ---- Speech bubbles ---------------------------------------------------------------------------------------

VPopupSprite* VPaiRoomForm::MakePopup(int32_t Position, int32_t HoldMs, bool Small, bool AutoFree) {
    // An invalid seat gives null, and every bubble helper then returns null too; Small picks the
    // layout table, and AutoFree is passed straight to the popup.
    if (!ValidPosition(Position)) return nullptr;
    const TBubbleLayout& layout = Small ? kSmallBubbles[Position] : kBubbles[Position];
    auto popup = std::make_unique<VPopupSprite>(FindPicture(layout.Picture), layout.Origin.X, layout.Origin.Y,
                                                kPopupShowMs, HoldMs, kPopupHideMs, AutoFree);
    popup->SetPosition(layout.Place.X, layout.Place.Y);
    return AddToEngine(std::move(popup));
}

// Stretch makes the frame scale with the item's rectangle as the bubble grows and shrinks.
void VPaiRoomForm::AddFrameItem(VPopupSprite& Popup, const char* Clip, int32_t Frame, int32_t X, int32_t Y) {
    auto item = std::make_unique<VSpriteWithBitmapClip>(FindClip(Clip), Frame);
    item->AutoSize();
    // The item grows out of the origin and shrinks back: its frame scales with its rectangle.
    item->SetStretch(true);
    Popup.AddItem(std::move(item), X, Y);
}

// The number and the DunZhang sign share one row: y 41 for other seats, 26 for the own seat.
void VPaiRoomForm::AddCountItems(VPopupSprite& Popup, int32_t Position, int64_t Count, int32_t DunFrame) {
    const int32_t y = ItemY(Position, 41, 26);
    Popup.AddItem(PopupNumber(Count), kCountNumberX, y);
    AddFrameItem(Popup, "DunZhang", DunFrame, kCountSignX, y);
}

VPopupSprite* VPaiRoomForm::PassPopup(int32_t Position) {
    VPopupSprite* popup = MakePopup(Position, kPopupHoldMs, false, true);
    if (popup != nullptr) AddFrameItem(*popup, "ItemBtnHintText_LP", kPassFrame, kTextItemX, ItemY(Position, 41, 22));
    return popup;
}

VPopupSprite* VPaiRoomForm::CardsLeftPopup(int32_t Position) {
    VPopupSprite* popup = MakePopup(Position, kPopupHoldMs, false, true);
    if (popup != nullptr)
        AddFrameItem(*popup, "ItemBtnHintText_LP", kCardsLeftFrame, kTextItemX, ItemY(Position, 41, 22));
    return popup;
}

// Returns the bubble even when no kind matched.
VPopupSprite* VPaiRoomForm::ShowLiangPaiPopup(int32_t Position, int32_t Kind) {
    VPopupSprite* popup = MakePopup(Position, kPopupHoldMs, false, true);
    if (popup == nullptr) return nullptr;
    for (const auto& [kind, frame] : kLiangPaiKinds)
        if (kind == Kind) AddFrameItem(*popup, "ItemBtnHintText_LP", frame, kTextItemX, ItemY(Position, 41, 22));
    return popup;
}

// Same layout as ShowDunPopup but with DunZhang frame 1, and the bubble frees itself.
VPopupSprite* VPaiRoomForm::ShowCardCountPopup(int32_t Position, int64_t Count) {
    VPopupSprite* popup = MakePopup(Position, kPopupHoldMs, false, true);
    if (popup != nullptr) AddCountItems(*popup, Position, Count, 1);
    return popup;
}

VPopupSprite* VPaiRoomForm::ShowFeePopup(int32_t Position, int64_t Fee) {
    VPopupSprite* popup = MakePopup(Position, kPopupHoldMs, false, true);
    if (popup == nullptr) return nullptr;
    AbstractSurface* text = FindPicture("SvMoneyText");
    const int32_t textWidth = text != nullptr ? text->GetWidth() : 0;
    // Centred horizontally: with a bubble 240 wide a text 100 wide starts at 70; a missing picture
    // counts as width 0.
    popup->AddSurfaceItem(text, (popup->GetWidth() - textWidth) / 2, ItemY(Position, 35, 15));
    auto number = std::make_unique<VBmpNumberSprite>(FindClip("countnum"), Fee);
    number->SetWidth(kFeeNumberWidth);
    number->SetHeight(kFeeNumberHeight);
    number->SetAlignment(2);
    number->SetDigitAdvance(kFeeDigitAdvance);
    popup->AddItem(std::move(number), (popup->GetWidth() - kFeeNumberWidth) / 2, ItemY(Position, 70, 50));
    return popup;
}

VPopupSprite* VPaiRoomForm::ShowQuestionPopup(int32_t Position, int32_t Item) {
    // Items 0, 1, 2, 8 and any negative item use the small bubble; an item inside kQuestionFrames
    // picks its frame there, any other gets kOtherQuestionFrame, so -1 gives a small bubble with
    // the fallback frame.
    const bool small = Item < 3 || Item == 8;
    VPopupSprite* popup = MakePopup(Position, kTalkHoldMs, small, true);
    if (popup == nullptr) return nullptr;
    const int32_t frame =
        Item >= 0 && Item < int32_t(std::size(kQuestionFrames)) ? kQuestionFrames[Item] : kOtherQuestionFrame;
    if (small)
        AddFrameItem(*popup, "ItemBtnHintText_Q", frame, -10, ItemY(Position, 30, 16));
    else
        AddFrameItem(*popup, "ItemBtnHintText_Q", frame, 6, ItemY(Position, 42, 27));
    return popup;
}

VPopupSprite* VPaiRoomForm::ShowAnswerPopup(int32_t Position, int32_t Item) {
    VPopupSprite* popup = MakePopup(Position, kTalkHoldMs, true, true);
    if (popup == nullptr) return nullptr;
    // The item is the frame itself when in 0 to kAnswerItems - 1; any other uses
    // kOtherAnswerFrame, always in a small bubble.
    const int32_t frame = Item >= 0 && Item < kAnswerItems ? Item : kOtherAnswerFrame;
    AddFrameItem(*popup, "ItemBtnHintText_A", frame, 25, ItemY(Position, 27, 14));
    return popup;
}

// Dun bubbles do not free themselves; the previous one is released first so each seat holds at
// most one, and the destructor releases the rest.
VPopupSprite* VPaiRoomForm::CreateDunPopup(int32_t Position, bool Small) {
    if (!ValidPosition(Position)) return nullptr;
    RemoveDunPopup(Position);
    return dunPopups_[size_t(Position)].Set(MakePopup(Position, kPopupHoldMs, Small, false));
}

VPopupSprite* VPaiRoomForm::ShowDunPopup(int32_t Position, int64_t Count) {
    VPopupSprite* popup = CreateDunPopup(Position, false);
    if (popup != nullptr) AddCountItems(*popup, Position, Count, 0);
    return popup;
}

void VPaiRoomForm::RemoveDunPopup(int32_t Position) {
    if (ValidPosition(Position)) dunPopups_[size_t(Position)].Release();
}

VPopupSprite* VPaiRoomForm::DunPopup(int32_t Position) const {
    return ValidPosition(Position) ? dunPopups_[size_t(Position)].Get() : nullptr;
}

// Draws the number once into its own transparent surface of the number box size and returns a
// stretching picture of it; the temporary number sprite is discarded at return.
std::unique_ptr<VBitmapSprite> VPaiRoomForm::PopupNumber(int64_t Value) {
    VBitmapClip* clip = FindClip("PopupCardNumber");
    VBmpNumberSprite number(clip, Value);
    number.SetDigitAdvance(kPopupNumberAdvance);
    number.SetAlignment(2);
    number.SetWidth(kPopupNumberWidth);
    number.SetHeight(kPopupNumberHeight);
    std::unique_ptr<AbstractSurface> picture = gameBase_.GetFactory().CreateSurface();
    picture->SetTransparent(true);
    SizeCache(*picture, kPopupNumberWidth, kPopupNumberHeight);
    const int32_t frameWidth = clip != nullptr ? clip->GetFrameWidth() : 0;
    // Widened: a long number's digits may not fit, and the left edge then goes negative.
    const int64_t left = (int64_t(kPopupNumberWidth) - int64_t(DigitCount(Value, false)) * frameWidth) / 2;
    number.DrawAt(*picture, int32_t(std::max<int64_t>(left, INT32_MIN)), 0);
    // The surface leaves its unique_ptr here, and SetOwnsSurface makes the sprite responsible for
    // it.
    auto sprite = std::make_unique<VBitmapSprite>(picture.release());
    sprite->SetOwnsSurface(true);
    sprite->SetStretch(true);
    return sprite;
}

// Counts decimal digits plus one for a minus sign or a requested plus: 0 gives 1 (2 with plus),
// -120 gives 4, 45 with plus gives 3, and the most negative int64 gives 20.
int32_t VPaiRoomForm::DigitCount(int64_t Value, bool WithPlus) {
    if (Value == 0) return WithPlus ? 2 : 1;
    // Unsigned: the magnitude of the most negative value does not fit.
    uint64_t magnitude = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
    int32_t digits = 0;
    for (; magnitude != 0; magnitude /= 10) ++digits;
    return digits + (Value < 0 || WithPlus ? 1 : 0);
}

}  // namespace morvek
