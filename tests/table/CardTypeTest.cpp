/*
 * Checks the card-number helpers against fixed tables: the suit and rank of each number, the
 * picture index, the two sort keys, and the byte-to-array copy. Numbers outside 1 to 52 get suit 0
 * and keep their own value as rank, so jokers 53 and 54 and invalid numbers stay apart from the
 * four suits.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "table/CardType.h"

namespace morvek {
namespace {

// One input card number and the value the helper under test should return for it.
struct CardCase {
    int card;
    int expected;
};

TEST(CardType, SuitCodesFollowTheFixedRanges) {
    for (auto [card, suit] : {CardCase{1, 2},
                              {13, 2},
                              {14, 1},
                              {26, 1},
                              {27, 3},
                              {39, 3},
                              {40, 4},
                              {52, 4},
                              {53, 0},
                              {54, 0},
                              {0, 0},
                              {55, 0},
                              {255, 0}}) {
        EXPECT_EQ(CardSuit(card), suit) << "card " << card;
    }
}

TEST(CardType, RanksAndPictureIndices) {
    for (auto [card, rank] :
         {CardCase{40, 1}, {52, 13}, {14, 1}, {26, 13}, {27, 1}, {54, 54}, {53, 53}, {0, 0}, {200, 200}}) {
        EXPECT_EQ(CardRank(card), rank) << "card " << card;
    }
    // The picture index is one less than the card, so 1 gives 0 and 54 gives 53, while 0 wraps to
    // 54, the last of the 55 faces.
    for (auto [card, index] : {CardCase{1, 0}, {54, 53}, {0, 54}, {200, 199}}) {
        EXPECT_EQ(CardImageIndex(card), index) << "card " << card;
    }
}

TEST(CardType, OrderKeys) {
    // A suited card gives rank times ten plus suit, with ranks 1 and 2 counted as 14 and 15, so 40
    // (suit 4, rank 1) gives 144; jokers add 1000 and numbers past 54 go negative.
    for (auto [card, key] : {CardCase{2, 152},
                             {1, 142},
                             {40, 144},
                             {13, 132},
                             {3, 32},
                             {16, 31},
                             {53, 1053},
                             {54, 1054},
                             {0, 0},
                             {55, -55},
                             {255, -255}}) {
        EXPECT_EQ(CardOrderKey(card), key) << "card " << card;
    }
    // Hand keys ascend from suit 4 towards the jokers: 40 at -277 comes first, then 1 and 13, then
    // 53.
    for (auto [card, key] : {CardCase{1, -126}, {13, -125}, {53, -53}, {40, -277}, {0, 0}}) {
        EXPECT_EQ(HandCardSortKey(card), key) << "card " << card;
    }
}

TEST(CardType, SortedHands) {
    TCardNoArray plain{53, 14, 1, 27, 52, 40};
    // Ascending by the hand key groups suit 4, then 3, 2 and 1, with the joker last.
    std::sort(plain.begin(), plain.end(), [](uint8_t a, uint8_t b) { return HandCardSortKey(a) < HandCardSortKey(b); });
    EXPECT_EQ(plain, (TCardNoArray{40, 52, 27, 1, 14, 53}));

    TCardNoArray game{3, 16, 54, 2, 40};
    // Descending by the order key puts the joker first and the 2 and ace above the 3s.
    std::sort(game.begin(), game.end(), [](uint8_t a, uint8_t b) { return CardOrderKey(a) > CardOrderKey(b); });
    EXPECT_EQ(game, (TCardNoArray{54, 2, 40, 3, 16}));
}

TEST(CardType, BytesToCardNoArrayCopiesInOrder) {
    const uint8_t bytes[] = {5, 5, 0, 54, 200};
    // Duplicates, 0 and numbers past 54 are copied unchanged.
    EXPECT_EQ(BytesToCardNoArray(bytes), (TCardNoArray{5, 5, 0, 54, 200}));
    EXPECT_TRUE(BytesToCardNoArray({}).empty());
}

}  // namespace
}  // namespace morvek
