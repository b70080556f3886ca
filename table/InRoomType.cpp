/*
 * Implements the table data's helpers. The helpers check a card selection against the server's
 * allowed sets, shrink a seat's known hand as it plays, and tell whether a timed item has run out.
 * They also reset per-player and per-table state between rounds and map seats to positions
 * relative to the own seat. Round reset uses the injected clock together with TimedItemExpired, so
 * effects and missions that are still running survive a new round.
 */
#include "table/InRoomType.h"

#include <algorithm>

#include "foundation/Exception.h"

namespace morvek {

// Example: three cards of one rank r give GroupMatchesSets(r, 3, sets). An empty selection finds
// no rank and falls through to false.
bool CardsMatchSets(const TCardNoArray& cards, const TJustHitSetArray& sets) {
    // Distinct ranks in order of first appearance; the two jokers are two ranks.
    std::vector<int32_t> ranks;
    for (uint8_t card : cards) {
        const int32_t rank = CardRank(card);
        if (std::find(ranks.begin(), ranks.end(), rank) == ranks.end()) {
            ranks.push_back(rank);
            // Stops at the third distinct rank, since no allowed set mixes three ranks.
            if (ranks.size() > 2) return false;
        }
    }
    if (ranks.size() == 1) return GroupMatchesSets(ranks[0], static_cast<int32_t>(cards.size()), sets);
    // Two distinct ranks can only pass as the joker bomb, and only when the server listed a set
    // with Count 0.
    if (ranks.size() == 2) return HasJokerBombSet(sets) && IsJokerBomb(cards);
    return false;
}

bool GroupMatchesSets(int32_t rank, int32_t count, const TJustHitSetArray& sets) {
    // Rank 0 is refused because in a set a Rank of 0 means any rank.
    if (count < 1 || rank == 0) return false;
    for (const TJustHitSet& set : sets) {
        const bool rankFits = set.Rank == 0 || set.Rank == rank;
        // Groups of one to three cards need an exact count. Larger groups are bombs and are only
        // compared with sets of four or more.
        if (count <= 3) {
            if (set.Count == count && rankFits) return true;
            continue;
        }
        if (set.Count < 4) continue;
        if (set.Count == count && rankFits) return true;
        // A bomb with more cards than an open bomb size beats it, whatever its rank.
        if (set.Count < count && set.Rank == 0) return true;
    }
    return false;
}

bool HasJokerBombSet(const TJustHitSetArray& sets) {
    // The entry with Count 0 marks the joker bomb as allowed.
    return std::any_of(sets.begin(), sets.end(), [](const TJustHitSet& set) { return set.Count == 0; });
}

bool IsJokerBomb(const TCardNoArray& cards) {
    return cards.size() == 4 && std::count(cards.begin(), cards.end(), 53) == 3 &&
           std::count(cards.begin(), cards.end(), 54) == 1;
}

bool AllJokers(const TCardNoArray& cards) {
    return std::all_of(cards.begin(), cards.end(), [](uint8_t card) { return card == 53 || card == 54; });
}

}  // namespace morvek

namespace morvek {

uint8_t TPaiInfo::Card(int32_t index) const {
    if (index < 0 || index >= CardCount()) throw EListError(index);
    return Cards[static_cast<size_t>(index)];
}

void RemoveCard(TPaiInfo& holder, uint8_t card) {
    auto found = std::find(holder.Cards.begin(), holder.Cards.end(), card);
    // Falls back to one hidden card. A card that is neither present nor hidden is ignored, so the
    // hand size does not change.
    if (found == holder.Cards.end()) found = std::find(holder.Cards.begin(), holder.Cards.end(), uint8_t{0});
    if (found != holder.Cards.end()) holder.Cards.erase(found);
}

void RemoveCards(TPaiInfo& holder, const TCardNoArray& cards) {
    for (uint8_t card : cards) RemoveCard(holder, card);
}

bool TimedItemExpired(int32_t duration, uint32_t startTick, uint32_t now) {
    // Example: startTick 0xFFFFFF00 and now 0x100 give a difference of 0x200 (512 ms) in unsigned
    // arithmetic, so a duration of 500 has expired despite the wrap.
    return duration < 0 || static_cast<uint32_t>(now - startTick) >= static_cast<uint32_t>(duration);
}

void TPlayer::NewRound() {
    // A running effect is kept, but the hand view is always dropped; PaiInfo() makes a fresh,
    // empty one on next use.
    if (TimedItemExpired(VisualizeEffect.Duration, VisualizeEffect.StartTick, clock_.TickCount()))
        VisualizeEffect = TVisualizeEffectData{};
    paiInfo_.reset();
    TPlayer_Base::NewRound();
}

void TPlayer::Clear() {
    paiInfo_.reset();
    VisualizeEffect = TVisualizeEffectData{};
    TPlayer_Base::Clear();
}

TPaiInfo& TPlayer::PaiInfo() {
    if (!paiInfo_) paiInfo_ = std::make_unique<TPaiInfo>();
    return *paiInfo_;
}

// Every seat is given the table's own clock, and this is what keeps the static_cast in Players
// valid.
std::unique_ptr<TPlayer_Base> TPaiShiData::CreatePlayer() { return std::make_unique<TPlayer>(clock_); }

void TPaiShiData::ResetTable() {
    MarkedCard = 0;
    RoundText.clear();
    PositionFlags.fill(0);
    ResultFlag = 0;
    OwnTeamWins = 0;
    OwnTeamScore = 0;
    OtherTeamScore = 0;
    ResultSeat = -1;
    SeatList.clear();
    BaseCards.clear();
    if (MissionData != nullptr) {
        const uint32_t now = clock_.TickCount();
        TVisualizeEffectData& effect = MissionData->OwnEffect;
        if (TimedItemExpired(effect.Duration, effect.StartTick, now)) effect = TVisualizeEffectData{};
        const TNPMTaskData& task = MissionData->CurrentTask;
        // A task with kNoTimeLimit never expires here, whatever its Remaining value.
        if (task.TimeLimit != kNoTimeLimit && TimedItemExpired(task.Remaining, task.Stamp, now)) {
            MissionData->ClearCurrentMission();
            MissionData->State = TNewPlayerMissionData::StateNone;
        }
    }
    TPaiShiData_Base::ResetTable();
}

TPlayer& TPaiShiData::Players(int32_t seat) const {
    // Every seat is made by CreatePlayer, so every player is a TPlayer.
    TPlayer_Base* player = Player(seat);
    if (player == nullptr) throw EListError(seat);
    return static_cast<TPlayer&>(*player);
}

int32_t TPaiShiData::ViewPosition(int32_t seat) const {
    const int64_t count = SeatCount();
    // Adding count*10000 keeps the left side non-negative. Example: MySeat 2 and seat 0 give
    // (0+40000-2)%4 = 2, the partner; spectator seat 5 gives 40003%4 = 3.
    const int64_t position = (int64_t{seat} + count * 10000 - MySeat()) % count;
    return static_cast<int32_t>(position < 0 ? position + count : position);
}

int32_t TPaiShiData::SeatAtPosition(int32_t position) const {
    for (int32_t seat = 0; seat < kSeatCount; ++seat)
        if (static_cast<uint8_t>(ViewPosition(seat)) == static_cast<uint8_t>(position)) return seat;
    return -1;
}

void TPaiShiData::SetPositionFlag(int32_t position, uint8_t value) {
    if (position < 0 || position >= kSeatCount) throw EListError(position);
    PositionFlags[static_cast<size_t>(position)] = value;
}

uint8_t TPaiShiData::GetPositionFlag(int32_t position) const {
    if (position < 0 || position >= kSeatCount) throw EListError(position);
    return PositionFlags[static_cast<size_t>(position)];
}

void TPaiShiData::AddSeat(int32_t seat) {
    // A repeated seat is skipped and the order of first addition is kept.
    if (std::find(SeatList.begin(), SeatList.end(), seat) == SeatList.end()) SeatList.push_back(seat);
}

}  // namespace morvek
