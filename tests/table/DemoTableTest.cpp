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
#include "table/PaiRoomProcess.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/StandInSet.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The table part of the demo's hall: what follows the hand-over.
std::string DemoTableScript() {
    std::ifstream in(std::string(MORVEK_DEMO_SCRIPTS) + "/hall.script", std::ios::binary);
    const std::string script(std::istreambuf_iterator<char>(in), {});
    const size_t join = script.find("send 0000[sh_Qiju_Join_Self]");
    if (join == std::string::npos) return "";
    return script.substr(script.find('\n', join) + 1);
}

// The demo's round on the real table screen: the null window, the stand-in set, a fake clock and a
// manual timer drive the screen; the hall's connection is the smallest document's.
class DemoTableTest : public test::CommTest {
public:
    // The working folder is the program's: the settlement names its pictures relative to it.
    DemoTableTest() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(test::MountedStandInSet::Folder());
    }
    ~DemoTableTest() override { std::filesystem::current_path(old_); }
    void Finished(TProcessCtrl*) { ++finished; }

protected:
    // Frames of 40 ms on the fake clock until done() or ten seconds of real time have passed.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            clock.Advance(40);
            screen.RunFrame();
            loop.ProcessMessages();
        }
        return done();
    }

    // A message that fails to parse, or a picture the set lacks, tells it here.
    platform::ScopedDebugOutputCapture capture;
    test::MountedStandInSet set;
    platform::FakeClock clock;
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
    tools::GameServer server(script);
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

    ASSERT_TRUE(RunUntil([&] { return finished == 1; }));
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
