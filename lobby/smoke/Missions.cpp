/*
 * Builds two lines. One loads a league list into the hall data's task props from a delimited
 * string, reporting the chat limit and the names in stored order. The other formats two time
 * limits through VLeadTask::TimeLimitText.
 */
#include <string>

#include "lobby/HallData.h"
#include "lobby/SmokeLine.h"
#include "net/TaskPropData.h"
#include "table/LeadTask.h"

namespace morvek {
namespace {

std::string LeagueLine() {
    THallData hall;
    TConsortianLeagueCaseData& list = hall.TaskProps->ConsortianLeagueCase();
    // Entries are split by ';' and fields inside an entry by ','; the ";;" after the first entry
    // leaves an empty entry in the input.
    LoadConsortiaLeaguers(list, "a,g2,s1;;b,g1,s2;c,g3,s0");
    std::string names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names += (i ? " " : "") + list.GetItem(i).Name;
    return "hall data: chat limit " + std::to_string(hall.Chat.Limit()) + ", league list a;;b;c in game order " + names;
}

std::string MissionLine() {
    // 3725000 ms is 1 h 2 min 5 s (3600000 + 120000 + 5000); -5 checks a negative limit.
    return "mission panel: a time limit of 3725000 ms shows " + VLeadTask::TimeLimitText(3725000) + ", -5 ms shows " +
           VLeadTask::TimeLimitText(-5);
}

}  // namespace

MORVEK_SMOKE_LINE(140, LeagueLine);
MORVEK_SMOKE_LINE(141, MissionLine);

}  // namespace morvek
