#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "net/InRoomType_Base.h"
#include "net/NewPlayerMissionData.h"
#include "platform/Clock.h"
#include "table/CardType.h"

// This game's table data: four seats, the cards each seat holds as far as the client knows them,
// and the round's marks and results. The rules are the server's; the client only checks a
// selection against the server's list of allowed plays.
namespace morvek {

// The client never computes the allowed plays; it only checks a selection against the server's list.
bool CardsMatchSets(const TCardNoArray& cards, const TJustHitSetArray& sets);
bool GroupMatchesSets(int32_t rank, int32_t count, const TJustHitSetArray& sets);
bool HasJokerBombSet(const TJustHitSetArray& sets);
// Exactly three 53 and one 54.
bool IsJokerBomb(const TCardNoArray& cards);
// Every card is a joker; true for an empty list.
bool AllJokers(const TCardNoArray& cards);

// A seat's cards: the own seat's real numbers, another seat's as hidden cards (0) unless shown.
class TPaiInfo {
public:
    TCardNoArray Cards;

    int32_t CardCount() const { return static_cast<int32_t>(Cards.size()); }
    // Raises EListError for an index outside 0..CardCount-1.
    uint8_t Card(int32_t index) const;
    void SetCards(const TCardNoArray& cards) { Cards = cards; }
};

// Removes the first card of that number, else one hidden card, else nothing (the client's view of
// the hand has drifted from the server's).
void RemoveCard(TPaiInfo& holder, uint8_t card);
// RemoveCard for each card in order: another seat's hidden hand shrinks by the cards it played.
void RemoveCards(TPaiInfo& holder, const TCardNoArray& cards);

// A timed item has run out: a negative duration, or at least duration ms since the start tick (the
// tick wraps, so the difference is taken in 32 bits).
bool TimedItemExpired(int32_t duration, uint32_t startTick, uint32_t now);

class TPlayer : public TPlayer_Base {
public:
    explicit TPlayer(const platform::Clock& clock) : clock_(clock) {}

    TVisualizeEffectData VisualizeEffect;
    uint8_t State = 0;  // 4 once the hand is dealt
    int32_t Counter = 0;

    // An expired portrait effect is cleared, one still running survives the round; the cards go.
    void NewRound() override;
    void Clear() override;

    // Made on first use.
    TPaiInfo& PaiInfo();
    bool HasPaiInfo() const { return paiInfo_ != nullptr; }

    void SetVisualizeEffect(const TVisualizeEffectData& effect) { VisualizeEffect = effect; }
    void SetState(uint8_t state) { State = state; }
    void SetCounter(int32_t counter) { Counter = counter; }

private:
    const platform::Clock& clock_;
    std::unique_ptr<TPaiInfo> paiInfo_;
};

// Make it with MakeTable<TPaiShiData>(clock), which fills the four seats with TPlayer.
class TPaiShiData : public TPaiShiData_Base {
public:
    static constexpr int32_t kSeatCount = 4;

    explicit TPaiShiData(const platform::Clock& clock = platform::SystemClock()) : clock_(clock) {}

    uint8_t MarkedCard = 0;
    std::string RoundText;
    std::array<uint8_t, 4> PositionFlags{};  // by view position
    int32_t ResultSeat = -1;
    uint8_t ResultFlag = 0;
    uint8_t OwnTeamWins = 0;
    int32_t OwnTeamScore = 0;
    int32_t OtherTeamScore = 0;
    TNewPlayerMissionData* MissionData = nullptr;  // the hall's, borrowed
    TIntegerArray SeatList;
    TCardNoArray BaseCards;

    std::unique_ptr<TPlayer_Base> CreatePlayer() override;
    int32_t SeatCount() const override { return kSeatCount; }
    // Clears the round's marks and, with a mission record, its expired own effect and mission, then
    // starts every player's new round.
    void ResetTable() override;

    // Raise EListError for a seat without a player.
    TPlayer& Players(int32_t seat) const;
    TPlayer& MyPlayer() const { return Players(MySeat()); }
    // 0 own seat, 1 next, 2 partner, 3 the one before; also for a spectator's seat of 4 or more.
    int32_t ViewPosition(int32_t seat) const;
    // The first seat 0..3 at that position (compared as bytes), else -1.
    int32_t SeatAtPosition(int32_t position) const;

    void SetMarkedCard(uint8_t card) { MarkedCard = card; }
    void SetRoundText(const std::string& text) { RoundText = text; }
    // Raise EListError for a position outside 0..3.
    void SetPositionFlag(int32_t position, uint8_t value);
    uint8_t GetPositionFlag(int32_t position) const;
    void ClearPositionFlags() { PositionFlags.fill(0); }
    void SetOwnTeamWins(uint8_t value) { OwnTeamWins = value; }
    void SetOwnTeamScore(int32_t value) { OwnTeamScore = value; }
    void SetOtherTeamScore(int32_t value) { OtherTeamScore = value; }
    void SetResultFlag(uint8_t value) { ResultFlag = value; }
    void SetResultSeat(int32_t value) { ResultSeat = value; }
    void SetMissionData(TNewPlayerMissionData* data) { MissionData = data; }
    // Each seat at most once.
    void AddSeat(int32_t seat);
    void ClearSeats() { SeatList.clear(); }
    void SetBaseCards(const TCardNoArray& cards) { BaseCards = cards; }
    void ClearBaseCards() { BaseCards.clear(); }

private:
    const platform::Clock& clock_;
};

}  // namespace morvek
