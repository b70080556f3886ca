#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvek {

// A card is one byte: 0 hidden, 1-52 four suits of thirteen (ace first), 53 and 54 the jokers.
using TCardNoArray = std::vector<uint8_t>;
using TIntegerArray = std::vector<int32_t>;
constexpr uint8_t kSmallJoker = 53;
constexpr uint8_t kBigJoker = 54;
// The game plays with three packs of 54 cards (a bomb holds up to twelve cards of one rank, the
// joker bomb three small jokers): no hand or list of the table's cards holds more than all three.
constexpr int32_t kPackCount = 3;
constexpr int32_t kPackCards = 54;
constexpr size_t kTableCardLimit = static_cast<size_t>(kPackCount * kPackCards);

// One allowed kind of play: Count cards of one rank (0 = the joker bomb), Rank 0 = any rank.
struct TJustHitSet {
    uint8_t Count = 0;
    int32_t Rank = 0;
    bool operator==(const TJustHitSet&) const = default;
};
using TJustHitSetArray = std::vector<TJustHitSet>;

uint8_t CardSuit(uint8_t cardNo);
int32_t CardRank(uint8_t cardNo);
int32_t CardImageIndex(uint8_t cardNo);
TCardNoArray BytesToCardNoArray(std::span<const uint8_t> bytes);

// Key of the plain hand order: ascending keys give suit first, higher card first, ace above king.
int32_t HandCardSortKey(uint8_t cardNo);
// Key of this game's hand order: descending keys give jokers, 2s, aces, kings ... 3s.
int32_t CardOrderKey(uint8_t cardNo);

}  // namespace morvek
