#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disposer_Hall.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/support/RecordingHallDocs.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::RecordingHallDoc;
using morvek::test::RecordingServerDoc;
using morvek::test::TempFolder;

enum class Mode { Plain, Passing, GroupA };

struct Row {
    const char* name;
    Mode mode;
    const char* fields;  // after the name, CR-separated
    const char* call;
};

// Every message of the main server: its mode, a text, and the one call it makes.
const Row kMainRows[] = {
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
const Row kHallRows[] = {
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

// A dispatcher on a fake-clock loop in a temporary working folder, with both tables on it.
class HallDisposerTest : public ::testing::Test {
protected:
    HallDisposerTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    ~HallDisposerTest() override {
        hall.reset();
        main.reset();
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    std::vector<std::string>& Calls(bool isHall) { return isHall ? hallDoc.Calls : mainDoc.Calls; }

    void Push(const std::string& name, const std::string& fields) {
        dispatcher->PushMessage(name + fields);
        loop.ProcessMessages();
    }

    void MakeTables(bool withHall) {
        if (withHall)
            hall = MakeDisposer<THallDisposer>(dispatcher.get(), &hallDoc);
        else
            main = MakeDisposer<TMainServerDisposer>(dispatcher.get(), &mainDoc);
    }

    TempFolder folder;
    ScopedLocalNow now{MakeLocalTime(2013, 5, 7, 8, 9, 10)};
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    RecordingServerDoc mainDoc;
    RecordingHallDoc hallDoc;
    std::unique_ptr<TMainServerDisposer> main;
    std::unique_ptr<THallDisposer> hall;

private:
    std::filesystem::path old_;
};

TEST_F(HallDisposerTest, EveryMessageMakesItsCallInEveryLockState) {
    EXPECT_EQ(std::size(kMainRows), 18u);
    EXPECT_EQ(std::size(kHallRows) + 1, 54u);  // and the region message
    for (const bool isHall : {false, true}) {
        dispatcher = std::make_unique<TDispatcher>(clock);
        MakeTables(isHall);
        const auto* rows = isHall ? std::begin(kHallRows) : std::begin(kMainRows);
        const auto* end = isHall ? std::end(kHallRows) : std::end(kMainRows);
        for (const Row* row = rows; row != end; ++row) {
            SCOPED_TRACE(row->name);
            std::vector<std::string>& calls = Calls(isHall);
            EXPECT_TRUE(dispatcher->HasHandler(row->name));
            // Adding a group name also sets its pass flag.
            EXPECT_EQ(dispatcher->GetPassFlag(row->name), row->mode == Mode::Plain ? 0 : 1);

            calls.clear();
            Push(row->name, row->fields);
            EXPECT_EQ(calls, std::vector<std::string>{row->call});

            // Under the generic lock only the passing and the group-A names get through.
            calls.clear();
            dispatcher->GenericLock();
            Push(row->name, row->fields);
            EXPECT_EQ(calls.size(), row->mode == Mode::Plain ? 0u : 1u);
            dispatcher->GenericUnlock();
            loop.ProcessMessages();
            EXPECT_EQ(calls, std::vector<std::string>{row->call});

            // Group lock A holds back exactly the guild names.
            calls.clear();
            dispatcher->LockGroupA();
            Push(row->name, row->fields);
            EXPECT_EQ(calls.size(), row->mode == Mode::GroupA ? 0u : 1u);
            dispatcher->UnlockGroupA();
            loop.ProcessMessages();
            EXPECT_EQ(calls, std::vector<std::string>{row->call});
            EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
        }
        if (isHall)
            hall.reset();
        else
            main.reset();
    }
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(HallDisposerTest, TheRegionMessageCallsOnlyTheMainServer) {
    MakeTables(true);
    Push("[sh_Player_Region]", "r\rt");
    EXPECT_TRUE(hallDoc.Calls.empty());
    EXPECT_FALSE(folder.Exists("cError.log"));  // handled: no "no DisposeProc" line
    hall.reset();
    MakeTables(false);
    Push("[sh_Player_Region]", "r\rt");
    EXPECT_EQ(mainDoc.Calls, std::vector<std::string>{"MsgPlayerRegion(r|t)"});
}

TEST_F(HallDisposerTest, UserRecordsGrowWithTheirFieldCount) {
    std::filesystem::create_directories(folder.Path() + "Sound/00");
    std::filesystem::create_directories(folder.Path() + "Sound/12");
    MakeTables(true);
    const std::pair<const char*, const char*> cases[] = {
        // 8 fields: no grade (Level 1), no diamonds, the default folder, no text.
        {"bob\r1\r1\r1\r2\r3\r4\r5", "bob,1,1,1,2,3,4,5,0,1,0,<>,00\\,"},
        // 12: the grade, still the default folder.
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;5\r12", "bob,1,0,1,2,3,4,5,7,8,9,<3;5>,00\\,"},
        // 14: everything.
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;5\r12\rhi", "bob,1,0,1,2,3,4,5,7,8,9,<3;5>,12\\,hi"},
        {"bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r\r..\rhi\rextra", "bob,1,0,1,2,3,4,5,7,8,9,<>,00\\,hi"},
        {"bob\r9000000000\r256\r0\r0\r0\r0\r0", "bob,9000000000,0,0,0,0,0,0,0,1,0,<>,00\\,"},
        {"bob\r0\r-1\r0\r0\r0\r0\r0", "bob,0,255,0,0,0,0,0,0,1,0,<>,00\\,"},
        // 9 to 11 fields read no grade.
        {"bob\r0\r1\r0\r0\r0\r0\r0\rx\ry", "bob,0,1,0,0,0,0,0,0,1,0,<>,00\\,"},
    };
    for (const auto& [fields, record] : cases) {
        hallDoc.Calls.clear();
        Push("[sh_UI]", fields);
        EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{std::string("MsgUI(") + record + ")"}) << fields;
    }
}

TEST_F(HallDisposerTest, ServerRecordsTakeTheLastCountOnlyWhenSent) {
    MakeTables(false);
    Push("[sh_SI]", "n\rh\r1\r2\r3\r4\r5");
    Push("[sh_SI]", "n\rh\r1\r2\r3\r4\r5\r6");
    Push("[sh_SI]", "n\rh\r1\r2\r3\r9000000000\r5\r6\rmore");
    EXPECT_EQ(mainDoc.Calls, (std::vector<std::string>{"MsgSI(n,h,1,4,3,5,2,0,direct)", "MsgSI(n,h,1,4,3,5,2,6,direct)",
                                                       "MsgSI(n,h,1,9000000000,3,5,2,6,direct)"}));
}

TEST_F(HallDisposerTest, ChatKindsAndFlags) {
    MakeTables(true);
    const std::pair<const char*, const char*> cases[] = {
        {"[sh_Chat]a\rb\rt\r1", "MsgChat(a|b|t|1)"},
        {"[sh_Chat]a\rb\rt\r3", "MsgChat(a|b|t|0)"},
        {"[sh_Chat]a\rb\rt\r-1", "MsgChat(a|b|t|0)"},
        {"[s_Channel_Chat]a\rb\rt\r-4", "MsgChat(a|b|t|-4)"},
        {"[sh_Qiju_Join_Self]r\rbob\r0\r0", "MsgQijuJoinSelf(r|bob|0|false)"},
        {"[s_presentation_qualification]a\rb\r01", "MsgPresentationQualification(a|b|false)"},
        {"[sh_Consortia_CanInvite]a\r1\r0", "MsgConsortiaCanInvite(a|true|0)"},
    };
    for (const auto& [text, call] : cases) {
        hallDoc.Calls.clear();
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
        EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{call}) << text;
    }
}

TEST_F(HallDisposerTest, AJoinToASeatNoTableHasIsIgnoredWithOneLogLine) {
    LocalCfg().IsWriteDebugLog = true;
    MakeTables(true);
    for (const char* seat : {"64", "-1", "2147483647"})
        Push("[sh_Qiju_Join_Self]", std::string("r\rbob\r") + seat + "\r1");
    EXPECT_TRUE(hallDoc.Calls.empty());
    const std::string log = folder.Read(GetDebugLogPrefix() + "c2013_05_07.log");
    for (const char* seat : {"64", "-1", "2147483647"})
        EXPECT_NE(log.find(std::string("[sh_Qiju_Join_Self] ignored: seat ") + seat + " out of range\r\n"),
                  std::string::npos)
            << seat;
    EXPECT_FALSE(folder.Exists("cError.log"));
}

TEST_F(HallDisposerTest, ABadOrMissingFieldCallsNothingAndTheQueueGoesOn) {
    MakeTables(true);
    const char* bad[] = {
        "[sh_UI]bob\r1\r1\r1\r2\r3\r4",                   // a missing avatar value
        "[sh_UI]bob\r1\r0\r1\r2\r3\r4\r5\r7\r8\r9\r3;x",  // "3;x" as diamonds
        "[sh_UI]bob\r1e3\r1\r1\r2\r3\r4\r5",              // money not decimal
        "[sh_DI]room\r1\r0\r3",                           // no f4
        "[sh_Chat]a\rb\rt",                               // no kind code
        "[sh_Qiju_Join_Self]r\rbob\rx\r1",                // seat not a number
        "[sh_Qiju_Join_Self]r\rbob\r1",                   // no started flag
        "[sh_Room_Page]2147483648\r1\r1",                 // above 32 bits
        "[sg_TimeBank_Cur]5",                             // f1 missing
        "[sh_Jackpot_Money]$10",
        "[sh_Consortia_SucceedSendInvite]a\rb\rc",
    };
    for (const char* text : bad) {
        dispatcher->PushMessage(text);
        loop.ProcessMessages();
    }
    EXPECT_TRUE(hallDoc.Calls.empty());
    Push("[sh_Queue_Ok]", "");
    EXPECT_EQ(hallDoc.Calls, std::vector<std::string>{"MsgQueueOk()"});
    EXPECT_EQ(dispatcher->GetLockCount(), 0);
    const std::string log = folder.Read("cError.log");
    EXPECT_NE(log.find("DisposeMessage Error :[sh_UI]bob\r\n1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace morvek
