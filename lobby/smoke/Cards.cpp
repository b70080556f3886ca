/*
 * Builds two smoke-report lines about the card model and registers each under a number. One sorts
 * sample hands by the game ordering and by the plain hand ordering. The other asks CardsMatchSets
 * whether sample cards meet two play patterns.
 */
#include <algorithm>
#include <string>

#include "lobby/SmokeLine.h"
#include "table/InRoomType.h"

namespace morvek {
namespace {

// Writes the cards as space-separated decimal numbers. The separator is added only once text is
// non-empty, so an empty array gives an empty string.
std::string Join(const TCardNoArray& cards) {
    std::string text;
    for (uint8_t card : cards) text += (text.empty() ? "" : " ") + std::to_string(card);
    return text;
}

std::string CardLine() {
    TCardNoArray game{3, 16, 54, 2, 40};
    // The comparison is descending on CardOrderKey, so the highest key comes first.
    std::sort(game.begin(), game.end(), [](uint8_t a, uint8_t b) { return CardOrderKey(a) > CardOrderKey(b); });
    TCardNoArray plain{1, 13, 53, 40};
    // This one is ascending on HandCardSortKey.
    std::sort(plain.begin(), plain.end(), [](uint8_t a, uint8_t b) { return HandCardSortKey(a) < HandCardSortKey(b); });
    return "card model: the game order of 3 16 54 2 40 is " + Join(game) + " and the plain order of 1 13 53 40 is " +
           Join(plain);
}

std::string LegalityLine() {
    // Only the boolean outcomes are printed, as "playable" or "refused".
    const bool bomb = CardsMatchSets({53, 53, 53, 54}, {{0, 0}});
    const bool mixedPair = CardsMatchSets({53, 54}, {{2, 0}});
    return std::string("legality test: 53 53 53 54 against the joker-bomb play is ") + (bomb ? "playable" : "refused") +
           ", 53 54 against a pair is " + (mixedPair ? "playable" : "refused");
}

}  // namespace

MORVEK_SMOKE_LINE(100, CardLine);
MORVEK_SMOKE_LINE(101, LegalityLine);

}  // namespace morvek
