/*
 * Checks the card-legality helpers against lists of allowed plays. Each play is a pair of a count
 * and a rank, read as the cases use them: rank 0 takes any rank, a count of 0 is the joker-bomb
 * entry, and a larger count with rank 0 is an open bomb size. The table test runs every case
 * through CardsMatchSets. The other tests pin edge inputs of the group and joker helpers.
 */
#include <gtest/gtest.h>

#include "table/InRoomType.h"

namespace morvek {
namespace {

// One row: a label printed on failure, the allowed plays, the selected cards and the expected
// answer.
struct LegalityCase {
    const char* what;
    TJustHitSetArray sets;
    TCardNoArray cards;
    bool legal;
};

// Gives n copies of one card number, used for bombs; Repeat(9, 5) is five 9s.
TCardNoArray Repeat(uint8_t card, size_t n) { return TCardNoArray(n, card); }

TEST(Legality, SelectionsAgainstAllowedPlays) {
    const TJustHitSetArray pair{{2, 0}};
    const TJustHitSetArray openBomb{{5, 0}};
    const TJustHitSetArray kingBomb{{5, 13}};
    const TJustHitSetArray jokerBomb{{0, 0}};
    // Cards 13 apart share a rank here, so 7, 20 and 33 are three 7s, and 18 matches rank 5 while
    // 19 does not. Against {5, 0} any count from 5 up passes. A fixed rank such as {5, 13} needs
    // that exact count, so six kings fail. Card 0 and a negative rank match nothing.
    const LegalityCase cases[] = {
        {"pair of 7s", pair, {7, 20}, true},
        {"single 7", pair, {7}, false},
        {"three 7s", pair, {7, 20, 33}, false},
        {"two small jokers are a pair", pair, {53, 53}, true},
        {"two jokers are two ranks", pair, {53, 54}, false},
        {"bomb of 4 below open size 5", openBomb, Repeat(9, 4), false},
        {"bomb of 5", openBomb, Repeat(9, 5), true},
        {"bomb of 8", openBomb, Repeat(9, 8), true},
        {"bomb of 12", openBomb, Repeat(9, 12), true},
        {"five kings", kingBomb, Repeat(13, 5), true},
        {"five queens", kingBomb, Repeat(12, 5), false},
        {"six kings against fixed rank", kingBomb, Repeat(13, 6), false},
        {"joker bomb", jokerBomb, {53, 53, 53, 54}, true},
        {"joker bomb in other order", jokerBomb, {54, 53, 53, 53}, true},
        {"two and two jokers", jokerBomb, {53, 53, 54, 54}, false},
        {"joker bomb without a count-0 play", pair, {53, 53, 53, 54}, false},
        {"empty selection", pair, {}, false},
        {"hidden cards", pair, {0, 0}, false},
        {"three ranks", jokerBomb, {53, 54, 7}, false},
        {"no allowed plays", {}, {7}, false},
        {"bomb against a pair only", pair, Repeat(9, 4), false},
        {"single against any single", {{1, 0}}, {54}, true},
        {"single against fixed rank", {{1, 5}}, {18}, true},
        {"single of wrong rank", {{1, 5}}, {19}, false},
        {"larger open size allows nothing smaller", {{6, 0}}, Repeat(9, 5), false},
        {"negative rank allows nothing", {{2, -1}}, {7, 7}, false},
    };
    // The label goes into the failure message, so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(CardsMatchSets(c.cards, c.sets), c.legal) << c.what;
}

// The first argument acts as a rank and the second as a count. A count-0 group never matches, not
// even the joker-bomb entry. A negative count or rank 0 fails, and a count of 255 still passes an
// open size of 4.
TEST(Legality, GroupHelpersAreTotal) {
    EXPECT_FALSE(GroupMatchesSets(7, 0, {{0, 0}}));
    EXPECT_FALSE(GroupMatchesSets(7, -3, {{2, 0}}));
    EXPECT_FALSE(GroupMatchesSets(0, 2, {{2, 0}}));
    EXPECT_TRUE(GroupMatchesSets(7, 255, {{4, 0}}));
    // True when any entry has count 0, as in the second list; false on an empty list.
    EXPECT_FALSE(HasJokerBombSet({}));
    EXPECT_TRUE(HasJokerBombSet({{3, 0}, {0, 0}}));
}

// An empty list counts as all jokers. Three small jokers alone are no joker bomb; the bomb in the
// table test is three 53s and one 54.
TEST(Legality, AllJokers) {
    EXPECT_TRUE(AllJokers({}));
    EXPECT_TRUE(AllJokers({53, 54}));
    EXPECT_FALSE(AllJokers({53, 1}));
    EXPECT_FALSE(IsJokerBomb({53, 53, 53}));
}

}  // namespace
}  // namespace morvek
