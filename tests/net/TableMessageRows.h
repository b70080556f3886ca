#pragma once

#include "tests/net/HallMessageRows.h"

// Every common table and guild message with its registration mode, a field text and the one
// document call it makes ("" for none): the handler-table tests and the fuzz seeds use the same.
namespace morvek::test {

// Every common table message, its registration and the one call it makes (tick 77).
inline const Row kTableRows[] = {
    {"[sg_Player_Money]", Mode::Plain, "r1\rbob\r9000000000", "PlayerMoney(bob|9000000000)"},
    {"[sg_QiJu_ID]", Mode::Plain, "r1\rg42", "SetQijuId(g42)"},
    {"[sg_Qiju_Join]", Mode::Plain, "r1\rann\r2\r1", "PlayerJoin(ann,500,1|2|true)"},
    {"[sg_Chat]", Mode::Passing, "r1\ra\rb\rhi\r7", "ReceiveChat(a|b|hi|0)"},
    {"[s_Consortia_Chat]", Mode::Passing, "a\rb\rhi", "ReceiveChat(a|b|hi|2)"},
    {"[s_Group_Chat]", Mode::Passing, "a\rb\rhi", "ReceiveChat(a|b|hi|3)"},
    {"[s_Channel_Chat]", Mode::Passing, "a\rb\rhi\r9", "ReceiveChat(a|b|hi|9)"},
    {"[sg_Qiju_WaitStart]", Mode::Plain, "r1\r5\r-3", "WaitStart(true|-3|77)"},
    {"[sg_Qiju_Start]", Mode::Plain, "r1\r3", "PlayerStart(3)"},
    {"[sg_Exch_Seat]", Mode::Plain, "r1\r0\r63", "ExchangeSeat(0|63)"},
    {"[sg_Begin_Play]", Mode::Plain, "r1\r1\r2\r3\r-4", "BeginPlay(1|2|3|-4)"},
    {"[sg_GradeChange]", Mode::Plain, "r1\rbob\r4\r5\r600\r1;2", "GradeChange(bob|4,5,600,<1;2>)"},
    {"[sg_Pai_Pu]", Mode::Plain, "Start", "PaiPuStart()"},
    {"[sg_Hit_ActivePlayer]", Mode::Plain, "r1\r1", "HitActivePlayer(1)"},
    {"[sg_Runaway]", Mode::Plain, "r1\r2\r1", "Runaway(2|1)"},
    {"[sg_Return]", Mode::Plain, "r1\rzed\r1", "PlayerReturn(zed,0,0|1|true)"},
    {"[sg_Win_MoneyChange]", Mode::Plain, "r1\r10\r-10\r5\r-5", "WinMoneyChange([10;-10;5;-5])"},
    {"[sg_Win_Balance]", Mode::Plain, "r1\r8\r9", "WinBalance(8|9)"},
    {"[sg_Swap_Room]", Mode::Plain, "r1\r205\r2", "SwapRoom(r1|205|2)"},
    {"[sg_Qiju_PlayerOut]", Mode::Plain, "r1\r1", "PlayerOut(1)"},
    {"[sg_CountDown]", Mode::Plain, "r1\r0\r15", "CountDown(0|15|77|false)"},
    {"[sg_Svr_Replace]", Mode::Passing, "r1\r4\r0", "SvrReplace(4|false)"},
    {"[sg_IsCanShareReplay]", Mode::Plain, "r1\r2\r1", "SetShareReplay(2|true)"},
    {"[s_Pet_Info]", Mode::GroupA, "x", ""},
    {"[s_Pet_LifeState]", Mode::GroupA, "x", ""},
    {"[s_Pet_Feed_Select]", Mode::GroupA, "x", ""},
    {"[s_Pet_Feed]", Mode::GroupA, "x", ""},
    {"[s_Pet_GradeChange]", Mode::GroupA, "x", ""},
    {"[s_Pet_SpitMoney]", Mode::GroupA, "x", ""},
    {"[s_Pet_Property_Select]", Mode::GroupA, "x", ""},
    {"[s_Pet_Feed_Limit]", Mode::GroupA, "x", ""},
};

// Every guild message and its one call.
inline const Row kGuildRows[] = {
    {"[s_Consortia_Invite]", Mode::GroupA, "a\rb\rc\rd", "ConsortiaInvite(a|b|c|d)"},
    {"[s_Consortia_AutoReplyInvite]", Mode::GroupA, "a\rb\rc\r4", "ConsortiaAutoReplyInvite(a|b|c|4)"},
    {"[sg_Consortia_MatchInfo]", Mode::GroupA, "m\r1\r2\r3", "MatchInfo(m|1|2|3|0)"},
    {"[sg_Consortia_MatchStart]", Mode::GroupA, "s", "MatchStart(s)"},
    {"[sg_Consortia_MatchEvolve]", Mode::GroupA, "e", "MatchEvolve(e)"},
    {"[sg_Consortia_MatchComplete]", Mode::GroupA, "a\r3000000000\rc", "MatchComplete(a|c|3000000000)"},
    {"[sg_Consortia_MatchEnd]", Mode::GroupA, "z", "MatchEnd(z)"},
    {"[sg_Consortia_MatchCountDown]", Mode::GroupA, "ignored\r3000000000", "MatchCountDown(3000000000)"},
    {"[sg_Consortia_GainPoint]", Mode::GroupA, "-7", "GainPoint(-7)"},
    {"[sg_Consortia_MatchTag]", Mode::GroupA, "a\rb\rc\rd\re", "MatchTag([a,b;c,d])"},
    {"[sg_Consortia_MatchCupTag]", Mode::GroupA, "a\rb\r1\rc\rd\r2\rx", "MatchCupTag([a,b,1;c,d,2])"},
    {"[sg_Consortia_Repute]", Mode::GroupA, "12", "Repute(12)"},
    {"[sg_Consortia_MatchScoreTable]", Mode::GroupA, "A,1,2\rB,3,4", "MatchScoreTable([A,1,2;B,3,4])"},
};

}  // namespace morvek::test
