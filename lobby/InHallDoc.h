#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lobby/HallData.h"
#include "lobby/HallView.h"
#include "net/Disposer_Hall.h"
#include "net/InHallType.h"
#include "net/MainServerData.h"
#include "net/ProcessCtrl.h"
#include "net/UnitCommInter.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/SystemInfo.h"

namespace morvek {

class AbstractScreen;
class TDispatcher;
class THallCommand;
class VCommManager;
class VShortCutEngine;

// The document's own window messages and timers.
constexpr uint32_t WMHallEnd = 0xA061;
constexpr uint32_t WMHallConnectionLost = 0xA062;
constexpr uint32_t WMHallQueueOk = 0xA063;
constexpr uint32_t WMHallNotEnoughMoney = 0xA064;
constexpr uintptr_t kKeepAliveTimerId = 0xA061;
constexpr uintptr_t kHallEndRetryTimerId = 0xA062;
constexpr uintptr_t kHallLogonTimerId = 0xA063;
constexpr uintptr_t kHallSilenceTimerId = 0xA064;
constexpr uintptr_t kHallLossWaitTimerId = 0xA065;
constexpr uint32_t kKeepAliveMs = 60000;
// A hall that sends nothing for this many keep-alive periods is gone, as a closed connection is.
constexpr uint32_t kHallSilentPeriods = 3;
// A loss at a table waits this long at most for the table to show what came before it.
constexpr uint32_t kLossWaitMs = 15000;
constexpr uint32_t kLossRetryMs = 50;

// What the hall's stay ended with, read by the main form.
enum THallExitType : uint8_t {
    HallRunning = 0,
    HallLeaveGame = 1,
    HallRemoved = 2,
    HallConnectionLost = 3,
    HallBackToMainServer = 4,
    HallNotEnoughMoney = 5,
    HallEnterTable = 6,
};

// The box of a hall logon whose challenge does not parse: the stay ends as a lost connection.
constexpr char kHallLogonValidateFailedText[] = " 游戏服务器登录验证失败！ ";
// The lost connection's box of a hall that does not finish its logon in time, or goes silent.
inline const std::string kHallLogonTimedOutText = kConnectionErrorText + "登录游戏服务器超时";
inline const std::string kHallSilentText = kConnectionErrorText + "游戏服务器没有响应";
constexpr char kQueueOkText[] = "你预定的位置正在等你，过去吧！";
constexpr uint32_t kQueueOkMs = 3000;
constexpr uint32_t kListNoticeMs = 5000;
constexpr uint32_t kListConfirmMs = 15000;

// What a test replaces: the dispatcher's and the delay probe's clock, and the machine.
struct THallDocHooks {
    platform::Clock* Clock = nullptr;            // the system clock when null
    const platform::SystemInfo* Info = nullptr;  // the host's when null
};

// A room's name: its number with leading zeros to three digits.
std::string HallRoomName(int32_t number);

// The player's stay on one hall server: its connection and two-step logon, the keep-alive and the
// delay probe, the hall model kept from the hall's messages, the screen's commands and the
// hand-over of the connection to a table. Main thread only.
class THallDocBase : public TProcessCtrl,
                     public ICommListener,
                     public IHallDisposerDoc,
                     public IDelayListener,
                     public IHallListener {
public:
    // The owner (the main form) and the screen are borrowed. Does not connect.
    THallDocBase(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon, const std::string& gameCode,
                 THallDocHooks hooks = {});
    ~THallDocBase() override;

    // ResumeHall, then the connection is opened; a replay launch makes no connection and is logged
    // on at once.
    void Start() override;

    virtual void ConnectionError(const std::string& text);
    virtual void ReleaseView() = 0;
    virtual IHallProcess* CreateHallView(VObject* owner) = 0;
    bool DeleteFriend(const std::string& name) override;
    bool AddFriend(const std::string& name) override;
    bool DeleteBadMan(const std::string& name) override;
    bool AddBadMan(const std::string& name) override;
    virtual std::unique_ptr<THallDisposer> CreateDisposer();
    virtual void UserAdded(const std::string&) {}
    virtual void LogonAccepted(int32_t number1, int32_t number2, const std::string& text);
    virtual void UserInfo(const TtagUser& user);
    virtual void InitFinished();
    virtual void UserNames(const TStringArray& names);
    virtual void RoomNames(bool flag, int32_t value, const TStringArray& names);
    virtual void QueueCount(int64_t count);
    virtual void QueueSelf(bool flag);
    virtual void QueueOk();
    virtual void HandListenerToView();
    // Entering and re-entering the hall: the handlers taken back, a fresh screen given the saved
    // state, the connection's listener attached last.
    virtual void ResumeHall();
    // Called once when the connection dies while a table holds it, after the player was told: the
    // table cannot go on, and its owner closes it (the hall then ends on ResumeHall).
    void SetOnLostAtTable(TProcessFinishEvent handler) { onLostAtTable_ = handler; }
    // Asked before a loss at a table is told: true while the table still has to show what came
    // before the loss (its frames, a round's settlement). The loss waits, kLossWaitMs at most.
    void SetTableStillShowing(Method<bool()> query) { tableStillShowing_ = query; }

    // The page's rooms (14 a page, 14 more with flag); pages outside 0..kLastRoomPage are ignored.
    void ShowRoomPage(int32_t page, int32_t extra, bool flag);
    void SendLocalBlacklist();
    // Once per stay: the screen's state saved, the end posted to the document's own window.
    void EndHall();
    void PhotoReceived(const std::string& name, const std::string& bytes);
    void SetPlayerPhoto(const std::string& name, const std::string& kind, int32_t value, bool hasPhoto,
                        const std::string& photoKey);
    void SetPhotoExtras(uint8_t flag, const std::string& text1, int32_t value, const std::string& text2);

    // Read by the main form and the table.
    uint8_t ExitType() const { return exitType_; }
    const TtagJoinSelf& JoinSelf() const { return join_; }
    TDispatcher* Dispatcher() const { return dispatcher_.get(); }
    THallDisposer* Disposer() const { return disposer_.get(); }
    VCommManager* Manager() const { return manager_.get(); }
    // The connection's send routine.
    void Send(const std::string& text);
    THallData& Data() { return *data_; }
    const THallData& Data() const { return *data_; }
    IHallProcess* View() const { return view_; }
    VShortCutEngine& ShortCuts() { return *shortCuts_; }
    TTestDelay& DelayProbe() { return *delay_; }
    const std::string& SavedViewState() const { return viewState_; }
    bool Initialised() const { return initFinished_; }

    // ICommListener
    void Connected(IComm& comm) override;
    void Disconnected(IComm& comm) override;
    void Error(IComm& comm, const std::string& text) override;
    void DataReceived(IComm& comm, const std::string& frame) override;

    // IDelayListener
    void DelayTimeOut() override;

    // IHallDisposerDoc
    void MsgError(const std::string& text, int32_t code) override;
    void MsgLogon(const std::string& userName, int32_t number1, int32_t number2, const std::string& text) override;
    void MsgUI(const TtagUser& user) override { UserInfo(user); }
    void MsgDI(const TtagRoom& room) override;
    void MsgInitFinish() override { InitFinished(); }
    void MsgUserLeave(const std::string& name) override;
    void MsgQijuDestroy(const std::string& roomId) override;
    void MsgChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) override;
    void MsgQijuJoinSelf(const std::string& roomId, const std::string& userName, int32_t seat, bool started) override;
    void MsgNotEnoughMoney(const std::string& text) override;
    void MsgPresentationQualification(const std::string&, const std::string&, bool) override {}
    void MsgServerInfoRefresh(const std::string& text, int32_t multiple) override;
    void MsgFriendsAdd(const TStringArray& names) override;
    void MsgFriendsDelete(const TStringArray& names) override;
    void MsgBadMansAdd(const TStringArray& names) override;
    void MsgBadMansDelete(const TStringArray& names) override;
    void MsgUIClear() override;
    void MsgDIClear() override;
    void MsgUINames(const TStringArray& names) override { UserNames(names); }
    void MsgDINames(bool flag, int32_t value, const TStringArray& names) override { RoomNames(flag, value, names); }
    void MsgQueue(int64_t count) override { QueueCount(count); }
    void MsgQueueSelf(bool flag) override { QueueSelf(flag); }
    void MsgQueueOk() override { QueueOk(); }
    void MsgJackpotMoney(int64_t money) override;
    void MsgJackpotText(int32_t value, const std::string& text) override;
    void MsgJackpotGodWinnerText(const std::string& text) override;
    void MsgDIGroupNames(bool flag, const TStringArray& names) override;
    void MsgUIGroupNames(bool flag, const TStringArray& names) override;
    void MsgGroupUserList(const TStringArray& names) override;
    void MsgGroupInvite(const std::string& name, int32_t value) override;
    void MsgGroupMember(const TStringArray& names) override;
    void MsgGroupBreak(const TStringArray& names) override;
    void MsgGroupQueue(int64_t count) override;
    void MsgGroupQueueSelf(bool flag) override;
    void MsgGroupQueueOk() override { QueueOk(); }
    void MsgRoomPage(int32_t page, bool extra, bool flag) override { ShowRoomPage(page, extra ? 1 : 0, flag); }
    void MsgPaiJuSvMoney(int64_t money) override { data_->TableMoney = money; }
    void MsgDelay() override;
    void MsgAssociatorInfo(const std::string& text, bool flag) override;
    void MsgDisableVx(const std::string& text, bool flag) override;
    void MsgConsortiaAffiche(const std::string& text) override;
    void MsgConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                            const std::string& text) override;
    void MsgConsortiaLeaguer(const std::string& name, const std::string& text) override;
    void MsgConsortiaAutoReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                     int32_t kind) override;
    void MsgConsortiaSucceedSendInvite(const std::string& a, const std::string& b, int32_t value) override;
    void MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2,
                          const std::string& userName) override;
    void MsgConsortiaCanInvite(const std::string& name, bool flag, int32_t value) override;
    void MsgTimeBankTotal(int32_t value) override { data_->TimeBankTotal = value; }
    void MsgTimeBankCur(int32_t value) override { data_->TimeBankCurrent = value; }
    void MsgLogonValidate(const std::string& text, const std::string& challenge) override;

    // IHallListener
    void QijuJoin(const std::string& roomId, const std::string& userName, const std::string& text) override;
    void LeaveGame() override;
    void BackToMainServer() override;
    void Chat(const std::string& target, const std::string& text) override;
    void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) override;
    void AutoJoin() override;
    void QijuCreate(const std::string& roomId, const std::string& userName, const std::string& text) override;
    void Queue(int32_t value) override;
    void GroupUserList() override;
    void GroupQueue(uint8_t value) override;
    void GroupInvite(const std::string& name) override;
    void GroupInviteResult(const std::string& name, uint8_t answer) override;
    void GroupBreak() override;
    void RequestRoomPage(int32_t page) override;
    void ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee) override;
    void ConsortiaLeaguer(const std::string& userName, const std::string& guild) override;
    void ConsortiaReplyInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                              bool accept) override;
    int32_t ReservedQuery() override { return 0; }
    bool IsInitFinished() override { return initFinished_; }
    int64_t ServerNumber() override { return data_->Server.Multiple; }

protected:
    void WndProc(platform::Message& message) override;
    // The screen's end callback.
    void ViewFinished(TProcessCtrl*) { EndHall(); }
    // Builds n rooms 1..n with empty data, added or updated.
    void BuildRooms(int64_t count);
    void BuildDefaultRooms();
    void Refresh();
    void AddChatName(const std::string& name);
    bool IsChatName(const std::string& name) const;
    void RegisterHotKeys();
    void StartReplay();

    AbstractScreen* Screen;
    IHallProcess* view_ = nullptr;

private:
    // True (one debug line) once the stay has ended, until ResumeHall.
    bool StayEnded(const char* what) const;
    void HandleEnd();
    void HandleConnectionLost();
    // True when a loss at a table has to wait for it (a retry is armed).
    bool LossWaitsForTable();
    // The hall is taken for gone without a word from the connection: closed, then ended as lost.
    void LoseConnection(const std::string& text);
    void SilenceCheck();
    void KeepAlive();
    void SendConsortiaChat(const std::string& target, const std::string& text);
    void SendGroupChat(const std::string& target, const std::string& text);
    void AttachSend();
    void DetachSend();
    void HotKeyMessageTest(void*, uint16_t);
    void HotKeyBackToMainServer(void*, uint16_t);
    void HotKeyAddReplayData(void*, uint16_t);

    THallDocHooks hooks_;
    const platform::SystemInfo& info_;
    std::unique_ptr<THallData> data_;
    std::unique_ptr<TDispatcher> dispatcher_;
    std::unique_ptr<VCommManager> manager_;
    std::unique_ptr<THallCommand> command_;
    std::unique_ptr<THallDisposer> disposer_;
    std::unique_ptr<VShortCutEngine> shortCuts_;
    std::unique_ptr<TTestDelay> delay_;
    std::unique_ptr<platform::ModalDeferral> deferral_;
    platform::MessageLoop* loop_;
    TCommLinkInfo target_;
    TtagJoinSelf join_;
    uint8_t exitType_ = HallRunning;
    std::string viewState_;
    std::string pendingError_;
    std::string pendingMoneyText_;
    bool disconnectReported_ = false;
    // The connection died while a table held it: the hall ends when the table gives it back.
    bool lostAtTable_ = false;
    TProcessFinishEvent onLostAtTable_;
    Method<bool()> tableStillShowing_;
    platform::Clock* clock_ = nullptr;
    // When the hall was last heard of (its connect, any frame), and when the loss at a table that
    // waits for it was first reported.
    uint64_t lastHeard_ = 0;
    uint64_t lossSince_ = 0;
    bool lossWaiting_ = false;
    bool loggedOn_ = false;
    bool endCalled_ = false;
    bool initFinished_ = false;
    bool presentation_ = false;
    bool hotKeysRegistered_ = false;
    bool replaySinkSet_ = false;  // the replay player pushes into this hall's dispatcher
    THallPhotoData* photo_ = nullptr;
};

// The hall document with its screen made by the factory on the document's owner and screen.
class THallDoc : public THallDocBase {
public:
    THallDoc(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon, const std::string& gameCode,
             THallViewFactory factory, THallDocHooks hooks = {});
    ~THallDoc() override;

    void ReleaseView() override;
    IHallProcess* CreateHallView(VObject* owner) override;

protected:
    virtual IHallView* NewHallProcess(VObject* owner, AbstractScreen* screen);
    IHallView* ViewObject() const { return process_.get(); }

private:
    THallViewFactory factory_;
    std::unique_ptr<IHallView> process_;
};

}  // namespace morvek
