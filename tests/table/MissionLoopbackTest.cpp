/*
 * Runs the mission table and the mission command over the loopback fixture's connection. The
 * document calls recorded from the arriving messages must equal the calls listed in kMissionRows,
 * in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/ClientCommand_NewPlayerMission.h"
#include "table/Dispose_NewPlayerMission.h"
#include "tests/support/RecordingMissionDoc.h"
#include "tests/support/TableLoopback.h"

namespace morvek {
namespace {

using MissionLoopbackTest = test::TableLoopbackTest;

TEST_F(MissionLoopbackTest, TheMissionTableAndCommandOverTheWire) {
    // The fake clock at tick 1000, the stamp the rows expect.
    Open("missions.script");
    test::RecordingMissionDoc doc;
    // The table reads from the fixture document's dispatcher and records into doc, while the
    // command sends through that same document, so both ends share one connection.
    auto table = MakeDisposer<TNewPlayerMissionDisposer>(&document->Dispatcher, &doc);
    TNewPlayerMissionCommand command;
    command.OnSend = TSendEvent::Of<&test::StandInDocument::Send>(document.get());
    Connect();
    command.SendMissionAccept("k1", true);
    command.SendPrizeReply("k1");

    std::vector<std::string> expected;
    for (const test::MissionRow& row : test::kMissionRows) expected.push_back(row.call);
    // Waits until at least as many calls as rows have arrived; Settle then catches any extra ones
    // before the compare.
    ASSERT_TRUE(PumpUntil([&] { return doc.Calls.size() >= expected.size(); }));
    // Nothing more comes once the wire is quiet.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(doc.Calls, expected);
    Finish();
}

}  // namespace
}  // namespace morvek
