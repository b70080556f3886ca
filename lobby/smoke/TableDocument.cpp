/*
 * Runs a full table document on its own dispatcher, with a screen factory that returns no screen.
 * Start runs before any message. Four deal messages, a money change and a final result are pumped
 * once, then a pass is sent. The line reads cards, money and team scores back from the document's
 * table and counts every send through the hook.
 */
#include <memory>
#include <string>

#include "lobby/SmokeLine.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "table/InRoomDoc.h"

namespace morvek {
namespace {

// A table document on its own dispatcher, without a table screen: a deal, a money change and a
// final result reach the table data.
std::string TableDocumentLine() {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 0;
    join.User.Name = "me";
    int frames = 0;
    // Holds a reference to frames, so each send made through the document shows in the local
    // count.
    struct Counter {
        int& frames;
        void Send(const std::string&) { ++frames; }
    } counter{frames};
    TRoomDoc doc(
        nullptr, nullptr, &dispatcher, TSendEvent::Of<&Counter::Send>(&counter), nullptr, join,
        [](VObject*, AbstractScreen*, TPaiShiData*, TTestDelay*) { return std::unique_ptr<IPaiRoomScreen>(); }, clock);
    doc.Start();
    // Deals to seats 0-3 with the same fields after the seat number.
    for (int seat = 0; seat < 4; ++seat)
        dispatcher.PushMessage("0000[sg_Fa_Pai]101\r" + std::to_string(seat) + "\r5\r54");
    dispatcher.PushMessage("0000[sg_Xia_Yu]101\r0;5000000000");
    dispatcher.PushMessage("0000[sg_Win_Fan]101\r0\r0\r1\r30;0;20;0");
    loop.ProcessMessages();
    // Sent after pumping, so the pass follows the deal and result; frames counts this send and any
    // earlier one made through the hook.
    doc.SendPass("101", 0, 0, "");
    const TPaiShiData& table = doc.Table();
    return "table document: " + std::to_string(table.Players(0).PaiInfo().CardCount()) + " cards dealt to me, " +
           std::to_string(table.Players(0).GetMoney()) + " won, own team " + std::to_string(table.OwnTeamScore) +
           " to " + std::to_string(table.OtherTeamScore) + (table.OwnTeamWins ? " (won)" : " (lost)") + ", " +
           std::to_string(frames) + " pass sent";
}

}  // namespace

MORVEK_SMOKE_LINE(107, TableDocumentLine);

}  // namespace morvek
