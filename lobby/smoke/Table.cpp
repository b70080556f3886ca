/*
 * Builds a room document over a four-seat table whose game disposer is registered on a dispatcher.
 * It pushes a join, a money change, a room swap and a join to seat 64. After one pump it reports
 * the player count, own seat and room, system chat lines and ann's seat.
 */
#include <memory>
#include <string>

#include "lobby/SmokeLine.h"
#include "net/Dispatcher.h"
#include "net/InRoomDoc_Base.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

class SmokeTable final : public TPaiShiData_Base {
public:
    // Fixes the seat count at 4.
    int32_t SeatCount() const override { return 4; }
};

class SmokeRoomDoc final : public TRoomDoc_Base {
public:
    SmokeRoomDoc(TGameCommand_Base* command, const TtagJoinSelf& join, IMsgRegister* dispatcher, TPaiShiData_Base* data)
        : TRoomDoc_Base(nullptr, command, join, nullptr, data) {
        // table_ owns the disposer, and the base's Disposer is only a raw pointer to it, valid
        // only while this document lives.
        table_ = MakeDisposer<TGameDisposer_Base>(dispatcher, this, nullptr, nullptr);
        Disposer = table_.get();
    }

private:
    std::unique_ptr<TGameDisposer_Base> table_;
};

std::string TableLine() {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    TChatList chat;
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 1;
    join.User.Name = "me";
    // chat is declared before doc, so the chat list outlives the document that writes into it.
    join.ChatList = &chat;
    TGameCommand_Base command;
    auto data = MakeTable<SmokeTable>();
    SmokeRoomDoc doc(&command, join, &dispatcher, data.get());
    // The messages go in the order join, money change, swap to room 205 seat 3, then a join to
    // seat 64 in room 205; one ProcessMessages call then delivers them.
    dispatcher.PushMessage("0000[sg_Qiju_Join]101\rann\r2\r1");
    dispatcher.PushMessage("0000[sg_Win_MoneyChange]101\r0\r5\r-5\r0\r9");
    dispatcher.PushMessage("0000[sg_Swap_Room]101\r205\r3");
    dispatcher.PushMessage("0000[sg_Qiju_Join]205\rann\r64\r1");
    loop.ProcessMessages();
    // Reads from data, the table the document was given, not from the document itself.
    return "table: " + std::to_string(data->PlayerCount()) + " seats, me at seat " + std::to_string(data->MySeat()) +
           " of room " + data->RoomId + ", " + std::to_string(chat.Count()) + " system line, ann's seat " +
           std::to_string(data->SeatOf("ann")) + " after the swap and a join to seat 64 ignored";
}

}  // namespace

MORVEK_SMOKE_LINE(67, TableLine);

}  // namespace morvek
