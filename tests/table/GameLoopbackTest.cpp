/*
 * Sends every game command through the loopback connection and checks that the script's answers
 * reach the table as the calls listed in kGameRows, in the same order. The fixture's Open,
 * Connect, PumpUntil, Settle and Finish run in that order around the test's own steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/ClientCommand_Game.h"
#include "table/Disposer.h"
#include "tests/support/RecordingPaiDoc.h"
#include "tests/support/TableLoopback.h"
#include "tests/table/GameMessageRows.h"

namespace morvek {
namespace {

using GameLoopbackTest = test::TableLoopbackTest;

TEST_F(GameLoopbackTest, TheCommandsAndEveryGameMessageOverTheWire) {
    clock.SetTickCount(77);  // the queue tick the rows expect
    Open("game-messages.script");
    test::RecordingPaiDoc doc;
    doc.RoomId = "r";  // the room the script's game messages are for
    TUserList hallUsers;
    // The disposer puts the game's handlers on the document's dispatcher and reports to doc, whose
    // room id must match each message's field 0.
    auto table = MakeDisposer<TGameDisposer>(&document->Dispatcher, &hallUsers, &doc);
    TGameCommand command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(document.get());
    Connect();
    command.NullPai("r1", 0, 2, "t");
    command.DaPai("r1", 0, 2, "t", {40, 1, 53});
    command.DaPai("r1", 0, 0, "t", {});
    command.LiangPaiQuestionSelect("r1", 0, 3);
    command.LiangPaiSelect("r1", 0, 1);
    command.PopQuestionSelect("r1", 0, 9);
    command.PopAnswerSelect("r1", 0, 10);

    std::vector<std::string> expected;
    for (const test::GameRow& row : test::kGameRows) expected.push_back(row.call);
    // Waits for at least one call per row before comparing the whole list.
    ASSERT_TRUE(PumpUntil([&] { return doc.Calls.size() >= expected.size(); }));
    // Nothing more comes once the wire is quiet.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(doc.Calls, expected);
    Finish();
}

}  // namespace
}  // namespace morvek
