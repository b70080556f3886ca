/*
 * Lists the message rows shared by the handler-table tests and the loopback tests. The disposer
 * test takes each row through every lock state and expects its call exactly once. The loopback
 * tests build their expected call list from the rows in table order, so that order must match the
 * order in which the scripts send the messages.
 */
#pragma once

// Every main-server and hall message with its registration mode, a field text and the one document
// call it makes: the handler-table tests and the loopback scripts play the same messages.
namespace morvek::test {

// Plain names are held by the generic lock. Passing names get through it. GroupA names also get
// through the generic lock but are held by group lock A. Both non-plain modes carry pass flag 1.
enum class Mode { Plain, Passing, GroupA };

// One message: its bracketed name, how it is registered, the text sent after the name, and the
// call it produces.
struct Row {
    const char* name;
    Mode mode;
    // May be empty, as for messages without fields. The handler reads fields by position.
    const char* fields;  // after the name, CR-separated
    // The recorded call as "Name(args)". Arguments are split by "|", record fields by ",", lists
    // sit in brackets, and flags print as true or false. In the main rows, s_Error joins its
    // fields with CRLF and adds 0; sh_Logon drops its first field; Player_Info turns 256 into 0
    // and fills default values; Consortia_Info moves the first field to the end. In the hall rows,
    // an empty s_Error gives a fixed text; consortia and group chat get kinds 2 and 3; Leaguer
    // drops its second field; TimeBank_Cur drops its first; Queue keeps 3000000000 whole.
    const char* call;
};

// Every message of the main server: its mode, a text, and the one call it makes.
inline const Row kMainRows[] = {
    {"[s_Error]", Mode::Plain, "a\rb", "MsgError(a\r\nb|0)"},
    {"[sh_Server_Finish]", Mode::Plain, "", "MsgServerFinish()"},
    {"[sh_Logon]", Mode::Plain, "x\rbob\r5\r-6\rtext", "MsgLogon(bob|5|-6|text)"},
    {"[sh_Player_Info]", Mode::Plain, "bob\r9000000000\r256\r1\r2\r3\r4\r5",
     "MsgPlayerInfo(bob,9000000000,0,1,2,3,4,5,0,1,0,<>,00\\,)"},
    {"[sh_Friend_List]", Mode::Plain, "a\rb", "MsgFriendList([a,b])"},
    {"[sh_BadMan_List]", Mode::Plain, "", "MsgBadManList([])"},
    {"[sh_Manager_List]", Mode::Plain, "m", "MsgManagerList([m])"},
    {"[sh_SI]", Mode::Plain, "name\rhost\r8000\r3\r500\r120\r7\r9", "MsgSI(name,host,8000,120,500,7,3,9,direct)"},
    {"[s_Start]", Mode::Plain, "a\rb\rc", "MsgStart(a|b|c)"},
    {"[sh_Logon_Validate]", Mode::Plain, "v\r1,2,3", "MsgLogonValidate(v|1,2,3)"},
    {"[sh_Player_Region]", Mode::Plain, "r\rt", "MsgPlayerRegion(r|t)"},
    {"[sh_ServerTransferIP]", Mode::Plain, "a\rb\r1\r2", "MsgServerTransferIP(a|b|1|2)"},
    {"[s_Associator_Info]", Mode::Plain, "x", "MsgAssociatorInfo(x|true)"},
    {"[sh_Consortia_Info]", Mode::Plain, "bob\rguild\r7\r9000000000", "MsgConsortiaInfo(guild|7|9000000000|bob)"},
    {"[s_BankMoney]", Mode::Plain, "100", "MsgBankMoney(100)"},
    {"[sh_disable_vx]", Mode::Plain, "t\r2", "MsgDisableVx(t|false)"},
    {"[s_RealName_Error]", Mode::Plain, "a\rb", "MsgRealNameError(a|b)"},
    {"[s_BindEmail]", Mode::Plain, "a\rb", "MsgBindEmail(a|b)"},
};

// Every message of a hall server but the region message, which the hall ignores.
inline const Row kHallRows[] = {
    {"[s_Error]", Mode::Plain, "", "MsgError(未知的错误！|0)"},
    {"[sh_Logon]", Mode::Plain, "x\rbob\r5\r6\rtext", "MsgLogon(bob|5|6|text)"},
    {"[sh_UI]", Mode::Plain, "bob\r-9000000000\r-1\r1\r2\r3\r4\r5\r10\r11\r12\r3;5\rxx\rhello",
     "MsgUI(bob,-9000000000,255,1,2,3,4,5,10,11,12,<3;5>,,hello)"},
    {"[sh_DI]", Mode::Plain, "room\r1\r0\r3\r4", "MsgDI(room,true,false,3,4,0)"},
    {"[sh_Init_Finish]", Mode::Plain, "", "MsgInitFinish()"},
    {"[sh_User_Leave]", Mode::Plain, "bob", "MsgUserLeave(bob)"},
    {"[sh_Qiju_Destroy]", Mode::Plain, "r1", "MsgQijuDestroy(r1)"},
    {"[sh_Chat]", Mode::Plain, "a\rb\rhi\r2", "MsgChat(a|b|hi|2)"},
    {"[s_Consortia_Chat]", Mode::Plain, "a\rb\rhi", "MsgChat(a|b|hi|2)"},
    {"[s_Group_Chat]", Mode::Plain, "a\rb\rhi", "MsgChat(a|b|hi|3)"},
    {"[s_Channel_Chat]", Mode::Plain, "a\rb\rhi\r77", "MsgChat(a|b|hi|77)"},
    {"[sh_Qiju_Join_Self]", Mode::Plain, "r1\rbob\r63\r5", "MsgQijuJoinSelf(r1|bob|63|true)"},
    {"[sh_NotEnough_Money]", Mode::Plain, "a\rb", "MsgNotEnoughMoney(a\r\nb)"},
    {"[s_presentation_qualification]", Mode::Plain, "a\rb\r1", "MsgPresentationQualification(a|b|true)"},
    {"[sh_ServerInfo_Refresh]", Mode::Plain, "t\r4", "MsgServerInfoRefresh(t|4)"},
    {"[sh_Friends_Add]", Mode::Plain, "a\rb", "MsgFriendsAdd([a,b])"},
    {"[sh_Friends_Delete]", Mode::Plain, "a", "MsgFriendsDelete([a])"},
    {"[sh_BadMans_Add]", Mode::Plain, "a\rb", "MsgBadMansAdd([a,b])"},
    {"[sh_BadMans_Delete]", Mode::Plain, "a", "MsgBadMansDelete([a])"},
    {"[sh_UI_Clear]", Mode::Plain, "", "MsgUIClear()"},
    {"[sh_DI_Clear]", Mode::Plain, "", "MsgDIClear()"},
    {"[sh_UI_Names]", Mode::Plain, "a\rb", "MsgUINames([a,b])"},
    {"[sh_DI_Names]", Mode::Plain, "-1\r7\ra\rb", "MsgDINames(true|7|[a,b])"},
    {"[sh_Queue]", Mode::Plain, "3000000000", "MsgQueue(3000000000)"},
    {"[sh_Queue_Self]", Mode::Plain, "0", "MsgQueueSelf(false)"},
    {"[sh_Queue_Ok]", Mode::Plain, "", "MsgQueueOk()"},
    {"[sh_Jackpot_Money]", Mode::Plain, "3000000000", "MsgJackpotMoney(3000000000)"},
    {"[sh_Jackpot_Text]", Mode::Plain, "9\ra\rb", "MsgJackpotText(9|a\r\nb)"},
    {"[sh_Jackpot_GodWinner_Text]", Mode::Plain, "w", "MsgJackpotGodWinnerText(w)"},
    {"[sh_DI_Group_Names]", Mode::Plain, "1\ra", "MsgDIGroupNames(true|[a])"},
    {"[sh_UI_Group_Names]", Mode::Plain, "0", "MsgUIGroupNames(false|[])"},
    {"[sh_Group_UserList]", Mode::Plain, "a\rb", "MsgGroupUserList([a,b])"},
    {"[sh_Group_Invite]", Mode::Plain, "a\r2", "MsgGroupInvite(a|2)"},
    {"[sh_Group_Member]", Mode::Plain, "a", "MsgGroupMember([a])"},
    {"[sh_Group_Break]", Mode::Plain, "a", "MsgGroupBreak([a])"},
    {"[sh_Group_Queue]", Mode::Plain, "5", "MsgGroupQueue(5)"},
    {"[sh_Group_Queue_Self]", Mode::Plain, "1", "MsgGroupQueueSelf(true)"},
    {"[sh_Group_Queue_Ok]", Mode::Plain, "", "MsgGroupQueueOk()"},
    {"[sh_Room_Page]", Mode::Plain, "14\r1\r0", "MsgRoomPage(14|true|false)"},
    {"[sh_PaiJu_SvMoney]", Mode::Plain, "9000000000", "MsgPaiJuSvMoney(9000000000)"},
    {"[s_Delay]", Mode::Passing, "", "MsgDelay()"},
    {"[s_Associator_Info]", Mode::Plain, "x", "MsgAssociatorInfo(x|true)"},
    {"[sh_disable_vx]", Mode::Plain, "t\r1", "MsgDisableVx(t|true)"},
    {"[sh_Consortia_Affiche]", Mode::GroupA, "news", "MsgConsortiaAffiche(news)"},
    {"[s_Consortia_Invite]", Mode::GroupA, "a\rb\rc\rd", "MsgConsortiaInvite(a|b|c|d)"},
    {"[sh_Consortia_Leaguer]", Mode::GroupA, "a\rb\rc", "MsgConsortiaLeaguer(a|c)"},
    {"[s_Consortia_AutoReplyInvite]", Mode::GroupA, "a\rb\rc\r4", "MsgConsortiaAutoReplyInvite(a|b|c|4)"},
    {"[sh_Consortia_SucceedSendInvite]", Mode::GroupA, "a\rb\rc\r4", "MsgConsortiaSucceedSendInvite(a|b|4)"},
    {"[sh_Consortia_Info]", Mode::GroupA, "bob\rguild\r7\r-9000000000", "MsgConsortiaInfo(guild|7|-9000000000|bob)"},
    {"[sh_Consortia_CanInvite]", Mode::GroupA, "a\r11\r3", "MsgConsortiaCanInvite(a|false|3)"},
    {"[sg_TimeBank_Total]", Mode::Plain, "30", "MsgTimeBankTotal(30)"},
    {"[sg_TimeBank_Cur]", Mode::Plain, "x\r12", "MsgTimeBankCur(12)"},
    {"[sh_Logon_Validate]", Mode::Plain, "v\r1,2", "MsgLogonValidate(v|1,2)"},
};

}  // namespace morvek::test
