#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FakeClock.h"
#include "table/ClientCommand_Game.h"
#include "table/Disposer.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingPaiDoc.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/TempFolder.h"
#include "tests/table/GameMessageRows.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

std::string Script(const std::string& name) {
    std::ifstream in(std::string(MORVEK_TABLE_SCRIPTS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameLoopbackTest : public test::CommTest {
protected:
    GameLoopbackTest() : old_(std::filesystem::current_path()) { std::filesystem::current_path(folder.Path()); }
    ~GameLoopbackTest() override { std::filesystem::current_path(old_); }

    test::TempFolder folder;

private:
    std::filesystem::path old_;
};

TEST_F(GameLoopbackTest, TheCommandsAndEveryGameMessageOverTheWire) {
    tools::GameServer server(Script("game-messages.script"));
    platform::FakeClock clock;
    clock.SetTickCount(77);  // the queue tick the rows expect
    test::StandInDocument document("127.0.0.1", server.Port(), clock);
    test::RecordingPaiDoc doc;
    TUserList hallUsers;
    auto table = MakeDisposer<TGameDisposer>(&document.Dispatcher, &hallUsers, &doc);
    TGameCommand command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(&document);
    document.Start();
    ASSERT_TRUE(PumpUntil([&] { return !document.Events.empty(); }));
    ASSERT_EQ(document.Events, std::vector<std::string>{"Connected"});
    command.NullPai("r1", 0, 2, "t");
    command.DaPai("r1", 0, 2, "t", {40, 1, 53});
    command.DaPai("r1", 0, 0, "t", {});
    command.LiangPaiQuestionSelect("r1", 0, 3);
    command.LiangPaiSelect("r1", 0, 1);
    command.PopQuestionSelect("r1", 0, 9);
    command.PopAnswerSelect("r1", 0, 10);

    std::vector<std::string> expected;
    for (const test::GameRow& row : test::kGameRows) expected.push_back(row.call);
    ASSERT_TRUE(PumpUntil([&] { return doc.Calls.size() >= expected.size(); }));
    document.Manager.Disconnect();
    server.Wait();
    EXPECT_EQ(doc.Calls, expected);
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_FALSE(folder.Exists("cError.log"));
}

}  // namespace
}  // namespace morvek
