#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "net/Disposer_Hall.h"
#include "net/ProcessCtrl.h"
#include "table/Dispose_NewPlayerMission.h"

// The hall document and its screen as each drives the other: the commands the screen sends, the
// changes the document reports, and the callbacks it hands over.
namespace morvek {

class AbstractScreen;
class THallData;
class VObject;

// The hall screen's commands, answered by the hall document. Each one that reaches the server goes
// out through the hall connection; the guild commands only while the connection's command exists.
class IHallListener {
public:
    virtual ~IHallListener() = default;
    virtual void QijuJoin(const std::string& roomId, const std::string& userName, const std::string& text) = 0;
    virtual void LeaveGame() = 0;
    virtual void BackToMainServer() = 0;
    virtual void Chat(const std::string& target, const std::string& text) = 0;
    virtual void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) = 0;
    // The four list commands: true when the command went to the server.
    virtual bool AddFriend(const std::string& name) = 0;
    virtual bool DeleteFriend(const std::string& name) = 0;
    virtual bool AddBadMan(const std::string& name) = 0;
    virtual bool DeleteBadMan(const std::string& name) = 0;
    virtual void AutoJoin() = 0;
    virtual void QijuCreate(const std::string& roomId, const std::string& userName, const std::string& text) = 0;
    virtual void Queue(int32_t value) = 0;
    virtual void GroupUserList() = 0;
    virtual void GroupQueue(uint8_t value) = 0;
    virtual void GroupInvite(const std::string& name) = 0;
    virtual void GroupInviteResult(const std::string& name, uint8_t answer) = 0;
    virtual void GroupBreak() = 0;
    // Pages outside 0..kLastRoomPage are ignored.
    virtual void RequestRoomPage(int32_t page) = 0;
    virtual void ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee) = 0;
    virtual void ConsortiaLeaguer(const std::string& userName, const std::string& guild) = 0;
    virtual void ConsortiaReplyInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                      bool accept) = 0;
    virtual int32_t ReservedQuery() = 0;
    // Whether the hall server has sent its whole initial state.
    virtual bool IsInitFinished() = 0;
    // The chosen server's stake level.
    virtual int64_t ServerNumber() = 0;
};

// The last room page a hall asks for or accepts (14 rooms a page, names of three digits).
constexpr int32_t kLastRoomPage = 69;
constexpr int32_t kRoomsPerPage = 14;

// The slots of a user's guild record past the two values of the guild message: whether the user
// is a member (the guild name is not empty) and whether the user may invite others.
constexpr size_t kConsortiaMemberSlot = 2;
constexpr size_t kConsortiaInviteSlot = 3;

// The callbacks the document hands its screen.
using THallJoinCallback = Method<void(const std::string& roomId, const std::string& userName, const std::string& text)>;
using THallActionCallback = Method<void()>;
using THallChatCallback = Method<void(const std::string& target, const std::string& text)>;
using THallChannelChatCallback = Method<void(const std::string& target, const std::string& text, uint8_t channel)>;
// True when the command went to the server.
using THallNameCallback = Method<bool(const std::string& name)>;
using THallQueueCallback = Method<void(int32_t value)>;

// The hall screen as its document drives it. SetOnFinish takes the document's end of the hall,
// called with the screen's process.
class IHallProcess {
public:
    virtual ~IHallProcess() = default;

    // Keeps the model (borrowed) and loads the screen's descriptions.
    virtual void SetHallData(THallData* data) = 0;
    virtual void Start() = 0;
    // Everything drawn from the model: player panel, queue, friend panels and rooms.
    virtual void Refresh() = 0;
    virtual void RefreshFriendPanels() = 0;
    virtual void RefreshRooms() = 0;
    // The work box's chat targets and the friend page.
    virtual void RefreshFriendList() = 0;
    virtual void JackpotMoney(int64_t money) = 0;
    virtual void JackpotText(int32_t value, const std::string& text) = 0;
    virtual void LotteryText(const std::string& text) = 0;
    virtual void SetListener(IHallListener* listener) = 0;
    virtual void AddChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                         bool isPrivate) = 0;
    virtual TProcessFinishEvent GetOnFinish() = 0;
    virtual void SetOnFinish(TProcessFinishEvent event) = 0;
    virtual void NotEnoughMoney(const std::string& text) = 0;
    virtual void InitFinished() = 0;
    // "1" or "0" for the room filter, then the room page number.
    virtual std::string GetViewState() = 0;
    virtual void SetViewState(const std::string& state) = 0;
    virtual void GroupUserList(const TStringArray& friends, const TStringArray& partners, const TStringArray& hallUsers,
                               const TStringArray& others) = 0;
    virtual void GroupInvite(const std::string& name, int32_t value) = 0;
    virtual void GroupChanged() = 0;
    virtual void SetRoomPage(int32_t page) = 0;
    virtual void ConsortiaAffiche(const std::string& text) = 0;
    virtual void ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                 const std::string& text) = 0;
    // The model's league list has been rebuilt.
    virtual void ConsortiaLeaguer() = 0;
    // 0 level too low, 1 no such inviter, 2 no invitation left.
    virtual void AutoReplyInvite(int32_t kind) = 0;
    virtual void SucceedSendInvite(int32_t value) = 0;

    virtual void SetQijuJoin(THallJoinCallback callback) = 0;
    virtual void SetLeaveGame(THallActionCallback callback) = 0;
    virtual void SetBackToMainServer(THallActionCallback callback) = 0;
    virtual void SetChat(THallChatCallback callback) = 0;
    virtual void SetConsortiaChat(THallChatCallback callback) = 0;
    virtual void SetGroupChat(THallChatCallback callback) = 0;
    virtual void SetChannelChat(THallChannelChatCallback callback) = 0;
    virtual void SetAddFriend(THallNameCallback callback) = 0;
    virtual void SetDeleteFriend(THallNameCallback callback) = 0;
    virtual void SetAddBadMan(THallNameCallback callback) = 0;
    virtual void SetDeleteBadMan(THallNameCallback callback) = 0;
    virtual void SetAutoJoin(THallActionCallback callback) = 0;
    virtual void SetQijuCreate(THallJoinCallback callback) = 0;
    virtual void SetQueue(THallQueueCallback callback) = 0;
};

// The hall screen object the document owns: one process with both of its interfaces.
class IHallView : public IHallProcess, public INPMHallProcess {
public:
    ~IHallView() override = default;
};

// Makes the hall screen on the document's owner and screen. The real one is CreateHallProcess
// (the hall screen's unit); tests hand in a recording one. An empty factory makes no screen.
using THallViewFactory = std::function<std::unique_ptr<IHallView>(VObject* owner, AbstractScreen* screen)>;

// The real hall screen (THallProcess).
std::unique_ptr<IHallView> CreateHallProcess(VObject* owner, AbstractScreen* screen);

}  // namespace morvek
