#include "table/InRoomType.h"

#include <algorithm>

namespace morvek {

bool CardsMatchSets(const TCardNoArray& cards, const TJustHitSetArray& sets) {
    // Distinct ranks in order of first appearance; the two jokers are two ranks.
    std::vector<int32_t> ranks;
    for (uint8_t card : cards) {
        const int32_t rank = CardRank(card);
        if (std::find(ranks.begin(), ranks.end(), rank) == ranks.end()) {
            ranks.push_back(rank);
            if (ranks.size() > 2) return false;
        }
    }
    if (ranks.size() == 1) return GroupMatchesSets(ranks[0], static_cast<int32_t>(cards.size()), sets);
    if (ranks.size() == 2) return HasJokerBombSet(sets) && IsJokerBomb(cards);
    return false;
}

bool GroupMatchesSets(int32_t rank, int32_t count, const TJustHitSetArray& sets) {
    if (count < 1 || rank == 0) return false;
    for (const TJustHitSet& set : sets) {
        const bool rankFits = set.Rank == 0 || set.Rank == rank;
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
