/*
 * Lays out and drives the player's own hand. Sort counts each rank, files the ranks into
 * GroupLists by how many cards the hand holds of them, and reorders the cards so the largest
 * groups stand first. Layout then spaces the row by those groups, and PlaceBadges puts a count
 * badge over each group of four or more. SetAllowedPlays opens a turn, during which ToggleCard,
 * GetHintCards and IsLegalPlay check picks against AllowedPlays, and EndTurn closes it. GroupSize,
 * HoldsJokerBomb, FindGroupForRank and the badges all read GroupLists, so they see the hand as of
 * the last Sort.
 */
#include "table/MorvekHandCardSprite.h"

#include <algorithm>
#include <set>

#include "foundation/Q_Types.h"
#include "sprites/Rounding.h"
#include "table/CardType.h"
#include "table/InRoomType.h"

namespace morvek {

namespace {

// A rank group of three or fewer that is followed by a group of another size stands this much apart.
constexpr int32_t kSizeChangeGap = 6;
constexpr uint32_t kDimColour = 0xC0C0C0;
constexpr uint32_t kPlainColour = 0xFFFFFF;

bool IsJokerRank(int32_t rank) { return rank == kSmallJoker || rank == kBigJoker; }

// Aces and 2s rank above kings.
int32_t RankKey(int32_t rank) {
    // Example: a descending RankKey order puts 2 (15), then A (14), then K (13); jokers keep 53
    // and 54 and so stay above all of them.
    if (rank == 1) return 14;
    if (rank == 2) return 15;
    return rank;
}

}  // namespace

// Cards 1..52 map to their rank through CardRank. 0 and the jokers 53 and 54 keep their number, so
// a hidden card counts under rank 0.
int32_t HandGroupRank(uint8_t CardNo) { return CardNo >= 1 && CardNo <= 52 ? CardRank(CardNo) : CardNo; }

VMorvekHandCardSprite::VMorvekHandCardSprite(int32_t Step, int32_t RankGap, int32_t BombGap, int32_t CompactStep,
                                             double GroupGap, int32_t CardWidth, int32_t CardHeight,
                                             int32_t RaiseHeight, VBitmapClip* BadgeClip)
    : VNoColorCtrlHandCardSprite(CardWidth, Step, 0, GroupGap, 0, CardHeight, 0, 0, true), Step(Step), RankGap(RankGap),
      BombGap(BombGap), CompactStep(CompactStep), BadgeClip(BadgeClip) {
    SelectOffsetY = RaiseHeight;
    InputMode = 1;
    // A null BadgeClip gives zero-size badges rather than failing.
    const int32_t digitWidth = BadgeClip != nullptr ? BadgeClip->GetFrameWidth() : 0;
    const int32_t digitHeight = BadgeClip != nullptr ? BadgeClip->GetFrameHeight() : 0;
    for (auto& badge : Badges) {
        // Each badge is two digits wide and ignores the mouse, so it takes no click on the cards
        // beneath; all start hidden until Layout places them.
        badge = AddChild(std::make_unique<VBmpNumberSprite>(BadgeClip, 0));
        badge->SetWidth(2 * digitWidth);
        badge->SetHeight(digitHeight);
        badge->SetDigitAdvance(digitWidth + 2);
        badge->SetVisible(false);
        badge->IgnoreMouse = true;
        badge->SetEnabled(false);
    }
}

void VMorvekHandCardSprite::SetAllowedPlays(const TJustHitSetArray& Plays) {
    AllowedPlays = Plays;
    // Opening a turn switches ToggleCard, IsLegalPlay and PlayRequested to their on-turn
    // behaviour.
    TurnMode = 1;
    SetInputMode(1);
}

void VMorvekHandCardSprite::EndTurn() {
    TurnMode = 0;
    // Selection and plays are cleared before Layout, so the relayout runs against an empty
    // selection.
    Selection.clear();
    AllowedPlays.clear();
    Layout();
}

void VMorvekHandCardSprite::SetGroupMode() {
    GroupMode = 1;
    // Sort runs first so GroupLists and the card order are ready for the grouped Layout.
    Sort();
    Layout();
    AutoSort = true;
}

void VMorvekHandCardSprite::SetDimmed(bool Value) {
    const uint32_t tint = ColorToColor32(Value ? kDimColour : kPlainColour);
    for (int32_t i = 0; i < CardCount(); ++i) CardAt(i)->SetTint(tint);
}

void VMorvekHandCardSprite::ShiftEnds(int32_t Direction, int32_t K) {
    // K outside 0..18 is ignored. Example with K = 1 and 10 cards: cards 0 and 1 move by Direction
    // x Step, and cards 8 and 9 move by the opposite amount. With K >= count - 1, every card gets
    // both shifts and ends where it began.
    if (K > 18 || K < 0) return;
    const int32_t count = CardCount(), shift = Direction * Step;
    for (int32_t i = 0; i <= K && i < count; ++i) CardAt(i)->SetLeft(CardAt(i)->GetLeft() + shift);
    for (int32_t i = std::max(0, count - 1 - K); i < count; ++i) CardAt(i)->SetLeft(CardAt(i)->GetLeft() - shift);
}

int32_t VMorvekHandCardSprite::GroupSize(int32_t Rank) const {
    // Sizes are searched from 1 upward, and the first list holding the rank wins. Example: four 7s
    // put 7 in GroupLists[3], so GroupSize(7) is 4. With empty lists, as after a Sort of fewer
    // than two cards, every rank gives 0.
    for (int32_t size = 1; size <= kGroupSizes; ++size) {
        const TIntegerArray& list = GroupLists[size_t(size - 1)];
        if (std::find(list.begin(), list.end(), Rank) != list.end()) return size;
    }
    return 0;
}

bool VMorvekHandCardSprite::HasSelectedRank(int32_t Rank) const {
    for (const VCardSprite* card : Selection)
        if (HandGroupRank(card->GetCardNo()) == Rank) return true;
    return false;
}

bool VMorvekHandCardSprite::HoldsJokerBomb() const {
    // Checking only the fronts works because Sort orders each list by RankKey descending, and the
    // jokers' keys 54 and 53 beat every other rank.
    return !GroupLists[0].empty() && GroupLists[0].front() == kBigJoker && !GroupLists[2].empty() &&
           GroupLists[2].front() == kSmallJoker;
}

bool VMorvekHandCardSprite::HoldsHiddenCard() const {
    for (int32_t i = 0; i < CardCount(); ++i)
        if (CardAt(i)->GetCardNo() == 0) return true;
    return false;
}

bool VMorvekHandCardSprite::FindGroupForRank(int32_t Rank, int32_t N, int32_t& Extra) const {
    const int32_t held = GroupSize(Rank);
    // A play with Rank 0 fits any rank. Plays are tried in order, and the first that fits decides
    // Extra.
    for (const TJustHitSet& play : AllowedPlays) {
        if (play.Rank != 0 && play.Rank != Rank) continue;
        const int32_t count = play.Count;
        if (count == N) {
            Extra = 0;
            return true;
        }
        if (count < 4) {
            // When N < count and the hand holds enough, the play is filled up to its count: a pair
            // allowed, N = 1 and three held give Extra 1. Otherwise a rank held more than three
            // times is offered whole: a single allowed, N = 2 and five held give Extra 3.
            if (N < count && held >= count) {
                Extra = count - N;
                return true;
            }
            if (held > 3) {
                Extra = held - N;
                return true;
            }
        } else if (held >= count) {
            Extra = held - N;
            return true;
        }
    }
    return false;
}

void VMorvekHandCardSprite::Sort() {
    // Lists are cleared first. A hand of fewer than two cards, or of hidden cards only, therefore
    // leaves every list empty and the card order as it was.
    for (auto& list : GroupLists) list.clear();
    const int32_t count = CardCount();
    const TCardNoArray hand = GetHandCards();
    if (count < 2 || std::all_of(hand.begin(), hand.end(), [](uint8_t c) { return c == 0; })) return;
    // held counts cards per rank. Hidden cards (rank 0) and anything above kBigJoker are not
    // counted.
    std::array<int32_t, kBigJoker + 1> held{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t rank = HandGroupRank(CardAt(i)->GetCardNo());
        if (rank >= 1 && rank <= kBigJoker) ++held[size_t(rank)];
    }
    auto note = [&](int32_t rank) {
        // More than twelve of a rank only comes from a corrupt hand: it counts as the largest group.
        if (held[size_t(rank)] > 0) GroupLists[size_t(std::min(held[size_t(rank)], kGroupSizes) - 1)].push_back(rank);
    };
    // Ranks are noted jokers first, then K down to A. The stable sort by RankKey then lifts A and
    // 2 above K within each list.
    note(kBigJoker);
    note(kSmallJoker);
    for (int32_t rank = 13; rank >= 1; --rank) note(rank);
    for (auto& list : GroupLists)
        std::stable_sort(list.begin(), list.end(), [](int32_t a, int32_t b) { return RankKey(a) > RankKey(b); });

    // The children of Cards are reordered in place. place marks the end of the settled front, and
    // gather pulls each later matching card up to place, keeping the pulled cards in their
    // previous relative order.
    VSpriteList& list = Cards->GetChildren();
    int32_t place = 0;
    auto gather = [&](auto matches) {
        for (int32_t i = place; i < list.Count(); ++i) {
            if (!matches(HandGroupRank(static_cast<VCardSprite*>(list.GetItem(i))->GetCardNo()))) continue;
            list.Move(i, place);
            ++place;
        }
    };
    const bool jokerBomb = HoldsJokerBomb();
    // Walking sizes from twelve down puts the largest groups leftmost. With a joker bomb, both
    // jokers are pulled together ahead of the four-card groups and skipped at their own sizes 3
    // and 1.
    for (int32_t size = kGroupSizes; size >= 1; --size) {
        if (size == 4 && jokerBomb) gather([](int32_t rank) { return IsJokerRank(rank); });
        for (int32_t rank : GroupLists[size_t(size - 1)]) {
            if (jokerBomb && ((size == 3 && rank == kSmallJoker) || (size == 1 && rank == kBigJoker))) continue;
            gather([rank](int32_t r) { return r == rank; });
        }
    }
}

void VMorvekHandCardSprite::Layout() {
    // Badges are hidden first; only a grouped layout shows them again, through PlaceBadges.
    for (VBmpNumberSprite* badge : Badges) badge->SetVisible(false);
    const int32_t count = CardCount();
    if (count == 0) return;
    // A hidden card anywhere in the hand turns grouping off, and the row falls back to plain StepX
    // spacing.
    const bool grouped = GroupMode != 0 && !HoldsHiddenCard();
    const bool jokerBomb = HoldsJokerBomb();
    const bool jokerSelected = HasSelectedRank(kSmallJoker) || HasSelectedRank(kBigJoker);
    // Unselected bombs close up to CompactStep once the hand has more than CompactThreshold cards.
    const int32_t inBomb = count > CompactThreshold ? CompactStep : Step;
    double x = StartX, y = StartY;
    // covered starts as the first card's box and grows to the box of all cards, which AlignCards
    // then centres.
    TRect covered{RoundHalfEven(x), RoundHalfEven(y), RoundHalfEven(x) + CardWidth, RoundHalfEven(y) + CardHeight};
    for (int32_t i = 0; i < count; ++i) {
        VCardSprite* card = CardAt(i);
        const int32_t left = RoundHalfEven(x), top = RoundHalfEven(y);
        card->SetPosition(left, top);
        card->SetWidth(CardWidth);
        card->SetHeight(CardHeight);
        covered.Left = std::min(covered.Left, left);
        covered.Top = std::min(covered.Top, top);
        covered.Right = std::max(covered.Right, left + CardWidth);
        covered.Bottom = std::max(covered.Bottom, top + CardHeight);
        y += StepY;
        if (!grouped) {
            x += StepX;
            continue;
        }
        // The last card has no next card to space from.
        if (i + 1 >= count) break;
        const int32_t a = HandGroupRank(card->GetCardNo()), b = HandGroupRank(CardAt(i + 1)->GetCardNo());
        const int32_t sizeA = GroupSize(a), sizeB = GroupSize(b);
        int32_t advance;
        // In a joker bomb the jokers stand inBomb apart while none is selected and Step apart once
        // one is; BombGap follows the last joker.
        if (jokerBomb && IsJokerRank(a)) {
            if (jokerSelected || !IsJokerRank(b)) {
                advance = IsJokerRank(b) ? Step : BombGap;
            } else {
                advance = inBomb;
            }
        } else if (sizeA == 0) {
            advance = RankGap;
        } else if (sizeA < 4) {
            // Example with Step 20 and RankGap 30: cards within a pair are 20 apart; a pair
            // followed by a single is 30 + 6 = 36; a pair followed by another pair is 30.
            advance = b == a ? Step : RankGap + (sizeB != sizeA ? kSizeChangeGap : 0);
        } else if (HasSelectedRank(a)) {
            advance = b == a ? Step : BombGap;
        } else {
            advance = b != a ? BombGap : inBomb;
        }
        x += advance;
    }
    // The game hand is always centred, whatever its Align says.
    AlignCards(covered, 2);
    // Badges need the final card positions, so they are placed after AlignCards.
    if (grouped) PlaceBadges();
    RaiseSelection();
}

void VMorvekHandCardSprite::ShowBadge(int32_t& Next, int32_t Value, int32_t First, int32_t Last) {
    // Badges run out after kBadgeCount groups. A First of -1, meaning the rank is not in the hand,
    // shows nothing and uses no badge.
    if (Next >= kBadgeCount || First < 0) return;
    VBmpNumberSprite* badge = Badges[size_t(Next++)];
    const int32_t frameWidth = BadgeClip != nullptr ? BadgeClip->GetFrameWidth() : 0;
    // x centres a badge two frame widths wide over the midpoint of the group's first and last left
    // edges. Example: lefts 100 and 160 with frame width 10 give 120, plus BadgeOffsetX.
    const int32_t x =
        RoundHalfEven((CardAt(First)->GetLeft() + CardAt(Last)->GetLeft() - 2.0 * frameWidth) / 2) + BadgeOffsetX;
    badge->SetValue(Value);
    badge->SetPosition(x, BadgeY);
    badge->SetVisible(true);
    badge->BringToFront();
}

void VMorvekHandCardSprite::PlaceBadges() {
    int32_t next = 0;
    // span gives the first and last index of the matching cards, or -1 for both when none match.
    auto span = [&](auto matches, int32_t& first, int32_t& last) {
        first = last = -1;
        for (int32_t i = 0; i < CardCount(); ++i) {
            if (!matches(HandGroupRank(CardAt(i)->GetCardNo()))) continue;
            if (first < 0) first = i;
            last = i;
        }
    };
    int32_t first, last;
    // The joker bomb's badge comes first and reads 4. Then comes each group from twelve down to
    // four, matching Sort's left-to-right order; groups below four get no badge.
    if (HoldsJokerBomb()) {
        span([](int32_t r) { return IsJokerRank(r); }, first, last);
        ShowBadge(next, 4, first, last);
    }
    for (int32_t size = kGroupSizes; size >= 4; --size) {
        for (int32_t rank : GroupLists[size_t(size - 1)]) {
            span([rank](int32_t r) { return r == rank; }, first, last);
            ShowBadge(next, size, first, last);
        }
    }
}

TCardNoArray VMorvekHandCardSprite::GetHintCards(const TCardNoArray&, const TCardNoArray& SelectedCards) {
    std::set<int32_t> ranks;
    for (uint8_t card : SelectedCards) ranks.insert(HandGroupRank(card));
    // When every pick is of one rank, the selection is extended by the Extra the first fitting
    // allowed play asks for. An empty pick gives no ranks and does nothing.
    if (ranks.size() == 1) {
        const int32_t rank = HandGroupRank(SelectedCards.front());
        int32_t extra = 0;
        if (FindGroupForRank(rank, int32_t(SelectedCards.size()), extra)) SelectMoreOfRank(rank, extra);
    } else if (ranks.size() == 2 && AllJokers(SelectedCards) && HoldsJokerBomb() && HasJokerBombSet(AllowedPlays)) {
        SelectAllOf(true, 0);
    }
    // Hints act on Selection, so the returned list is always empty.
    return {};
}

bool VMorvekHandCardSprite::IsLegalPlay(const TCardNoArray&, const TCardNoArray& SelectedCards) {
    // Off turn, no play is legal, whatever the cards.
    return TurnMode == 1 && CardsMatchSets(SelectedCards, AllowedPlays);
}

void VMorvekHandCardSprite::SelectMoreOfRank(int32_t Rank, int32_t Count) {
    // Cards are taken in hand order; a Count of zero or less selects nothing.
    for (int32_t i = 0; i < CardCount() && Count > 0; ++i) {
        VCardSprite* card = CardAt(i);
        if (HandGroupRank(card->GetCardNo()) != Rank || IsSelected(card)) continue;
        Selection.insert(card);
        --Count;
    }
}

void VMorvekHandCardSprite::SelectAllOf(bool Jokers, int32_t Rank) {
    // Replaces the selection rather than extending it.
    Selection.clear();
    for (int32_t i = 0; i < CardCount(); ++i) {
        const int32_t rank = HandGroupRank(CardAt(i)->GetCardNo());
        if (Jokers ? IsJokerRank(rank) : rank == Rank) Selection.insert(CardAt(i));
    }
}

void VMorvekHandCardSprite::ToggleCard(VCardSprite* Card) {
    // Clicks count only in input mode 1 and on cards of this hand. A click that can neither select
    // nor deselect still runs Layout.
    if (InputMode != 1 || !ContainsCard(Card)) return;
    if (CanSelect(Card)) {
        const int32_t rank = HandGroupRank(Card->GetCardNo());
        // Off turn, a first joker click picks both jokers of a joker bomb. A first click on a rank
        // held four or more times picks its whole group. Either one replaces any earlier pick;
        // other clicks add one card.
        if (TurnMode == 0) {
            if (HoldsJokerBomb() && IsJokerRank(rank) && !HasSelectedRank(kSmallJoker) && !HasSelectedRank(kBigJoker)) {
                SelectAllOf(true, 0);
            } else if (GroupSize(rank) >= 4 && !HasSelectedRank(rank)) {
                SelectAllOf(false, rank);
            } else {
                Selection.insert(Card);
            }
        } else {
            // Taken before the insert, since the insert itself would make the rank count as
            // selected.
            const bool rankWasSelected = HasSelectedRank(rank);
            Selection.insert(Card);
            // With MustPlay set, the click adds just this card.
            if (!MustPlay) {
                int32_t extra = 0;
                if (!IsJokerRank(rank) && !rankWasSelected && FindGroupForRank(rank, 1, extra)) {
                    // The selection becomes this card and its group: an earlier pick goes.
                    Selection.clear();
                    Selection.insert(Card);
                    SelectMoreOfRank(rank, extra);
                } else {
                    AutoComplete();
                }
            }
        }
        SelectionChanged(Card);
    } else if (CanDeselect(Card)) {
        Selection.erase(Card);
        // On turn, a deselect that leaves an illegal pick clears the whole selection.
        if (TurnMode == 1 && !IsSelectionLegal()) Selection.clear();
        SelectionChanged(Card);
    }
    // Layout runs after every click so raised cards and bomb spacing follow the new selection.
    Layout();
}

void VMorvekHandCardSprite::PlayRequested() {
    // Off turn, the request is dropped.
    if (TurnMode == 1) VCtrlHandCardSprite::PlayRequested();
}

}  // namespace morvek
