/*
 * Builds two lines. One adds seven card numbers to a right-hand shown-card holder and lists its
 * groups as rank x card count, with its column y. The other scans card numbers 0 through 54 and
 * lists those that IsPointCard accepts.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "table/DesktopCardsMgr.h"
#include "table/MVHandCard_Liang.h"

namespace morvek {
namespace {

std::string ShownCardsLine() {
    VMVHandCard_Liang_Right shown(nullptr, 0.0, 18.0, nullptr);
    // Cards go in the listed order; grouping and ranks come from the holder's own GroupAt and
    // GetRank.
    for (uint8_t card : {3, 16, 5, 13, 26, 39, 52}) shown.AddCard(card);
    std::string groups;
    for (int32_t i = 0; i < shown.GroupCount(); ++i)
        groups += (i ? " " : "") + std::to_string(shown.GroupAt(i)->GetRank()) + "x" +
                  std::to_string(shown.GroupAt(i)->CardCount());
    return "shown cards: 3 16 5 13 26 39 52 stand as rank groups " + groups + " at column y " +
           std::to_string(shown.ColumnY);
}

std::string PointCardsLine() {
    std::string points;
    // Checks 55 numbers, 0 to 54 inclusive, each cast to uint8_t, joined by single spaces.
    for (int32_t card = 0; card <= 54; ++card)
        if (IsPointCard(uint8_t(card))) points += (points.empty() ? "" : " ") + std::to_string(card);
    return "played cards: the point cards keeping their colour are " + points;
}

}  // namespace

MORVEK_SMOKE_LINE(105, ShownCardsLine);
MORVEK_SMOKE_LINE(106, PointCardsLine);

}  // namespace morvek
