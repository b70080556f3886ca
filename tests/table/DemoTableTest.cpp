#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>  // also std::chrono: <chrono> itself cannot be compiled to GBK

#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/Window.h"
#include "sprites/q_Impl.h"
#include "table/InRoomDoc.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/StandInSet.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The table part of the demo's hall: its answers to the table's commands, then one round from the
// hand-over to the server taking the player off the table.
std::string DemoTableScript() {
    std::ifstream in(std::string(MORVEK_DEMO_SCRIPTS) + "/hall.script", std::ios::binary);
    const std::string script(std::istreambuf_iterator<char>(in), {});
    std::string replies;
    for (size_t at = script.find("\nreply 0000[cg_"); at != std::string::npos;
         at = script.find("\nreply 0000[cg_", at + 1))
        replies += script.substr(at + 1, script.find('\n', at + 1) - at);
    const size_t join = script.find("send 0000[sh_Qiju_Join_Self]");
    const std::string out = "send 0000[sg_Qiju_PlayerOut]101{/#13/}0\n";
    const size_t end = script.find(out);
    if (replies.empty() || join == std::string::npos || end == std::string::npos) return "";
    const size_t from = script.find('\n', join) + 1;
    return replies + script.substr(from, end + out.size() - from);
}

// The demo's round on the real table screen: the null window, the stand-in set, a fake clock and a
// manual timer drive the screen; the hall's connection is the smallest document's.
// Before the loop: its window timers run on the frames' clock.
struct DemoTableTestClock {
    platform::FakeClock clock;
};

class DemoTableTest : protected DemoTableTestClock, public test::CommTest {
public:
    // The working folder is the program's: the settlement names its pictures relative to it.
    DemoTableTest() : CommTest(clock), old_(std::filesystem::current_path()) {
        std::filesystem::current_path(test::MountedStandInSet::Folder());
    }
    // The table's sounds made the global managers on the real library (its audio start-up installs
    // signal handlers, its end takes them away again): they go with the test.
    ~DemoTableTest() override {
        FreeMusicManager();
        FreeSoundManager();
        std::filesystem::current_path(old_);
    }
    void Finished(TProcessCtrl*) { ++finished; }

protected:
    // Frames of 40 ms on the fake clock, each once the connection's messages have all been
    // handled, until done() (at most a minute of the fake clock).
    bool RunUntil(const std::function<bool()>& done, const tools::GameServer& server) {
        for (int frame = 0; frame < 1500; ++frame) {
            if (!test::SettleNetwork(loop, {&server})) return false;
            if (done()) return true;
            clock.Advance(40);
            screen.RunFrame();
            loop.ProcessMessages();
        }
        return done();
    }

    // A message that fails to parse, or a picture the set lacks, tells it here.
    platform::ScopedDebugOutputCapture capture;
    test::MountedStandInSet set;
    platform::ManualMultimediaTimer timer;
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    int finished = 0;

private:
    std::filesystem::path old_;
};

TEST_F(DemoTableTest, TheRoundPlaysOnTheTableScreenAndTheSeatGivenBackClosesIt) {
    const std::string script = DemoTableScript();
    ASSERT_FALSE(script.empty());
    // The bound only ends a hung test: a loaded machine may take long over the frames.
    tools::GameServer server(script, std::chrono::minutes(2));
    test::StandInDocument hall("127.0.0.1", server.Port(), clock);
    TUserList hallUsers;
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 0;
    join.User.Name = "demo";
    join.Mission = &mission;
    hall.Dispatcher.Lock();
    auto doc = std::make_unique<TRoomDoc>(nullptr, &screen, &hall.Dispatcher,
                                          TSendEvent::Of<&test::StandInDocument::Send>(&hall), &hallUsers, join,
                                          PaiRoomScreenFactory(), clock);
    doc->SetOnFinish(TProcessFinishEvent::Of<&DemoTableTest::Finished>(this));
    doc->Start();
    hall.Start();
    doc->UnlockMessages();
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 0);

    // The player's turns: a single led, then a pass after the right seat's bomb.
    const auto onTurn = [&]() -> VMorvekHandCardSprite* {
        auto* table = dynamic_cast<TPaiRoomProcess*>(doc->GetTableProcess());
        VMorvekHandCardSprite* hand = table != nullptr ? table->GetForm()->OwnHand() : nullptr;
        return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
    };
    ASSERT_TRUE(RunUntil([&] { return onTurn() != nullptr; }, server));
    auto* table = dynamic_cast<TPaiRoomProcess*>(doc->GetTableProcess());
    EXPECT_EQ(onTurn()->CardCount(), 39);
    onTurn()->SelectCardsOfNumber(doc->Table().MyPlayer().PaiInfo().Cards.front(), 1);
    VButtonSprite* play = table->GetForm()->PlayButton();
    ASSERT_TRUE(play->GetClickable());
    play->OnClick(play);
    ASSERT_TRUE(RunUntil([&] { return onTurn() != nullptr && table->GetForm()->PassButton()->GetVisible(); }, server));
    EXPECT_EQ(doc->Table().MyPlayer().PaiInfo().CardCount(), 38);
    VButtonSprite* pass = table->GetForm()->PassButton();
    pass->OnClick(pass);

    ASSERT_TRUE(RunUntil([&] { return finished == 1; }, server));
    EXPECT_EQ(doc->Table().PlayerCount(), 4);
    EXPECT_EQ(doc->Table().SeatOf("cid"), 3);
    EXPECT_EQ(doc->Table().Players(1).GetMoney(), -300);
    // The closed table leaves one lock, which the hall gives back when it resumes.
    EXPECT_EQ(hall.Dispatcher.GetLockCount(), 1);
    EXPECT_EQ(hall.Dispatcher.GetGenericLockCount(), 0);

    for (const std::string& line : capture.Lines()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;

    hall.Manager.Disconnect();
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
}

}  // namespace
}  // namespace morvek
