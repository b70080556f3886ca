#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/ConsortiaAffiche.h"
#include "lobby/ConsortiaLeaguer.h"
#include "lobby/HallForm.h"
#include "lobby/HallView.h"
#include "net/GameProcess.h"
#include "platform/Clock.h"
#include "table/LeadTask.h"
#include "table/TaskStateSprite.h"

// The hall screen: draws the hall model, hands the player's actions to the hall document and
// shows the new-player mission panels.
namespace morvek {

constexpr char kHallChatSeparator[] = "----------------<大厅>-----------------";
constexpr char kQueueLabelFormat[] = "已有%d人排队 ";
constexpr char kAddFriendPrompt[] = "请输入您要加为好友的玩家名字：";
constexpr char kAddBadManPrompt[] = "请输入您要拉入黑名单的玩家名字：";
constexpr char kInvitePrompt[] = "请输入你要邀请的用户名：";
constexpr char kInviteeEmpty[] = "被邀请的玩家用户名不能为空。";
constexpr int32_t kAutoReplyInviteMs = 20000;

// The room filter and page as the document keeps them while a table is open: "1" or "0", then
// the page number.
std::string HallViewState(bool filterOn, int32_t page);
// False (nothing set) for an empty text; a page that is no number reads as 0.
bool ParseHallViewState(const std::string& state, bool& filterOn, int32_t& page);
// The queue label.
std::string QueueLabelText(int32_t count);
// The three answers to an invitation sent; empty for another kind.
std::string AutoReplyInviteText(int32_t kind);
// The question of an invitation addressed to the player (inviter, guild and text escaped).
std::string ConsortiaInviteQuestion(const std::string& inviter, const std::string& guild, const std::string& text);
// The question before an invitation goes out (the name escaped).
std::string InviteQuestion(const std::string& name);

class THallProcess final : public TGameProcess, public IHallView {
public:
    // The clock measures the mission's time left and the portrait effect.
    THallProcess(VObject* owner, AbstractScreen* screen, const platform::Clock& clock = platform::SystemClock());
    // Saves the leave time, drops the listener, frees the form and the avatar cache.
    ~THallProcess() override;

    // IHallProcess. The refreshes only note what the document changed: a hall's lists arrive a
    // message at a time, thousands a second, and the screen shows them once a frame (ShowChanges).
    void SetHallData(THallData* data) override;
    void Start() override;
    void Refresh() override;
    void RefreshFriendPanels() override;
    void RefreshRooms() override;
    void RefreshFriendList() override;
    void JackpotMoney(int64_t) override {}
    void JackpotText(int32_t, const std::string&) override {}
    void LotteryText(const std::string&) override {}
    void SetListener(IHallListener* listener) override { Listener = listener; }
    void AddChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                 bool isPrivate) override;
    TProcessFinishEvent GetOnFinish() override { return TProcessCtrl::GetOnFinish(); }
    void SetOnFinish(TProcessFinishEvent event) override { TProcessCtrl::SetOnFinish(event); }
    void NotEnoughMoney(const std::string&) override {}
    void InitFinished() override {}
    std::string GetViewState() override;
    void SetViewState(const std::string& state) override;
    void GroupUserList(const TStringArray&, const TStringArray&, const TStringArray&, const TStringArray&) override {}
    void GroupInvite(const std::string&, int32_t) override {}
    void GroupChanged() override {}
    void SetRoomPage(int32_t page) override;
    void ConsortiaAffiche(const std::string& text) override;
    void ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                         const std::string& text) override;
    void ConsortiaLeaguer() override;
    void AutoReplyInvite(int32_t kind) override;
    void SucceedSendInvite(int32_t value) override;
    void SetQijuJoin(THallJoinCallback callback) override { OnQijuJoin = callback; }
    void SetLeaveGame(THallActionCallback callback) override { OnLeaveGame = callback; }
    void SetBackToMainServer(THallActionCallback callback) override { OnBackToMainServer = callback; }
    void SetChat(THallChatCallback callback) override { OnChat = callback; }
    void SetConsortiaChat(THallChatCallback callback) override { OnConsortiaChat = callback; }
    void SetGroupChat(THallChatCallback) override {}
    void SetChannelChat(THallChannelChatCallback) override {}
    void SetAddFriend(THallNameCallback callback) override { OnAddFriend = callback; }
    void SetDeleteFriend(THallNameCallback callback) override { OnDeleteFriend = callback; }
    void SetAddBadMan(THallNameCallback callback) override { OnAddBadMan = callback; }
    void SetDeleteBadMan(THallNameCallback callback) override { OnDeleteBadMan = callback; }
    void SetAutoJoin(THallActionCallback callback) override { OnAutoJoin = callback; }
    void SetQijuCreate(THallJoinCallback callback) override { OnQijuCreate = callback; }
    void SetQueue(THallQueueCallback callback) override { OnQueue = callback; }

    // INPMHallProcess
    void MissionData(const std::string& key, const std::string& description, const std::string& condition,
                     const std::string& prizeText, int32_t timeLimit, bool accepted) override;
    void MissionSpan(const std::string& key, const std::string& text, bool flag) override;
    void MissionAccepted(const std::string& key, bool accepted) override;
    void MissionEvolved(const std::string& key, const std::string& progress, bool pointGained, int32_t remaining,
                        uint32_t stamp) override;
    void MissionCompleted(const std::string& key, bool success) override;
    void MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                      int32_t value, uint32_t stamp) override;
    void MissionGetPrize(const std::string& key) override;
    void VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                         uint32_t stamp) override;
    void SetMissionListener(INewPlayerMissionListener* listener) override { MissionListener = listener; }

    // Shows what the refreshes noted since the last frame, each part once; nothing when none was
    // asked for. Run at every frame before the paint.
    void ShowChanges();
    bool HasChangesToShow() const { return Pending != 0 || PendingPage.has_value(); }
    // How many times ShowChanges had something to show.
    int32_t GetShownChanges() const { return ShownChanges; }

    // What the screen shows, for its owner's checks.
    VHallForm* GetForm() const { return Form.get(); }
    bool GetRoomFilter() const { return RoomFilter; }
    VButtonSprite* GetLeaguerButton() const { return LeaguerButton; }
    VButtonSprite* GetInviteButton() const { return InviteButton; }
    TConsortiaAffiche* GetAffiche() const { return Affiche; }
    TConsortiaLeaguer* GetLeaguerPanel() const { return LeaguerPanel; }
    VLeadTask* GetMissionPanel() const { return MissionPanel; }
    VLeadTask_Prize* GetPrizePanel() const { return PrizePanel; }
    // Null once it has released itself.
    // The sprite over the hall that takes all input while a replay plays; null when none.
    AbstractSprite* GetReplayShield() const { return replayShieldAlive_.expired() ? nullptr : ReplayShield; }
    TTaskStateSprite* GetBanner() const { return bannerAlive_.expired() ? nullptr : Banner; }
    const std::string& GetOwnName() const;
    // The number the last sent invitation reported.
    int32_t GetInviteNumber() const { return InviteNumber; }

    // The controls' handlers, as the player's clicks reach them.
    void FriendAddClick(AbstractSprite* sender);
    void FriendDeleteClick(AbstractSprite* sender);
    void LeaguerClick(AbstractSprite* sender);
    void InviteClick(AbstractSprite* sender);

private:
    enum : uint8_t { PendingRooms = 1, PendingFriendList = 2, PendingFriendPanels = 4, PendingAll = 8 };

    void Note(uint8_t part);
    void RefreshNow();
    void RefreshFriendPanelsNow();
    void RefreshFriendListNow();
    // Whole: every room again, not only those the model names as changed.
    void RefreshRoomsNow(bool whole = false);
    void BuildView();
    void WireControls();
    void ShowChatHistory();
    void ShowPortrait();
    const TtagUser* OwnUser() const;
    bool SoundOn() const;
    void SelectFriendPage(uint8_t page);
    void FriendPageClick(AbstractSprite* sender);
    void BadManPageClick(AbstractSprite* sender);
    void RoomClick(VRoomListCellValue* room);
    void RoomPageChange(AbstractSprite* sender);
    void QueueClick(AbstractSprite* sender);
    void CancelQueueClick(AbstractSprite* sender);
    void WorkBoxSend(bool secondChannel, const std::optional<std::string>& target, const std::string& text);
    void ReplayClick(AbstractSprite* sender);
    void ReplayChosen(const std::string& id);

    void OpenMissionPanel(bool accepted, const TNPMTaskData& task, bool rowsHidden);
    void CloseMissionPanel();
    void ClosePrizePanel();
    void MissionAccept(AbstractSprite* sender);
    void MissionRefuse(AbstractSprite* sender);
    void MissionReplyClick(AbstractSprite* sender);
    void MissionReplyHover(bool over);
    void PrizeClick(AbstractSprite* sender);

    const platform::Clock& Clock;
    THallData* Data = nullptr;
    IHallListener* Listener = nullptr;
    INewPlayerMissionListener* MissionListener = nullptr;
    std::unique_ptr<VHallForm> Form;
    THallJoinCallback OnQijuJoin;
    THallActionCallback OnLeaveGame;
    THallActionCallback OnBackToMainServer;
    THallChatCallback OnChat;
    THallChatCallback OnConsortiaChat;
    THallNameCallback OnAddFriend;
    THallNameCallback OnDeleteFriend;
    THallNameCallback OnAddBadMan;
    THallNameCallback OnDeleteBadMan;
    THallActionCallback OnAutoJoin;
    THallJoinCallback OnQijuCreate;
    THallQueueCallback OnQueue;
    bool RoomFilter = false;
    bool ChatHistoryShown = false;
    // The parts to show at the next frame, and the room page to turn to after them.
    uint8_t Pending = 0;
    std::optional<int32_t> PendingPage;
    int32_t ShownChanges = 0;
    // Sprites of the engine, known here while they live.
    VButtonSprite* LeaguerButton = nullptr;
    VButtonSprite* InviteButton = nullptr;
    TConsortiaLeaguer* LeaguerPanel = nullptr;
    TConsortiaAffiche* Affiche = nullptr;
    VLeadTask* MissionPanel = nullptr;
    std::string MissionKey;
    VLeadTask_Prize* PrizePanel = nullptr;
    std::string PrizeKey;
    TTaskStateSprite* Banner = nullptr;
    int32_t InviteNumber = 0;
    std::weak_ptr<void> bannerAlive_;
    AbstractAnimation* PortraitEffect = nullptr;  // the player panel's
    AbstractSprite* ReplayShield = nullptr;
    std::weak_ptr<void> replayShieldAlive_;
};

}  // namespace morvek
