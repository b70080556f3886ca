#pragma once

#include "table/CardType.h"

namespace morvek {

// The client never computes the allowed plays; it only checks a selection against the server's list.
bool CardsMatchSets(const TCardNoArray& cards, const TJustHitSetArray& sets);
bool GroupMatchesSets(int32_t rank, int32_t count, const TJustHitSetArray& sets);
bool HasJokerBombSet(const TJustHitSetArray& sets);
// Exactly three 53 and one 54.
bool IsJokerBomb(const TCardNoArray& cards);
// Every card is a joker; true for an empty list.
bool AllJokers(const TCardNoArray& cards);

}  // namespace morvek
