// Received texts through the common table and the guild handler tables, as the hall's dispatcher
// hands them on while a table is open. The first byte picks the document (recording ones, or a
// real table document over a four-seat table), whether group lock A and the generic lock are
// taken, and whether the messages wait for the hall's hand-over lock; the rest is message texts
// separated by LF. A bad field may raise into the loop (no call then); nothing else may fail, and
// once the owner has given its locks back nothing is left queued or locked.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/Disporse_Consortia.h"
#include "net/Disposer_Game_Base.h"
#include "net/InRoomDoc_Base.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/RecordingTableDocs.h"

using namespace morvek;

namespace {

// The dispatcher writes its error log here, a line for every bad message (into /dev/null).
const bool inScratchFolder = test::EnterScratchFolder() && test::DiscardScratchFile(kErrorLogFile);

class FourSeatTable : public TPaiShiData_Base {
public:
    int32_t SeatCount() const override { return 4; }
};

// A game's document: it owns its handler table.
class FuzzRoomDoc : public TRoomDoc_Base {
public:
    FuzzRoomDoc(TGameCommand_Base* command, const TtagJoinSelf& join, IMsgRegister* dispatcher, TUserList* users,
                TPaiShiData_Base* data)
        : TRoomDoc_Base(nullptr, command, join, nullptr, data) {
        table_ = MakeDisposer<TGameDisposer_Base>(dispatcher, this, users, nullptr);
        Disposer = table_.get();
    }
    void Finished(TProcessCtrl*) { ++FinishCount; }
    int FinishCount = 0;

private:
    std::unique_ptr<TGameDisposer_Base> table_;
};

struct Sink {
    size_t Count = 0;
    void Send(const std::string&) { ++Count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    test::RecordingMessageDisplay display;
    auto dispatcher = std::make_unique<TDispatcher>(clock);
    test::FuzzInput input(data, size);
    const uint8_t mode = input.Byte();

    TUserList users;
    TtagUser ann;
    ann.Name = "ann";
    users.AddOrUpdate(ann, false);
    TFriendList friends;
    friends.Friends = {"pal"};
    friends.BadMen = {"troll"};
    TChatList chat;
    platform::StringList chatNames;
    int64_t money = 0;
    TtagJoinSelf join;
    join.RoomId = "r1";
    join.Seat = 1;
    join.User.Name = "me";
    join.FriendList = &friends;
    join.ChatList = &chat;
    join.ChatNames = &chatNames;
    join.MoneyRef = &money;
    Sink sink;
    TGameCommand_Base command;
    command.OnSend = TSendEvent::Of<&Sink::Send>(&sink);

    test::RecordingGameDoc gameDoc;
    test::RecordingConsortiaDoc guildDoc;
    std::unique_ptr<FourSeatTable> tableData;
    std::unique_ptr<FuzzRoomDoc> roomDoc;
    std::unique_ptr<TGameDisposer_Base> table;
    if (mode & 1) {
        tableData = MakeTable<FourSeatTable>();
        roomDoc = std::make_unique<FuzzRoomDoc>(&command, join, dispatcher.get(), &users, tableData.get());
        roomDoc->SetOnFinish(TProcessFinishEvent::Of<&FuzzRoomDoc::Finished>(roomDoc.get()));
    } else {
        table = MakeDisposer<TGameDisposer_Base>(dispatcher.get(), &gameDoc, &users, nullptr);
    }
    auto guild = MakeDisposer<TConsortiaDisposer>(dispatcher.get(), (mode & 2) ? nullptr : &guildDoc);
    if (mode & 4) dispatcher->LockGroupA();
    if (mode & 8) dispatcher->GenericLock();
    if (mode & 16) dispatcher->Lock();  // the hall's hand-over

    std::string_view rest = input.Rest();
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        dispatcher->PushMessage(std::string(rest.substr(0, end)));
        loop.ProcessMessages();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (mode & 4) dispatcher->UnlockGroupA();
    if (mode & 8) dispatcher->GenericUnlock();
    if (mode & 16) {
        if (roomDoc)
            roomDoc->UnlockMessages();
        else
            dispatcher->Unlock();
    }
    loop.ProcessMessages();
    // A closed table keeps one lock until its owner frees it and hands back to the hall; a table
    // freed before its close came gives that one back itself.
    if (roomDoc) {
        const bool closed = roomDoc->FinishCount > 0;
        if (roomDoc->FinishCount > 1) std::abort();
        roomDoc.reset();
        if (closed) dispatcher->Unlock();
        loop.ProcessMessages();
    }
    if (dispatcher->GetQueueLength() != 0 || dispatcher->GetLockCount() != 0 || dispatcher->GetPendingBarriers() != 0 ||
        dispatcher->GetGenericLockCount() != 0 || dispatcher->GetGroupALockCount() != 0)
        std::abort();
    return 0;
}
