/*
 * Shows each play on the table in three steps that must run in order: ShowPlay, then FlyIn, then
 * Scatter. ShowPlay builds a hidden row sprite in the engine holding the new play, drops the
 * oldest plays once the table is full, works out where the row starts and lands, adds a bomb for
 * four or more cards, and adds hidden copies of the cards as the manager's children at the landing
 * place. FlyIn returns an action that shows the row, flies it, and on landing dims the previous
 * play, shows the copies and frees the row. Scatter picks random targets for the previous play's
 * cards at once; its action sets off the bomb, turns and moves those cards, snaps them into place
 * after a second and records the play's size for the next round. Each delayed step checks weak
 * life tokens first, because the manager, row, bomb or cards may be freed before it runs.
 */
#include "table/DesktopCardsMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/CommonTool.h"

namespace morvek {

namespace {

// Where the row of a play first shows, by view position, on the 800-pixel table.
constexpr int32_t kTableWidth = 800;
// The card spacing inside a flying row; ShowPlay sets it on each row before adding cards.
constexpr int32_t kRowStep = 13;
// Applied at landing to every card of the previous play except point cards.
constexpr uint32_t kOldPlayTint = 0xFFC0C0FC;
constexpr int32_t kBombFrameMs = 150;
// One hour, so the fire keeps burning until ReleaseBomb frees the bomb at the next play,
// ClearChildren or destruction.
constexpr int32_t kBombPlayMs = 3600000;
constexpr int32_t kBombRaise = 18;     // the bomb's bottom lies this far below the row's
constexpr int32_t kNumeralRaise = 10;  // the numeral's bottom above the bomb's
constexpr int32_t kMaxPush = 50;       // a pushed card moves at most this far sideways
// The wait before Scatter snaps cards to their targets, and also the cap on each push's base
// length. A push can still get up to 99 ms more, so it may be cut short by the snap.
constexpr int32_t kSettleMs = 1000;
// Each action begins with this sleep, so its first functor runs only once the action is ticked,
// not while it is being built.
constexpr int32_t kShowDelayMs = 1;
constexpr int32_t kHoldMs = 400;

// An action that sleeps Sprite for Ms; ActionThen chains the next step after it.
TActionPtr Wait(AbstractSprite* Sprite, int32_t Ms) {
    return MakeAction<TAnimationAction>(Sprite, std::make_unique<VSleepAnimation>(Ms));
}

TFunctorPtr Do(std::function<void()> Call) { return MakeAction<TPointersParamsFunctor>(std::move(Call)); }

// True while the object that issued the token still exists; deferred callbacks check this before
// using a raw pointer.
bool Living(const std::weak_ptr<void>& Life) { return !Life.expired(); }

// Flies the row while running on the manager: it starts with the manager's next tick, whatever
// the order of the two sprites in the engine.
class TRowFlight : public VSimpleMoveAnimation {
public:
    // Takes the row's life token at once; with a null row, the flight ends on its first step.
    TRowFlight(AbstractSprite* Row, const TRect& From, const TRect& To, int32_t Ms)
        : VSimpleMoveAnimation(From, To, Ms), row_(Row) {
        if (Row != nullptr) life_ = Row->Alive();
    }
    // Ignores the sprite it runs on (the manager) and moves the row instead; once the row is
    // freed, it reports the flight done.
    bool Step(AbstractSprite*, int32_t Ms) override {
        if (row_ == nullptr || life_.expired()) return true;
        return VSimpleMoveAnimation::Step(row_, Ms);
    }

private:
    AbstractSprite* row_;
    std::weak_ptr<void> life_;
};

}  // namespace

// Numbers outside 1..52 are never point cards, whatever their rank.
bool IsPointCard(uint8_t CardNo) {
    if (CardNo < 1 || CardNo > 52) return false;
    const int32_t rank = CardRank(CardNo);
    return rank == 5 || rank == 10 || rank == 13;
}

// ---- VCardMgrSprite ------------------------------------------------------------------------------

VRotaryCardSprite* VCardMgrSprite::AddCard(uint8_t CardNo) {
    auto card = std::make_unique<VRotaryCardSprite>(Clip, 2, CardNo);
    card->SetScale(Scale);
    VRotaryCardSprite* raw = AddChild(std::move(card));
    // The n-th card sits at (n - 1) × Step; with Step 13 the third card is at x = 26.
    raw->SetPosition((Children.Count() - 1) * Step, 0);
    Resize();
    return raw;
}

void VCardMgrSprite::SetScale(double Value) {
    Scale = Value;
    for (int32_t i = 0; i < Children.Count(); ++i) {
        auto* card = static_cast<VRotaryCardSprite*>(Children.GetItem(i));
        card->SetScale(Value);
        card->SetPosition(i * Step, 0);
    }
    Resize();
}

// Resize is an override, so the flag stops SetWidth/SetHeight from re-entering it.
void VCardMgrSprite::Resize() {
    // The row's size always follows its cards; a size set from outside is taken back.
    if (resizing_ || Clip == nullptr) return;
    resizing_ = true;
    // An empty row is still one card wide. For example, a 71-pixel frame at scale 0.9 gives
    // int(63.9) = 63, and five cards at Step 13 give 4 × 13 + 63 = 115.
    const int32_t cards = std::max(Children.Count(), 1);
    SetWidth((cards - 1) * Step + int32_t(Clip->GetFrameWidth() * Scale));
    SetHeight(int32_t(Clip->GetFrameHeight() * Scale));
    resizing_ = false;
}

// ---- VRotaryCardSpriteEx -------------------------------------------------------------------------

void VRotaryCardSpriteEx::Reset() {
    Angle = 0;
    TargetRect = {};
    StartRect = {};
    Scattered = 0;
}

// ---- VBombSprite ---------------------------------------------------------------------------------

VBombSprite::VBombSprite(VGamePicRes& GameBase, int32_t Count)
    : VStrMotiveFrame(GameBase.GetClips().GetClip("BombFire"), kBombFrameMs), GameBase(GameBase) {
    Width = Clip->GetFrameWidth();
    Height = Clip->GetFrameHeight();
    BombCount = Count;
    // For a count outside 4..12, SetCount returns early, so BombCount (set above) holds the count
    // but no numeral is drawn.
    SetCount(Count);
}

VSpriteWithBitmapClip* VBombSprite::AddNumeral(int32_t Frame) {
    auto numeral = std::make_unique<VSpriteWithBitmapClip>(GameBase.GetClips().GetClip("BombNum"), Frame);
    numeral->AutoSize();
    numeral->IgnoreMouse = true;
    return AddChild(std::move(numeral));
}

void VBombSprite::SetCount(int32_t Count) {
    // An out-of-range count keeps the numerals already shown.
    if (Count < 4 || Count > 12) return;
    BombCount = Count;
    // The old numerals go before the new ones are added, so at most two are ever children.
    if (First != nullptr) First->Release();
    if (Second != nullptr) Second->Release();
    Second = nullptr;
    // Count 7 uses frame 6; count 12 uses frame 9 followed by frame 1.
    First = AddNumeral(Count <= 10 ? Count - 1 : 9);
    if (Count > 10) Second = AddNumeral(Count - 11);
    const int32_t total = First->GetWidth() + (Second != nullptr ? Second->GetWidth() : 0);
    const int32_t x = (Width - total) / 2;
    First->SetPosition(x, Height - kNumeralRaise - First->GetHeight());
    if (Second != nullptr) Second->SetPosition(x + First->GetWidth(), Height - kNumeralRaise - Second->GetHeight());
}

// ---- the animations ------------------------------------------------------------------------------

bool VRotaryMoveAnimation::Step(AbstractSprite* Sprite, int32_t Ms) {
    // Negative ticks add nothing, and elapsed time never passes the duration; a duration of 0 or
    // less turns the card fully at once.
    ElapsedMs = std::min(ElapsedMs + std::max(Ms, 0), std::max(DurationMs, 0));
    if (auto* card = dynamic_cast<VRotaryCardSprite*>(Sprite); card != nullptr) {
        const double part = DurationMs > 0 ? double(ElapsedMs) / DurationMs : 1.0;
        // For example, Angle 60 at 250 of 1000 ms gives trunc(15.0) = 15 degrees.
        card->SetAngle(std::trunc(Angle * part));
        card->SetMoving(ElapsedMs < DurationMs);
    }
    // The base gets the raw tick, but the end is judged by this class's own clamped counter.
    VSimpleMoveAnimation::Step(Sprite, Ms);
    return ElapsedMs >= DurationMs;
}

// The sprite is placed before the alpha step, and the animation ends when the rectangles do; the
// alpha step's result is ignored.
bool VAlphaMoveAnimation::Step(AbstractSprite* Sprite, int32_t Ms) {
    Rects.Advance(Ms);
    if (!Sprite->GetVisible()) Sprite->SetVisible(true);
    VSimpleMoveAnimation::Place(Sprite, Rects.GetRect());
    VAlphaAnimation::Step(Sprite, Ms);
    return Rects.IsDone();
}

// ---- VDesktopCardsMgr ----------------------------------------------------------------------------

VDesktopCardsMgr::VDesktopCardsMgr(VGamePicRes& GameBase, TRandom Random)
    : Clip(GameBase.GetClips().GetClip("Cards")), GameBase(GameBase), Random(std::move(Random)) {
    SetScale(0.9);
}

VDesktopCardsMgr::~VDesktopCardsMgr() { ReleaseBomb(); }

// Uses the injected generator, or RandomInt without one, and clamps the result so a generator out
// of range still gives 0..Range-1.
int32_t VDesktopCardsMgr::RandomValue(int32_t Range) const {
    if (Range <= 0) return 0;
    const int32_t value = Random ? Random(Range) : RandomInt(Range);
    return std::clamp(value, 0, Range - 1);
}

// The raw pointers are used only while their tokens live, since the engine may free these sprites.
VBombSprite* VDesktopCardsMgr::GetBomb() const { return Living(BombLife) ? Bomb : nullptr; }
VCardMgrSprite* VDesktopCardsMgr::GetRow() const { return Living(RowLife) ? Row : nullptr; }

void VDesktopCardsMgr::SetScale(double Value) {
    Scale = Value;
    const double w = Clip->GetFrameWidth() * Scale, h = Clip->GetFrameHeight() * Scale;
    // The diagonal of one scaled card, the room a card needs at any angle. A 71×96 frame at 0.9
    // gives sqrt(63.9² + 86.4²) ≈ 107.46, so 107.
    Clearance = int32_t(std::sqrt(w * w + h * h));
}

// Frees the bomb only if it is still alive, but always drops the pointer and token.
void VDesktopCardsMgr::ReleaseBomb() {
    if (VBombSprite* bomb = GetBomb(); bomb != nullptr) bomb->Release();
    Bomb = nullptr;
    BombLife.reset();
}

void VDesktopCardsMgr::ClearChildren() {
    // The bomb lives in the engine, not among the children, so the base clear would not reach it.
    ReleaseBomb();
    AbstractSprite::ClearChildren();
}

// LastOld 9 with PrevCount 4 gives 6, so children 6..9. LastOld 2 with PrevCount 5 gives 0. With
// no old cards, the result lies past LastOld, so the range is empty.
int32_t VDesktopCardsMgr::FirstOld() const { return LastOld - std::min(PrevCount, LastOld + 1) + 1; }

void VDesktopCardsMgr::ComputeRects() {
    // The row must exist; ShowPlay creates it before calling this.
    VCardMgrSprite* row = GetRow();
    const int32_t n = row->GetChildren().Count();
    // Uses the manager's scale with the row's step, so the size can differ from the row's own
    // width.
    const int32_t width = std::max(n - 1, 0) * row->Step + int32_t(Clip->GetFrameWidth() * Scale);
    const int32_t height = int32_t(Clip->GetFrameHeight() * Scale);
    int32_t x = 100, y = 200;
    switch (Position) {
        // Row width 115 at position 0 gives x = (800 - 115) / 2 = 342.
        case 0: x = (kTableWidth - row->GetWidth()) / 2, y = 350; break;
        case 1: x = 700 - row->GetWidth(), y = 200; break;
        case 2: x = (kTableWidth - row->GetWidth()) / 2, y = 80; break;
        default: break;
    }
    StartRect = {x, y, x + width, y + height};
    const TRect m = CalcAbsoluteRect();
    const int32_t mw = m.Right - m.Left, mh = m.Bottom - m.Top;
    const int32_t centredX = m.Left + (mw - width) / 2;
    const int32_t middleY = m.Top + (mh - height) / 2;
    // The target is in screen coordinates inside the manager. It defaults to centred at 5/8 of the
    // height: a 600-high manager at top 0 with cards 86 high gives ty = 375 - 43 = 332.
    int32_t tx = centredX, ty = m.Top + mh * 5 / 8 - height / 2;
    switch (Position) {
        case 1: tx = m.Left + mw * 5 / 8 - width / 2, ty = middleY; break;
        case 2: ty = m.Top + mh * 2 / 8 - height / 2; break;
        case 3: tx = m.Left + mw * 3 / 8 - width / 2, ty = middleY; break;
        default: break;
    }
    TargetRect = {tx, ty, tx + row->GetWidth(), ty + row->GetHeight()};
}

void VDesktopCardsMgr::ShowPlay(int32_t NewPosition, const TCardNoArray& Cards, double RowScale) {
    Count = int32_t(Cards.size());
    LastOld = -1;
    VCardMgrSprite* row = GetRow();
    if (row == nullptr) {
        // The row is created once and reused; the engine owns it and the manager tracks it by
        // token.
        row = GameBase.GetEngine()->AddSprite(std::make_unique<VCardMgrSprite>(Clip));
        Row = row;
        RowLife = row->Alive();
    }
    // A row whose play never landed holds that play's cards, which lie on the desk already.
    row->ClearChildren();
    row->SetScale(RowScale);
    row->SetVisible(false);
    row->Step = kRowStep;
    // Values outside 0..3 are clamped, so 7 becomes position 3.
    Position = uint8_t(std::clamp(NewPosition, 0, 3));
    for (uint8_t card : Cards) row->AddCard(card);

    // The plays stay until the trick's result, which a server may never send: the desk holds at
    // most the packs' cards, and the oldest plays make room for the new one.
    const int32_t limit = int32_t(kTableCardLimit);
    // With limit L, C children and a play of n cards, C + min(n, L) - L of the oldest children go,
    // clamped to 0..C. A play of L or more cards clears the whole table.
    const int32_t dropped = std::clamp(Children.Count() + std::min(Count, limit) - limit, 0, Children.Count());
    for (int32_t i = 0; i < dropped; ++i) Children.Delete(0);
    // PrevCount never names more cards than remain on the table.
    PrevCount = std::min(PrevCount, Children.Count());
    // Children after this index are the new play's copies.
    LastOld = Children.Count() - 1;
    ComputeRects();
    // The previous bomb goes even when this play gets none.
    ReleaseBomb();
    if (Count > 3) {
        auto bomb = std::make_unique<VBombSprite>(GameBase, Count);
        bomb->SetVisible(false);
        // Centred under the landing row, with its bottom kBombRaise below the row's.
        bomb->SetPosition(TargetRect.Left + (row->GetWidth() - bomb->GetWidth()) / 2,
                          TargetRect.Bottom - bomb->GetHeight() + kBombRaise);
        Bomb = GameBase.GetEngine()->AddSprite(std::move(bomb));
        BombLife = Bomb->Alive();
    }
    const TRect m = CalcAbsoluteRect();
    for (int32_t d = 0; d < row->GetChildren().Count(); ++d) {
        auto card = std::make_unique<VRotaryCardSpriteEx>(
            Clip, 2, static_cast<VCardSprite*>(row->GetChildren().GetItem(d))->GetCardNo());
        card->SetAngle(0);
        card->Reset();
        card->SetVisible(false);
        VRotaryCardSpriteEx* raw = AddChild(std::move(card));
        // The copies use the manager's Step, not the row's, and stay hidden until FlyIn lands.
        raw->SetPosition(TargetRect.Left - m.Left + Step * d, TargetRect.Top - m.Top);
    }
}

TActionPtr VDesktopCardsMgr::FlyIn(int32_t FromPosition) {
    const std::weak_ptr<void> life = Alive();
    // Values are captured now, so the steps use this play's rectangles and old range even if
    // members change later.
    const TRect start = StartRect, target = TargetRect;
    const int32_t first = FirstOld(), lastOld = LastOld;
    TActionPtr action = Wait(this, kShowDelayMs);
    action->AddFunctor(Do([this, life, start] {
        if (!Living(life)) return;
        if (VCardMgrSprite* row = GetRow(); row != nullptr) {
            row->SetPosition(start.Left, start.Top);
            row->SetVisible(true);
        }
    }));
    ActionThen(*action, Wait(this, kHoldMs));
    // 180 ms from the side seats 1 and 3, otherwise 100 ms.
    const int32_t flightMs = FromPosition == 1 || FromPosition == 3 ? 180 : 100;
    ActionThen(*action,
               MakeAction<TAnimationAction>(this, std::make_unique<TRowFlight>(GetRow(), start, target, flightMs)));
    action->AddFunctor(Do([this, life, first, lastOld] {
        if (!Living(life)) return;
        const int32_t count = Children.Count();
        // The old play takes the manager's scale and loses its colour, except point cards.
        for (int32_t i = std::max(first, 0); i <= lastOld && i < count; ++i) {
            auto* card = static_cast<VRotaryCardSprite*>(Children.GetItem(i));
            card->SetScale(Scale);
            if (!IsPointCard(card->GetCardNo())) card->SetTint(kOldPlayTint);
        }
        for (int32_t i = std::max(lastOld + 1, 0); i < count; ++i) Children.GetItem(i)->SetVisible(true);
        // The copies now stand where the row was, so the row is freed.
        if (VCardMgrSprite* row = GetRow(); row != nullptr) row->Release();
        Row = nullptr;
        RowLife.reset();
    }));
    return action;
}

// Picks a random place in manager coordinates on the side away from ToPosition. Position 0 moves
// above the card, 1 to its left, 2 below it, and others to its right.
TRect VDesktopCardsMgr::ScatterTarget(AbstractSprite* Card, int32_t ToPosition) {
    const TRect r = Card->GetBoundsRect();
    const int32_t mw = Width, mt = Height, c = Clearance;
    int32_t x = 0, y = 0;
    switch (ToPosition) {
        case 0:
            x = RandomValue(mw - c);
            y = RandomValue(r.Top);
            break;
        case 1:
            x = RandomValue(r.Left);
            y = RandomValue(mt - c);
            break;
        case 2:
            x = RandomValue(mw - c);
            y = r.Top + RandomValue(mt - r.Bottom);
            break;
        default:
            x = r.Left + RandomValue(mw - r.Right);
            y = RandomValue(mt - c);
            break;
    }
    // The sideways push is capped: target 10 from Left 200 becomes 150.
    if (std::abs(x - r.Left) > kMaxPush) x = x < r.Left ? r.Left - kMaxPush : r.Left + kMaxPush;
    if (r.Left - x > mw / 3) x = mw / 3;
    // Keeps a card's whole diagonal inside the manager.
    x = std::min(x, mw - c);
    y = std::min(y, mt - c);
    return {x, y, x + (r.Right - r.Left), y + (r.Bottom - r.Top)};
}

TActionPtr VDesktopCardsMgr::Scatter(int32_t ToPosition) {
    const std::weak_ptr<void> life = Alive();
    struct TPush {
        VRotaryCardSpriteEx* Card;
        std::weak_ptr<void> Life;
        int32_t DurationMs;
    };
    // Every random value is drawn now; the moves start in the action.
    std::vector<TPush> pushes;
    // With no old cards there are no pushes, but the bomb still fires and PrevCount still updates.
    if (LastOld >= 0) {
        ScatterCount = std::min(PrevCount, LastOld + 1);
        for (int32_t i = LastOld - ScatterCount + 1; i <= LastOld && i < Children.Count(); ++i) {
            auto* card = dynamic_cast<VRotaryCardSpriteEx*>(Children.GetItem(i));
            if (card == nullptr) continue;
            // Random angle of 0..89 degrees.
            card->Angle = RandomValue(90);
            card->Scattered = 1;
            card->StartRect = card->GetBoundsRect();
            card->TargetRect = ScatterTarget(card, ToPosition);
            const int32_t dx = std::abs(card->TargetRect.Left - card->StartRect.Left);
            const int32_t dy = std::abs(card->TargetRect.Top - card->StartRect.Top);
            // Twice the larger offset, at least 30 ms and at least the angle, capped at kSettleMs.
            // For example, dx 40, dy 25 and angle 70 give 80 ms, plus 0..99 ms at random.
            const int32_t duration = std::min(kSettleMs, std::max({30, 2 * std::max(dx, dy), card->Angle}));
            // The card's token lets later steps skip cards that a newer ShowPlay has dropped.
            pushes.push_back({card, card->Alive(), duration + RandomValue(100)});
        }
    }
    TActionPtr action = Wait(this, kShowDelayMs);
    action->AddFunctor(Do([this, life, pushes] {
        if (!Living(life)) return;
        if (VBombSprite* bomb = GetBomb(); bomb != nullptr) {
            bomb->PlayFor(kBombPlayMs);
            bomb->SetVisible(true);
        }
        for (const TPush& push : pushes) {
            if (!Living(push.Life)) continue;
            push.Card->AddAnimation(std::make_unique<VRotaryMoveAnimation>(push.Card->StartRect, push.Card->TargetRect,
                                                                           push.DurationMs, push.Card->Angle));
        }
    }));
    ActionThen(*action, Wait(this, kSettleMs));
    action->AddFunctor(Do([this, life, pushes] {
        if (!Living(life)) return;
        for (const TPush& push : pushes) {
            if (!Living(push.Life)) continue;
            VRotaryCardSpriteEx* card = push.Card;
            card->SetMoving(false);  // also where the move was cut short
            // A card that stopped early jumps straight to its full angle.
            if (card->GetLeft() != card->TargetRect.Left || card->GetTop() != card->TargetRect.Top)
                card->SetAngle(card->Angle);
            card->SetPosition(card->TargetRect.Left, card->TargetRect.Top);
        }
        // The next play will treat this many of the last children as its previous play.
        PrevCount = Count;
    }));
    return action;
}

}  // namespace morvek
