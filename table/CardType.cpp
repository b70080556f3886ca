/*
 * Maps card bytes to suit, rank, picture slot and two ordering keys; the keys let callers sort a
 * hand by suit or by this game's rank order.
 */
#include "table/CardType.h"

namespace morvek {

namespace {

bool IsAce(uint8_t cardNo) { return cardNo == 1 || cardNo == 14 || cardNo == 27 || cardNo == 40; }

}  // namespace

uint8_t CardSuit(uint8_t cardNo) {
    // The ranges are not in code order: the first suit is code 2, the second code 1.
    if (cardNo >= 1 && cardNo <= 13) return 2;
    if (cardNo >= 14 && cardNo <= 26) return 1;
    if (cardNo >= 27 && cardNo <= 39) return 3;
    if (cardNo >= 40 && cardNo <= 52) return 4;
    return 0;
}

int32_t CardRank(uint8_t cardNo) {
    // Counts the rank inside each run of thirteen: card 14 gives (13 % 13) + 1 = 1, an ace.
    if (cardNo >= 1 && cardNo <= 52) return (cardNo - 1) % 13 + 1;
    return cardNo;
}

int32_t CardImageIndex(uint8_t cardNo) { return cardNo == 0 ? 54 : cardNo - 1; }

TCardNoArray BytesToCardNoArray(std::span<const uint8_t> bytes) { return TCardNoArray(bytes.begin(), bytes.end()); }

int32_t HandCardSortKey(uint8_t cardNo) {
    // Suits sit 56 apart, so no card of one suit can reach another's. An ace adds 13 and passes
    // its king: card 1 gives 1 + 112 + 13 = 126, card 13 gives 125.
    int32_t key = cardNo + 56 * CardSuit(cardNo);
    if (IsAce(cardNo)) key += 13;
    return -key;
}

int32_t CardOrderKey(uint8_t cardNo) {
    if (cardNo >= 1 && cardNo <= 52) {
        int32_t r = CardRank(cardNo);
        // Aces and 2s become 14 and 15 so they rank above kings. Card 2 gives suit 2 + 10 × 15 =
        // 152.
        if (r == 1 || r == 2) r += 13;
        return CardSuit(cardNo) + 10 * r;
    }
    if (cardNo == 53 || cardNo == 54) return 1000 + cardNo;
    return -static_cast<int32_t>(cardNo);
}

}  // namespace morvek
