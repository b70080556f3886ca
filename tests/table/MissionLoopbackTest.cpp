#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FakeClock.h"
#include "table/ClientCommand_NewPlayerMission.h"
#include "table/Dispose_NewPlayerMission.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingMissionDoc.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

std::string Script(const std::string& name) {
    std::ifstream in(std::string(MORVEK_TABLE_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MissionLoopbackTest : public test::CommTest {
protected:
    MissionLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    ~MissionLoopbackTest() override { std::filesystem::current_path(old_); }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
};

TEST_F(MissionLoopbackTest, TheMissionTableAndCommandOverTheWire) {
    tools::GameServer server(Script("missions.script"));
    platform::FakeClock clock;  // at tick 1000, the stamp the rows expect
    test::StandInDocument document("127.0.0.1", server.Port(), clock);
    test::RecordingMissionDoc doc;
    auto table = MakeDisposer<TNewPlayerMissionDisposer>(&document.Dispatcher, &doc);
    TNewPlayerMissionCommand command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(&document);
    document.Start();
    ASSERT_TRUE(PumpUntil([&] { return !document.Events.empty(); }));
    ASSERT_EQ(document.Events, std::vector<std::string>{"Connected"});
    command.SendMissionAccept("k1", true);
    command.SendPrizeReply("k1");

    std::vector<std::string> expected;
    for (const test::MissionRow& row : test::kMissionRows) expected.push_back(row.call);
    ASSERT_TRUE(PumpUntil([&] { return doc.Calls.size() >= expected.size(); }));
    document.Manager.Disconnect();
    server.Wait();
    EXPECT_EQ(doc.Calls, expected);
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_FALSE(folder.Exists("cError.log"));
}

}  // namespace
}  // namespace morvek
