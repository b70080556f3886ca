#include <string>

#include "lobby/HallData.h"
#include "lobby/SmokeLine.h"
#include "net/TaskPropData.h"

namespace morvek {
namespace {

std::string LeagueLine() {
    THallData hall;
    TConsortianLeagueCaseData& list = hall.TaskProps->ConsortianLeagueCase();
    LoadConsortiaLeaguers(list, "a,g2,s1;;b,g1,s2;c,g3,s0");
    std::string names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names += (i ? " " : "") + list.GetItem(i).Name;
    return "hall data: chat limit " + std::to_string(hall.Chat.Limit()) + ", league list a;;b;c in game order " + names;
}

}  // namespace

MORVEK_SMOKE_LINE(140, LeagueLine);

}  // namespace morvek
