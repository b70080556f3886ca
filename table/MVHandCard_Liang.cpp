/*
 * Shows a hand of shown cards as a column of groups, one group per rank. Each VMVHandCard_Sub
 * holds its cards in Order, fanned out with a count badge. VMVHandCard_Liang keeps the groups in
 * its own Order: adding or removing a card finds the group by rank, then Arrange sorts the groups
 * and Layout places them. Arrange can call AddCard or RemoveCard again to merge or split the
 * jokers. The left and right variants differ in fan direction, badge place, scale and which group
 * lies on top.
 */
#include "table/MVHandCard_Liang.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "sprites/Rounding.h"
#include "table/CardType.h"

namespace morvek {

namespace {

// The badge is two of these advances wide, 16 pixels.
constexpr int32_t kBadgeDigitAdvance = 8;
constexpr int32_t kShownHeight = 322;
constexpr double kGroupScale = 0.75;
// Right-hand groups shrink by this much per index: group 4 is drawn at 0.73.
constexpr double kRightScaleStep = 0.005;

}  // namespace

// ---- VMVHandCard_Sub -----------------------------------------------------------------------------

VMVHandCard_Sub::VMVHandCard_Sub(VBitmapClip* CardClip, double CardStepX, double CardStepY, VBitmapClip* NumberClip)
    : CardStepX(CardStepX), CardStepY(CardStepY), CardClip(CardClip), NumberClip(NumberClip) {
    // Cards owns the card sprites, and Order keeps the same pointers in the order they were added;
    // every removal updates both.
    Cards = AddChild(std::make_unique<VOwnerSprite>());
    Badge = AddChild(std::make_unique<VBmpNumberSprite>(NumberClip, 0));
    Badge->SetDigitAdvance(kBadgeDigitAdvance);
    // The badge is sized only when there is a number clip to measure.
    if (NumberClip != nullptr) {
        Badge->SetWidth(2 * kBadgeDigitAdvance);
        Badge->SetHeight(NumberClip->GetFrameHeight());
    }
    Badge->SetVisible(false);
    Badge->IgnoreMouse = true;
}

// Order is emptied before the sprites are freed, so it never holds a freed card.
VMVHandCard_Sub::~VMVHandCard_Sub() {
    Order.clear();
    Cards->ClearChildren();
}

// Out-of-range indexes throw EListError instead of reading past Order.
VRotaryCardSprite* VMVHandCard_Sub::CardAt(int32_t Index) const {
    if (Index < 0 || Index >= CardCount()) throw EListError(Index);
    return Order[size_t(Index)];
}

bool VMVHandCard_Sub::HoldsCard(uint8_t CardNo) const {
    for (int32_t i = 0; i < CardCount(); ++i)
        if (CardAt(i)->GetCardNo() == CardNo) return true;
    return false;
}

// The badge stays hidden for zero or one card; three cards show "3".
void VMVHandCard_Sub::UpdateBadge() {
    Badge->SetValue(CardCount());
    Badge->SetVisible(CardCount() > 1);
}

// The group's number and rank follow the card added last, which the joker merge in Arrange has to
// undo.
void VMVHandCard_Sub::AddCard(uint8_t CardNo) {
    CardNumber = CardNo;
    Rank = CardRank(CardNo);
    auto card = std::make_unique<VRotaryCardSprite>(CardClip, 2, CardNo);
    card->SetAngle(CardAngle());
    LastCard = Cards->AddChild(std::move(card));
    Order.push_back(LastCard);
    UpdateBadge();
    Layout();
}

// Only the first card with that number goes; LastCard is cleared, not moved to another card, when
// it is the one removed. Missing cards return false.
bool VMVHandCard_Sub::RemoveCard(uint8_t CardNo) {
    for (int32_t i = 0; i < CardCount(); ++i) {
        VRotaryCardSprite* card = CardAt(i);
        if (card->GetCardNo() != CardNo) continue;
        if (card == LastCard) LastCard = nullptr;
        Order.erase(Order.begin() + i);
        Cards->DeleteChild(card);
        UpdateBadge();
        Layout();
        return true;
    }
    return false;
}

void VMVHandCard_Sub::RemoveCards(const TCardNoArray& List) {
    for (uint8_t card : List) RemoveCard(card);
}

void VMVHandCard_Sub::SetScale(double Scale) {
    for (int32_t i = 0; i < CardCount(); ++i) CardAt(i)->SetScale(Scale);
    Layout();
}

// Only the number and rank change; the card sprites stay as they are.
void VMVHandCard_Sub::SetCardNumber(uint8_t CardNo) {
    if (CardNo == CardNumber) return;
    CardNumber = CardNo;
    Rank = CardRank(CardNo);
}

// Places the cards along the fan and sends each to the back in order, so the first lies on top.
// The order is the cards' own, so laying out again changes nothing.
static void FanCards(const std::vector<VRotaryCardSprite*>& cards, int32_t OriginX, int32_t OriginY, double StepX,
                     double StepY) {
    for (size_t i = 0; i < cards.size(); ++i) {
        // With origin (0, 0) and step 3, the third card lands at x 6.
        cards[i]->SetPosition(RoundHalfEven(OriginX + double(i) * StepX), RoundHalfEven(OriginY + double(i) * StepY));
        cards[i]->SendToBack();
    }
}

VMVHandCard_Sub_Left::VMVHandCard_Sub_Left(VBitmapClip* CardClip, double CardStepX, double CardStepY,
                                           VBitmapClip* NumberClip)
    : VMVHandCard_Sub(CardClip, CardStepX, CardStepY, NumberClip) {
    PlaceBadge();
}

void VMVHandCard_Sub_Left::Layout() { FanCards(Order, OriginX, OriginY, CardStepX, CardStepY); }

void VMVHandCard_Sub_Left::PlaceBadge() { Badge->SetPosition(17, 3); }

VMVHandCard_Sub_Right::VMVHandCard_Sub_Right(VBitmapClip* CardClip, double CardStepX, double CardStepY,
                                             VBitmapClip* NumberClip)
    : VMVHandCard_Sub(CardClip, CardStepX, CardStepY, NumberClip) {
    PlaceBadge();
}

// The right-hand fan runs the other way, so its cards go left from the origin.
void VMVHandCard_Sub_Right::Layout() { FanCards(Order, OriginX, OriginY, -CardStepX, -CardStepY); }

void VMVHandCard_Sub_Right::PlaceBadge() { Badge->SetPosition(61, 35); }

// ---- VMVHandCard_Liang ---------------------------------------------------------------------------

VMVHandCard_Liang::VMVHandCard_Liang(VBitmapClip* CardClip, double GroupStepX, double GroupStepY,
                                     VBitmapClip* NumberClip)
    : GroupStepX(GroupStepX), GroupStepY(GroupStepY), CardClip(CardClip), NumberClip(NumberClip) {
    Groups = AddChild(std::make_unique<VOwnerSprite>());
    // Layout mode 1 puts the column's base at this height.
    Height = kShownHeight;
}

VMVHandCard_Sub* VMVHandCard_Liang::GroupAt(int32_t Index) const {
    if (Index < 0 || Index >= GroupCount()) throw EListError(Index);
    return Order[size_t(Index)];
}

// Bringing groups forward last to first leaves the first on top; the plain order leaves the last
// on top.
void VMVHandCard_Liang::StackGroups(bool FirstOnTop) {
    if (FirstOnTop) {
        for (auto it = Order.rbegin(); it != Order.rend(); ++it) (*it)->BringToFront();
    } else {
        for (VMVHandCard_Sub* group : Order) group->BringToFront();
    }
}

// Groups are matched by rank, the first match wins, and -1 means no group holds that rank.
int32_t VMVHandCard_Liang::FindGroup(uint8_t CardNo) const {
    const int32_t rank = CardRank(CardNo);
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (GroupAt(i)->GetRank() == rank) return i;
    return -1;
}

// Both paths run Arrange and Layout, and Arrange may call back into AddCard or RemoveCard for the
// jokers.
void VMVHandCard_Liang::AddCard(uint8_t CardNo) {
    const int32_t index = FindGroup(CardNo);
    if (index >= 0) {
        GroupAt(index)->AddCard(CardNo);
    } else {
        AddGroup(CardNo);
    }
    Arrange();
    Layout();
}

// The new group starts one step beyond the current last group's top and joins the end of Order.
void VMVHandCard_Liang::AddGroup(uint8_t CardNo) {
    auto group = MakeGroup();
    NewGroup = group.get();
    NewGroup->AddCard(CardNo);
    if (GroupCount() > 0) NewGroup->SetTop(RoundHalfEven(GroupAt(GroupCount() - 1)->GetTop() + GroupStepY));
    Order.push_back(Groups->AddChild(std::move(group)));
}

// NewGroup is cleared before the group leaves. A group whose RemoveFromParent returns null is only
// taken out of Order.
void VMVHandCard_Liang::DropGroup(VMVHandCard_Sub* Group) {
    if (Group == NewGroup) NewGroup = nullptr;
    Order.erase(std::remove(Order.begin(), Order.end(), Group), Order.end());
    std::unique_ptr<AbstractSprite> out = Group->RemoveFromParent();
    if (out == nullptr) return;
    // Out of the column at once, freed by the engine's next tick.
    out->SetVisible(false);
    AbstractSprite* held = AddChild(std::move(out));
    held->Release();
}

// A card no group holds still runs Arrange and Layout.
void VMVHandCard_Liang::RemoveCard(uint8_t CardNo) {
    const int32_t index = FindGroup(CardNo);
    if (index >= 0) {
        VMVHandCard_Sub* group = GroupAt(index);
        group->RemoveCard(CardNo);
        if (group->CardCount() == 0) DropGroup(group);
    }
    Arrange();
    Layout();
}

void VMVHandCard_Liang::RemoveCards(const TCardNoArray& List) {
    for (uint8_t card : List) RemoveCard(card);
}

// Ranks 1 and 2 sort after all others, as 14 and 15: RankBefore(1, 13) is false, RankBefore(13, 2)
// true.
bool VMVHandCard_Liang::RankBefore(int32_t A, int32_t B) {
    auto key = [](int32_t rank) { return rank == 1 ? 14 : rank == 2 ? 15 : rank; };
    return key(A) < key(B);
}

// Moves only toward the end: [A, B, C] with MoveGroup(0, 2) becomes [B, C, A]; From greater than
// To is ignored.
void VMVHandCard_Liang::MoveGroup(int32_t From, int32_t To) {
    if (From > To || From < 0 || To >= GroupCount()) return;
    VMVHandCard_Sub* moved = Order[size_t(From)];
    Order.erase(Order.begin() + From);
    Order.insert(Order.begin() + To, moved);
}

void VMVHandCard_Liang::Arrange() {
    // A total order (rank, then left, then place), so the sort needs no shared state.
    std::vector<std::pair<VMVHandCard_Sub*, size_t>> placed;
    for (size_t i = 0; i < Order.size(); ++i) placed.emplace_back(Order[i], i);
    std::sort(placed.begin(), placed.end(), [this](const auto& a, const auto& b) {
        const int32_t x = a.first->GetRank(), y = b.first->GetRank();
        if (RankBefore(x, y)) return true;
        if (RankBefore(y, x)) return false;
        if (a.first->GetLeft() != b.first->GetLeft()) return a.first->GetLeft() < b.first->GetLeft();
        return a.second < b.second;
    });
    for (size_t i = 0; i < placed.size(); ++i) Order[i] = placed[i].first;
    // Empty groups are dropped from the back so the remaining indexes stay valid.
    for (int32_t i = GroupCount() - 1; i >= 0; --i)
        if (GroupAt(i)->CardCount() == 0) DropGroup(GroupAt(i));

    VMVHandCard_Sub* small = nullptr;
    VMVHandCard_Sub* big = nullptr;
    for (int32_t i = 0; i < GroupCount(); ++i) {
        if (GroupAt(i)->GetRank() == kSmallJoker && small == nullptr) small = GroupAt(i);
        if (GroupAt(i)->GetRank() == kBigJoker && big == nullptr) big = GroupAt(i);
    }
    const int32_t jokers = (small ? small->CardCount() : 0) + (big ? big->CardCount() : 0);
    // AddCard sets the small group's rank to the big joker's, so SetCardNumber restores it before
    // RemoveCard takes a big joker by rank. RemoveCard arranges and lays out again, so this call
    // returns.
    if (jokers == 4 && small != nullptr && big != nullptr && small->CardCount() < 4) {
        // The joker bomb stands as one group of rank 53.
        small->AddCard(kBigJoker);
        small->SetCardNumber(kSmallJoker);
        RemoveCard(kBigJoker);
        return;
    }
    // Without exactly four jokers a merged small group is split: after RemoveBigJoker, AddCard
    // files the big joker by its rank and arranges again.
    if (jokers != 4 && small != nullptr && small->HoldsCard(kBigJoker)) {
        small->RemoveBigJoker();
        AddCard(kBigJoker);
        return;
    }

    if (GroupCount() < 2) return;
    int32_t last = GroupCount() - 1;
    // Groups of 2 to 12 cards move to the end, the biggest last, each size keeping rank order;
    // other groups stay in front. For example, counts [1, 3, 2, 1] become [1, 1, 2, 3].
    for (int32_t size = 12; size >= 2; --size) {
        for (int32_t i = last; i >= 0; --i) {
            if (GroupAt(i)->CardCount() != size) continue;
            MoveGroup(i, last);
            --last;
        }
    }
}

void VMVHandCard_Liang::SetLayoutMode(uint8_t Mode) {
    LayoutMode = Mode;
    Layout();
}

// Integer arithmetic: with Height 322, three groups and GroupStepY 20, spread is 40 and mode 2
// gives (40 + 322 + 71) / 2 - 70 = 146. Groups then step back from ColumnX and ColumnY, so in mode
// 0 the last group lands near 0.
void VMVHandCard_Liang::Layout() {
    const int32_t count = GroupCount();
    const int32_t spread = RoundHalfEven((count - 1) * GroupStepY);
    if (LayoutMode == 2) {
        ColumnY = (spread + Height + 71) / 2 - 70;
    } else if (LayoutMode == 1) {
        ColumnY = Height;
    } else {
        ColumnY = spread;
    }
    for (int32_t b = 0; b < count; ++b)
        GroupAt(b)->SetPosition(RoundHalfEven(ColumnX - b * GroupStepX), RoundHalfEven(ColumnY - b * GroupStepY));
}

// Every left-hand group is drawn at 0.75, with the first group on top.
void VMVHandCard_Liang_Left::Layout() {
    VMVHandCard_Liang::Layout();
    std::vector<VMVHandCard_Sub*> groups;
    for (int32_t b = 0; b < GroupCount(); ++b) groups.push_back(GroupAt(b));
    for (VMVHandCard_Sub* group : groups) group->SetScale(kGroupScale);
    StackGroups(true);
}

std::unique_ptr<VMVHandCard_Sub> VMVHandCard_Liang_Left::MakeGroup() {
    // Cards in a group stand 3 pixels apart across, with no vertical step.
    return std::make_unique<VMVHandCard_Sub_Left>(CardClip, 3.0, 0.0, NumberClip);
}

// Scales fall with the index, and the last group lies on top.
void VMVHandCard_Liang_Right::Layout() {
    VMVHandCard_Liang::Layout();
    for (int32_t b = 0; b < GroupCount(); ++b) GroupAt(b)->SetScale(kGroupScale - kRightScaleStep * b);
    StackGroups(false);
}

std::unique_ptr<VMVHandCard_Sub> VMVHandCard_Liang_Right::MakeGroup() {
    return std::make_unique<VMVHandCard_Sub_Right>(CardClip, 3.0, 0.0, NumberClip);
}

}  // namespace morvek
