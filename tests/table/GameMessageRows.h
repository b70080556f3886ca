/*
 * Pairs each game message's wire text with the single call the recording document should log for
 * it, shared by the unit test, which pushes the texts straight into a dispatcher, and the loopback
 * test, which receives them from a script. Every text is for room r; calls that carry a tick show
 * 77 because both tests set the fake clock to it.
 */
#pragma once

#include <string>

namespace morvek::test {

// Both strings are literals, so the table can be a constexpr array.
struct GameRow {
    const char* text;  // the name and the CR-separated fields
    const char* call;  // the one call it makes at tick 77
};

// This game's 22 messages in registration order.
inline constexpr GameRow kGameRows[] = {
    {"[sg_Fan_Pai]r\r13", "FanPai(13)"},
    {"[sg_Fa_Pai]r\r1\r5\r\r54", "HandDealt(1|[5;54])"},
    {"[sg_Dun]r\r2\r8\r1;2;3", "DunShown(2|8|[1;2;3])"},
    {"[sg_Xia_Yu]r\r0;-100;1;5000000000", "MoneyChanged([0,-100;1,5000000000])"},
    {"[sg_Da_Pai_Select]r\r0\r2\rround\r2\rR02|B5|YYYZ|R01A", "AskToPlay(0|2|round|true|[2,0;5,0;0,0;1,1])"},
    {"[sg_Da_Pai]r\r3\r40;1;53\r-9", "CardsPlayed(3|[40;1;53]|-9)"},
    {"[sg_Da_Pai_Result]r\r1\r5\r7;7", "PlayResult(1|true|[7;7])"},
    {"[sg_Null_Pai]r\r2", "PlayerPassed(2)"},
    {"[sg_Achievement]r\r3\r-40", "AchievementChanged(3|-40)"},
    {"[sg_CardCount_Hint]r\r1\r0\r6", "CardCountHint(1|0|6)"},
    {"[sg_Pai_Fen]r\r25", "PaiFen(25)"},
    {"[sg_Liang_Pai_Question_Select]r\r2\r15000", "LiangPaiQuestionSelect(2|77|15000)"},
    {"[sg_Liang_Pai_Question]r\r0\r3", "LiangPaiQuestion(0|3)"},
    {"[sg_Liang_Pai_Select]r\r1\r-1", "LiangPaiSelect(1|77|-1)"},
    {"[sg_Liang_Pai]r\r3", "LiangPaiShown(3)"},
    {"[sg_Pop_Question]r\r1\r9", "PopQuestion(1|9)"},
    {"[sg_Pop_Answer]r\r2\r10", "PopAnswer(2|10)"},
    {"[sg_Hand_Pai]r\r1\r1\r0;0;5", "HandShown(1|true|[0;0;5])"},
    {"[sg_Base_Pai]r\r9;10;11", "BasePai([9;10;11])"},
    {"[sg_Win_None]r", "NoWinner()"},
    {"[sg_Win_Fan]r\r2\r0\r1\r10;-10;10;-10", "RoundResult(2|false|true|[10;-10;10;-10])"},
    {"[sg_Win_None_SvMoney]12345678901", "ServiceFeeCharged(12345678901)"},
};

}  // namespace morvek::test
