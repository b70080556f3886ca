#pragma once

// The hand the player plays from. After the deal the cards stand in groups by how many of a rank
// the hand holds, bombs first, each bomb under a count badge; on turn one click selects the whole
// group that the server's allowed plays call for.

#include <array>
#include <cstdint>

#include "sprites/BitmapClip.h"
#include "sprites/LabelSprites.h"
#include "table/CardSprite.h"
#include "table/CardType.h"

namespace morvek {

// The rank a group of the hand counts a card under: jokers as 53 and 54, hidden cards as 0.
int32_t HandGroupRank(uint8_t CardNo);

class VMorvekHandCardSprite : public VNoColorCtrlHandCardSprite {
public:
    static constexpr int32_t kGroupSizes = 12;
    static constexpr int32_t kBadgeCount = 10;

    VMorvekHandCardSprite(int32_t Step, int32_t RankGap, int32_t BombGap, int32_t CompactStep, double GroupGap,
                          int32_t CardWidth, int32_t CardHeight, int32_t RaiseHeight, VBitmapClip* BadgeClip);

    void SetAllowedPlays(const TJustHitSetArray& Plays);
    void SetMustPlay(bool Value) { MustPlay = Value; }
    void EndTurn();
    // The deal has ended: grouped from now on.
    void SetGroupMode();
    void SetDimmed(bool Value);
    void SetBadgeY(int32_t Value) { BadgeY = Value; }
    void SetBadgeOffsetX(int32_t Value) { BadgeOffsetX = Value; }
    void SetCardWidth(int32_t Value) { CardWidth = Value; }
    void SetCardHeight(int32_t Value) { CardHeight = Value; }
    // Gathers the ends of the row: places 0..K move right by Direction x Step, the K + 1 last left.
    void ShiftEnds(int32_t Direction, int32_t K);

    // The first allowed play that a click on a card of the rank can start, with N cards selected;
    // Extra is how many more cards of the rank it takes.
    bool FindGroupForRank(int32_t Rank, int32_t N, int32_t& Extra) const;
    // The group size the hand holds the rank in (0 when none).
    int32_t GroupSize(int32_t Rank) const;
    bool HasSelectedRank(int32_t Rank) const;
    // Exactly one 54 and three 53.
    bool HoldsJokerBomb() const;

    void Sort() override;
    void Layout() override;
    TCardNoArray GetHintCards(const TCardNoArray& HandCards, const TCardNoArray& SelectedCards) override;
    bool IsLegalPlay(const TCardNoArray& HandCards, const TCardNoArray& SelectedCards) override;
    void ToggleCard(VCardSprite* Card) override;
    void PlayRequested() override;

    uint8_t GetTurnMode() const { return TurnMode; }
    uint8_t GetGroupMode() const { return GroupMode; }
    const TJustHitSetArray& GetAllowedPlays() const { return AllowedPlays; }
    const TIntegerArray& GetGroupList(int32_t Size) const { return GroupLists.at(size_t(Size - 1)); }
    VBmpNumberSprite* GetBadge(int32_t Index) const { return Badges.at(size_t(Index)); }

    int32_t Step;
    int32_t RankGap;
    int32_t BombGap;
    int32_t CompactStep;
    int32_t BadgeY = 0;
    int32_t BadgeOffsetX = 0;
    int32_t CompactThreshold = 11;

protected:
    bool HoldsHiddenCard() const;
    // Selects up to Count unselected cards of the rank, in hand order.
    void SelectMoreOfRank(int32_t Rank, int32_t Count);
    // The selection becomes every card of the rank (jokers: both jokers).
    void SelectAllOf(bool Jokers, int32_t Rank);
    void PlaceBadges();
    void ShowBadge(int32_t& Next, int32_t Value, int32_t First, int32_t Last);

    uint8_t TurnMode = 0;
    TJustHitSetArray AllowedPlays;
    std::array<TIntegerArray, kGroupSizes> GroupLists;
    uint8_t GroupMode = 0;
    VBitmapClip* BadgeClip;
    std::array<VBmpNumberSprite*, kBadgeCount> Badges{};
    bool MustPlay = false;
};

}  // namespace morvek
