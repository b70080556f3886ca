#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "platform/FakeClock.h"
#include "table/InRoomDoc.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingPaiRoomScreen.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TableLoopback.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

using Calls = std::vector<std::string>;

class RoomDocLoopbackTest : public test::CommTest {
protected:
    RoomDocLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    ~RoomDocLoopbackTest() override {
        FreeLocalCfg();
        std::filesystem::current_path(old_);
    }

    std::string DebugLog() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y_%m_%d", &local);
        const std::string name = GetDebugLogPrefix() + "c" + day + ".log";
        return folder.Exists(name) ? folder.Read(name) : "";
    }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
};

bool Has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The test stands in for the main form: the hall's dispatcher, locked as the hall hands the table
// over, the table document on the hall's connection, Start, then the hand-over lock given back.
TEST_F(RoomDocLoopbackTest, ARoundTwoEndsAndBadInputOverTheWire) {
    LocalCfg().IsWriteDebugLog = true;
    tools::GameServer server(test::TableScript("table-round.script"));
    platform::FakeClock clock;
    test::StandInDocument hall("127.0.0.1", server.Port(), clock);
    TUserList hallUsers;
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 0;
    join.User.Name = "me";
    join.Mission = &mission;
    Calls calls;
    test::RecordingScreenFactory factory(calls);
    hall.Dispatcher.Lock();
    auto doc = std::make_unique<TRoomDoc>(nullptr, nullptr, &hall.Dispatcher,
                                          TSendEvent::Of<&test::StandInDocument::Send>(&hall), &hallUsers, join,
                                          factory.Factory(), clock);
    doc->Start();
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 1);
    hall.Start();
    ASSERT_TRUE(PumpUntil([&] { return !hall.Events.empty(); }));
    ASSERT_EQ(hall.Events, Calls{"Connected"});
    doc->UnlockMessages();
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 0);

    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.EnableTurn(0|0|true|1) round=first"); }));
    EXPECT_TRUE(Has(calls, "screen.ShowDeal"));
    EXPECT_EQ(doc->Table().PlayerCount(), 4);
    EXPECT_EQ(doc->Table().SeatOf("cid"), 3);
    factory.Last->Listener->SendPlayCards("101", 0, 0, doc->Table().RoundText, {5});
    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.EnableTurn(0|1|false|1) round=second"); }));
    EXPECT_EQ(doc->Table().Players(0).PaiInfo().Cards, TCardNoArray{54});
    factory.Last->Listener->SendPass("101", 0, 1, doc->Table().RoundText);

    // The balance ends the game: its lock holds the play queued behind it.
    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.FinishGame") && hall.Dispatcher.GetQueueCount() >= 1; }));
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 1);
    EXPECT_FALSE(Has(calls, "screen.ShowPlayedCards(1|[0])"));
    EXPECT_TRUE(Has(calls, "screen.ShowMoneyChanges([0,5000000000;1,-5]) money=0,0,0,0"));
    EXPECT_TRUE(Has(calls, "screen.RefreshSeats money=5000000000,-5,0,0"));
    EXPECT_EQ(doc->Table().OwnTeamScore, 50);
    EXPECT_EQ(doc->Table().OwnTeamWins, 1);

    calls.clear();
    factory.Last->Finish();
    // Pumping the connection runs a modal loop, in which the rebuild would wait: the main form's
    // own loop takes it at depth 0.
    loop.ProcessMessages();
    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.ShowNoWinner"); }));
    EXPECT_EQ(factory.Built, 2);
    // The rebuilt screen came first, then the waiting play, then the next end.
    const auto built = std::find(calls.begin(), calls.end(), "screen.SetDocInterface");
    const auto played = std::find(calls.begin(), calls.end(), "screen.ShowPlayedCards(1|[0])");
    ASSERT_NE(built, calls.end());
    ASSERT_NE(played, calls.end());
    EXPECT_LT(built, played);
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 1);
    EXPECT_FALSE(Has(calls, "screen.ShowPass(2)"));

    calls.clear();
    factory.Last->Finish();
    loop.ProcessMessages();
    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.ShowPoints(9)"); }));
    EXPECT_EQ(factory.Built, 3);
    EXPECT_TRUE(Has(calls, "screen.ShowPass(2)"));
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 0);
    EXPECT_EQ(hall.Dispatcher.GetGenericLockCount(), 0);

    // Bad seats: one debug line each; the bad number: one error line; nothing shown for them.
    EXPECT_NE(DebugLog().find("HandDealt ignored: seat 7"), std::string::npos);
    EXPECT_NE(DebugLog().find("MoneyChanged ignored: seat 6"), std::string::npos);
    EXPECT_NE(folder.Read("cError.log").find("DisposeMessage Error :[sg_Pai_Fen]"), std::string::npos);
    EXPECT_EQ(doc->GetDealtCount(), 0);
    EXPECT_EQ(doc->Table().Players(0).GetMoney(), 5000000000);

    hall.Manager.Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    doc.reset();
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 0);
}

// n cards of the number 1, as a card list; n fields of it, as a dealt hand's fields.
std::string RepeatedCardList(size_t n) {
    std::string list;
    for (size_t i = 0; i < n; ++i) list += i == 0 ? "1" : ";1";
    return list;
}
std::string RepeatedCardFields(size_t n) {
    std::string fields;
    for (size_t i = 0; i < n; ++i) fields += i == 0 ? "1" : "{/#13/}1";
    return fields;
}

bool AnyCallStartsWith(const Calls& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); });
}

// A server that names 30,000 cards in one frame: each list past what the three packs hold is
// refused with one debug line, so the document keeps no more cards than the packs have and the
// screen is asked to show none of them. So is a money list of more changes than the table has
// seats, each of which would cost the screen a number and a flight of coins.
TEST_F(RoomDocLoopbackTest, ListsPastWhatTheTableHoldsAreRefusedOverTheWire) {
    LocalCfg().IsWriteDebugLog = true;
    auto values = std::make_shared<tools::ScriptValues>();
    values->Set("many", RepeatedCardList(30000));
    values->Set("manyFields", RepeatedCardFields(30000));
    values->Set("over", RepeatedCardList(kTableCardLimit + 1));
    values->Set("full", RepeatedCardList(kTableCardLimit));
    std::string moneyFlood = "0;-1";
    while (moneyFlood.size() < 60000) moneyFlood += ";1;-1";
    values->Set("moneyFlood", moneyFlood);
    values->Set("controlBytes", "\x1B[2J\a\b\n2013-05-07 08:09:10 Send    : forged\x7F");
    tools::GameServer server(test::TableScript("long-card-lists.script"), std::chrono::seconds(20), values);
    platform::FakeClock clock;
    test::StandInDocument hall("127.0.0.1", server.Port(), clock);
    TUserList hallUsers;
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 0;
    join.User.Name = "me";
    join.Mission = &mission;
    Calls calls;
    test::RecordingScreenFactory factory(calls);
    hall.Dispatcher.Lock();
    auto doc = std::make_unique<TRoomDoc>(nullptr, nullptr, &hall.Dispatcher,
                                          TSendEvent::Of<&test::StandInDocument::Send>(&hall), &hallUsers, join,
                                          factory.Factory(), clock);
    doc->Start();
    hall.Start();
    ASSERT_TRUE(PumpUntil([&] { return !hall.Events.empty(); }));
    ASSERT_EQ(hall.Events, Calls{"Connected"});
    doc->UnlockMessages();
    ASSERT_TRUE(PumpUntil([&] { return Has(calls, "screen.ShowPoints(9)"); }));

    const TPaiShiData& table = doc->Table();
    EXPECT_EQ(table.Players(0).PaiInfo().Cards, (TCardNoArray{5, 54}));
    EXPECT_EQ(table.Players(1).PaiInfo().CardCount(), 3);
    EXPECT_EQ(table.Players(3).PaiInfo().CardCount(), 3);
    EXPECT_TRUE(table.BaseCards.empty());
    EXPECT_EQ(doc->GetDealtCount(), 0);
    // All three packs in one hand are still a hand.
    EXPECT_EQ(table.Players(2).PaiInfo().Cards, TCardNoArray(kTableCardLimit, 1));
    EXPECT_EQ(table.SeatList, TIntegerArray{2});
    for (const char* shown :
         {"screen.ShowPlayedCards(", "screen.ShowDun(", "screen.ClearPlayedCards", "screen.ShowHandCards("})
        EXPECT_FALSE(AnyCallStartsWith(calls, shown)) << shown;

    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("screen.ShowMoneyChanges("); }),
              1);
    EXPECT_TRUE(AnyCallStartsWith(calls, "screen.ShowMoneyChanges([0,-1;1,-1;2,-1;3,3])"));
    EXPECT_EQ(table.Players(3).GetMoney(), 3);

    const std::string log = DebugLog();
    for (const char* refusal : {"[sg_Da_Pai] ignored: 30000 cards", "[sg_Dun] ignored: 30000 cards",
                                "[sg_Da_Pai_Result] ignored: 30000 cards", "[sg_Hand_Pai] ignored: 30000 cards",
                                "[sg_Base_Pai] ignored: 163 cards", "[sg_Fa_Pai] ignored: 30000 cards",
                                "[sg_Xia_Yu] ignored: 12001 changes, more than the seats' 64",
                                "MoneyChanged ignored: 5 changes, more than the table's 4 seats"}) {
        const size_t line = log.find(refusal);
        EXPECT_NE(line, std::string::npos) << refusal;
        EXPECT_EQ(log.find(refusal, line + 1), std::string::npos) << "one line: " << refusal;
    }
    // The debug log holds no byte of the server's as it came: only its own line ends.
    EXPECT_NE(log.find("me{/#13/}{/#27/}[2J{/#7/}{/#8/}{/#10/}2013-05-07 08:09:10 Send    : forged{/#127/}"),
              std::string::npos);
    for (size_t i = 0; i < log.size(); ++i) {
        const auto byte = static_cast<unsigned char>(log[i]);
        const bool lineEnd =
            (byte == '\r' && i + 1 < log.size() && log[i + 1] == '\n') || (byte == '\n' && i > 0 && log[i - 1] == '\r');
        ASSERT_TRUE((byte >= 0x20 && byte != 0x7F) || lineEnd) << "byte " << int(byte) << " at " << i;
    }
    EXPECT_FALSE(folder.Exists("cError.log"));

    hall.Manager.Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    doc.reset();
}

}  // namespace
}  // namespace morvek
