#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "net/ClientCommand_Game_Base.h"
#include "net/Disposer_Game_Base.h"
#include "net/InHallType.h"
#include "net/InRoomType_Base.h"
#include "net/ProcessCtrl.h"

namespace morvek {

// The document's own message: close the table (posted to itself).
constexpr uint32_t WMCloseTable = 0xA05C;

// Notices close themselves after this; confirmations answer Cancel after that.
constexpr uint32_t kTableNoticeMs = 5000;
constexpr uint32_t kTableConfirmMs = 15000;

// The commands the table screen calls.
class IPaiRoomListener_Base {
public:
    virtual ~IPaiRoomListener_Base() = default;
    virtual void QijuStart(const std::string& roomId, int32_t seat) = 0;
    virtual void SendChat(const std::string& roomId, const std::string& target, const std::string& text) = 0;
    virtual void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) = 0;
    virtual void QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat) = 0;
    virtual void AddFriend(const std::string& name) = 0;
    virtual void DeleteFriend(const std::string& name) = 0;
    virtual void AddBadMan(const std::string& name) = 0;
    virtual void DeleteBadMan(const std::string& name) = 0;
    virtual void ChooseSeat(const std::string& roomId, int32_t a, int32_t b) = 0;
    virtual void GenericLock() = 0;
    virtual void GenericUnlock() = 0;
    virtual void LockDispatch() = 0;
    virtual void UnlockDispatch() = 0;
};

using TLockCallback = Method<void()>;
using TChatCallback = Method<void(const std::string& roomId, const std::string& target, const std::string& text)>;
using TTargetChatCallback = Method<void(const std::string& target, const std::string& text)>;
using TChannelChatCallback = Method<void(const std::string& target, const std::string& text, uint8_t channel)>;
using TPlayerOutCallback = Method<void(const std::string& roomId, const std::string& userName, int32_t seat)>;
using TNameCallback = Method<void(const std::string& name)>;
using TChooseSeatCallback = Method<void(const std::string& roomId, int32_t a, int32_t b)>;
using TQijuStartCallback = Method<void(const std::string& roomId, int32_t seat)>;

// What the play view is handed, in this order.
struct TPlayViewCallbacks {
    TLockCallback GenericLock;
    TLockCallback GenericUnlock;
    TChatCallback Chat;
    TTargetChatCallback ConsortiaChat;
    TTargetChatCallback GroupChat;
    TChannelChatCallback ChannelChat;
    TPlayerOutCallback QijuPlayerOut;
    TNameCallback AddFriend;
    TNameCallback AddBadMan;
    TChooseSeatCallback ChooseSeat;
};

// What the wait view is handed, in this order.
struct TWaitViewCallbacks {
    TLockCallback GenericLock;
    TLockCallback GenericUnlock;
    TChatCallback Chat;
    TTargetChatCallback ConsortiaChat;
    TTargetChatCallback GroupChat;
    TPlayerOutCallback QijuPlayerOut;
    TNameCallback AddFriend;
    TNameCallback AddBadMan;
    TQijuStartCallback QijuStart;
    TChooseSeatCallback ChooseSeat;
};

// The table screen's play view as the document calls it.
class IPaiRoomProcess_Base {
public:
    virtual ~IPaiRoomProcess_Base() = default;
    virtual void Redraw() = 0;
    virtual void GameIdChanged() = 0;
    virtual void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                          bool isPrivate) = 0;
    virtual void SeatFlagsChanged(int32_t seat) = 0;
    virtual void SeatReturned(int32_t seat) = 0;
    virtual void ActivePlayer(int32_t seat) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetCallbacks(const TPlayViewCallbacks& callbacks) = 0;
    virtual void Countdown(int32_t seat, int32_t time, uint32_t tick, bool flag) = 0;
    virtual void ServerReplace(int32_t value, bool flag) = 0;
};

// The table screen's wait view as the document calls it.
class IRoomWaitProcess_Base {
public:
    virtual ~IRoomWaitProcess_Base() = default;
    virtual void Redraw() = 0;
    virtual void GameIdChanged() = 0;
    virtual void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                          bool isPrivate) = 0;
    virtual void SeatStarted(int32_t seat) = 0;
    virtual void WaitForStart(bool flag, int32_t value, uint32_t tick) = 0;
    virtual void SetCallbacks(const TWaitViewCallbacks& callbacks) = 0;
    virtual void SeatCountdown(int32_t seat, int32_t time, uint32_t tick, bool flag) = 0;
    virtual void GameBegun() = 0;
};

// The table document every game derives its own from: turns the common table messages into changes
// of the table record and calls of the views, and offers the views the common commands. It borrows
// the command builder, the handler table and the table record; the derived document owns them.
//
// Closing the table takes two dispatcher locks, posts WMCloseTable and, there, gives one back and
// finishes: the other stays until the owner hands the connection back to the hall. A refused post
// is retried from a window timer (the table closes at once when no timer can be set either).
class TRoomDoc_Base : public TProcessCtrl, public IPaiRoomListener_Base, public IGameDisposerDoc_Base {
public:
    TRoomDoc_Base(VObject* owner, TGameCommand_Base* command, const TtagJoinSelf& join, TGameDisposer_Base* disposer,
                  TPaiShiData_Base* data);
    ~TRoomDoc_Base() override;

    void Start() override {}

    // Views are borrowed; null releases one. The view set is told whether it is active and handed
    // its commands.
    void SetPlayView(IPaiRoomProcess_Base* view);
    void SetWaitView(IRoomWaitProcess_Base* view);
    IPaiRoomProcess_Base* GetPlayView() const { return PlayView; }
    IRoomWaitProcess_Base* GetWaitView() const { return WaitView; }

    virtual void UpdateViews();
    virtual void GameBegun();
    virtual void GameOver();
    void ResetTable();
    // Only while a game runs.
    void ForceClose();
    // Gives back the lock the hall took while it handed the table over.
    void UnlockMessages();
    // Once per document.
    void CloseTable();

    TPaiShiData_Base* GetPaiShiData() const { return PaiShiData; }
    TTestDelay* GetDelayProbe() const { return DelayProbe; }
    uint8_t GetPaiPuRunning() const { return PaiPuRunning; }

    // IPaiRoomListener_Base
    void QijuStart(const std::string& roomId, int32_t seat) override;
    void SendChat(const std::string& roomId, const std::string& target, const std::string& text) override;
    void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) override;
    void QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat) override;
    void AddFriend(const std::string& name) override;
    void DeleteFriend(const std::string& name) override;
    void AddBadMan(const std::string& name) override;
    void DeleteBadMan(const std::string& name) override;
    void ChooseSeat(const std::string& roomId, int32_t a, int32_t b) override;
    void GenericLock() override;
    void GenericUnlock() override;
    void LockDispatch() override;
    void UnlockDispatch() override;

    // IGameDisposerDoc_Base
    void ShowInfo(const std::string& text, int32_t kind) override { TProcessCtrl::ShowInfo(text, kind); }
    void SetQijuId(const std::string& id) override;
    void SwapRoom(const std::string& oldRoom, const std::string& newRoom, int32_t seat) override;
    int32_t PlayerMoney(const std::string& name, int64_t money) override;
    void PlayerJoin(const TtagUser& user, int32_t seat, bool ready) override;
    void PlayerOut(int32_t seat) override;
    void ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) override;
    void WaitStart(bool flag, int32_t value, uint32_t tick) override;
    void PlayerStart(int32_t seat) override;
    void ExchangeSeat(int32_t a, int32_t b) override;
    void GradeChange(const std::string& name, const TGradeInfo& grade) override;
    void PaiPuStart() override;
    void PaiPuEnd() override;
    void HitActivePlayer(int32_t seat) override;
    void Runaway(int32_t seat, int32_t kind) override;
    void PlayerReturn(const TtagUser& user, int32_t seat, bool ready) override;
    void BeginPlay(int32_t v1, int32_t v2, int32_t v3, int32_t v4) override;
    void WinMoneyChange(const std::vector<int64_t>& money) override;
    void WinBalance(int32_t value, int32_t value2) override;
    std::string GetRoomId() const override;
    int32_t GetMySeat() const override;
    void CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) override;
    void SvrReplace(int32_t value, bool flag) override;
    void SetShareReplay(int32_t seat, bool flag) override;

protected:
    void WndProc(platform::Message& message) override;
    void DoCloseTable();
    // A line of the system (no sender, no receiver) through the chat routing.
    void SystemChat(const std::string& text);
    // A self-closing notice; false when the document was freed while it showed.
    bool Notice(const std::string& text);
    // A confirmation that answers Cancel on time-out; false for Cancel or a freed document.
    bool Ask(const std::string& text);
    bool IsOwnName(const std::string& name) const;
    void ReleaseViews();

    TTestDelay* DelayProbe = nullptr;
    TPaiShiData_Base* PaiShiData;
    IPaiRoomProcess_Base* PlayView = nullptr;
    IRoomWaitProcess_Base* WaitView = nullptr;
    uint8_t PaiPuRunning = 0;
    TGameCommand_Base* Command;
    TGameDisposer_Base* Disposer;

private:
    void PaiPu(bool start);
    void SendConsortiaChat(const std::string& target, const std::string& text);
    void SendGroupChat(const std::string& target, const std::string& text);

    bool closing_ = false;  // CloseTable has run
    bool closed_ = false;   // WMCloseTable has run
    // Where the close's remaining extra lock was taken, to give it back should the document be freed
    // before WMCloseTable arrives. The dispatcher's token tells whether it still exists.
    IMsgRegister* closeLockHolder_ = nullptr;
    std::weak_ptr<void> closeLockAlive_;
    bool closeLockTracked_ = false;
};

}  // namespace morvek
