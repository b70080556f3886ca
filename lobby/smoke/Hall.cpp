/*
 * Feeds hall messages through a dispatcher into a hall disposer bound to a test document that
 * keeps only user-info and chat callbacks. Pushed messages reach the document only when the loop
 * is pumped. A group-queue command then sends its text through a hook that keeps the last string.
 * The line reports the user order, the chat count, one ScaleServerLoad result and the sent text.
 */
#include <memory>
#include <string>

#include "lobby/SmokeLine.h"
#include "net/ClientCommand_Hall.h"
#include "net/Disposer_Hall.h"
#include "net/InHallType.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

// A hall document that only fills the user list and counts chat lines.
class SmokeHallDoc final : public IHallDisposerDoc {
public:
    // Sort mode is set to money in HallLine before any message arrives.
    TUserList Users;
    int ChatLines = 0;

    // Each user-info message adds or updates this list, which then sets the order reported.
    void MsgUI(const TtagUser& user) override { Users.AddOrUpdate(user, false); }
    // Counts chat messages only; their sender, receiver, text and number are ignored.
    void MsgChat(const std::string&, const std::string&, const std::string&, int32_t) override { ++ChatLines; }

    // Every callback from here down is empty, so those messages are accepted and dropped.
    void MsgError(const std::string&, int32_t) override {}
    void MsgLogon(const std::string&, int32_t, int32_t, const std::string&) override {}
    void MsgDI(const TtagRoom&) override {}
    void MsgInitFinish() override {}
    void MsgUserLeave(const std::string&) override {}
    void MsgQijuDestroy(const std::string&) override {}
    void MsgQijuJoinSelf(const std::string&, const std::string&, int32_t, bool) override {}
    void MsgNotEnoughMoney(const std::string&) override {}
    void MsgPresentationQualification(const std::string&, const std::string&, bool) override {}
    void MsgServerInfoRefresh(const std::string&, int32_t) override {}
    void MsgFriendsAdd(const TStringArray&) override {}
    void MsgFriendsDelete(const TStringArray&) override {}
    void MsgBadMansAdd(const TStringArray&) override {}
    void MsgBadMansDelete(const TStringArray&) override {}
    void MsgUIClear() override {}
    void MsgDIClear() override {}
    void MsgUINames(const TStringArray&) override {}
    void MsgDINames(bool, int32_t, const TStringArray&) override {}
    void MsgQueue(int64_t) override {}
    void MsgQueueSelf(bool) override {}
    void MsgQueueOk() override {}
    void MsgJackpotMoney(int64_t) override {}
    void MsgJackpotText(int32_t, const std::string&) override {}
    void MsgJackpotGodWinnerText(const std::string&) override {}
    void MsgDIGroupNames(bool, const TStringArray&) override {}
    void MsgUIGroupNames(bool, const TStringArray&) override {}
    void MsgGroupUserList(const TStringArray&) override {}
    void MsgGroupInvite(const std::string&, int32_t) override {}
    void MsgGroupMember(const TStringArray&) override {}
    void MsgGroupBreak(const TStringArray&) override {}
    void MsgGroupQueue(int64_t) override {}
    void MsgGroupQueueSelf(bool) override {}
    void MsgGroupQueueOk() override {}
    void MsgRoomPage(int32_t, bool, bool) override {}
    void MsgPaiJuSvMoney(int64_t) override {}
    void MsgDelay() override {}
    void MsgAssociatorInfo(const std::string&, bool) override {}
    void MsgDisableVx(const std::string&, bool) override {}
    void MsgConsortiaAffiche(const std::string&) override {}
    void MsgConsortiaInvite(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void MsgConsortiaLeaguer(const std::string&, const std::string&) override {}
    void MsgConsortiaAutoReplyInvite(const std::string&, const std::string&, const std::string&, int32_t) override {}
    void MsgConsortiaSucceedSendInvite(const std::string&, const std::string&, int32_t) override {}
    void MsgConsortiaInfo(const std::string&, int32_t, int64_t, const std::string&) override {}
    void MsgConsortiaCanInvite(const std::string&, bool, int32_t) override {}
    void MsgTimeBankTotal(int32_t) override {}
    void MsgTimeBankCur(int32_t) override {}
    void MsgLogonValidate(const std::string&, const std::string&) override {}
};

// Keeps only the latest sent text; each Send overwrites the one before.
class Sent {
public:
    std::string Last;
    void Send(const std::string& text) { Last = text; }
};

std::string HallLine() {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    TDispatcher dispatcher(clock);
    SmokeHallDoc doc;
    // Set before the loop is pumped, so the sort mode is already in place when the users arrive.
    doc.Users.SetSortMode(TUserList::SortMoney);
    auto table = MakeDisposer<THallDisposer>(&dispatcher, &doc);
    // The second fields of the two user records are 9000000000, beyond the 32-bit range, and -5;
    // they differ in size and sign.
    dispatcher.PushMessage("0000[sh_UI]bob\r9000000000\r1\r1\r2\r3\r4\r5");
    dispatcher.PushMessage("0000[sh_UI]ann\r-5\r0\r1\r2\r3\r4\r5");
    dispatcher.PushMessage("0000[sh_Chat]bob\rann\rhi\r2");
    loop.ProcessMessages();
    Sent sent;
    THallCommand command;
    // Whatever THallCommand sends goes to Sent::Send and lands in sent.Last.
    command.OnSend = TSendEvent::Of<&Sent::Send>(&sent);
    command.GroupQueue(200);
    std::string order;
    // Joins names in list order with " < ", so the first name shown is the list's first entry.
    for (int32_t i = 0; i < doc.Users.Count(); ++i) order += (i ? " < " : "") + doc.Users.Items(i).User.Name;
    return "hall: two users by money " + order + ", " + std::to_string(doc.ChatLines) + " chat line; load bar " +
           std::to_string(ScaleServerLoad(1000, 600, 300, 0.4)) + "/1000; group queue sent as " + sent.Last.substr(4);
}

}  // namespace

MORVEK_SMOKE_LINE(66, HallLine);

}  // namespace morvek
