/*
 * Runs the game hall. THallProcess builds a VHallForm, binds its controls to callbacks and
 * listeners, and keeps the sprites in step with THallData. Model changes are batched: the Refresh
 * calls only set bits in Pending and wake the screen, and the TChangesPump sprite applies them
 * once per frame through ShowChanges, which chooses between a full refresh and the narrower friend
 * and room refreshes. Guild, mission, prize and replay panels are made on demand as top-level
 * sprites and tracked by raw pointers that are cleared when they close. SetHallData has to come
 * before Start, because Start does nothing while Data is null.
 */
#include "lobby/HallProcess.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "foundation/LocalCfg.h"
#include "lobby/HallData.h"
#include "lobby/HallPictures.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"
#include "replay/ReplayServer.h"
#include "sprites/MemoSprite.h"
#include "sprites/MessageBox.h"
#include "sprites/ScreenInter.h"
#include "table/ChatInformation.h"
#include "table/InRoomType.h"
#include "table/PlayerVisualizeFactory.h"
#include "table/SoundManager.h"

namespace morvek {
namespace {

// Positions of the sprites added straight to the process rather than to the form's background.
constexpr TPoint kLeaguerButtonAt{197, 350};
constexpr TPoint kInviteButtonAt{337, 572};
constexpr TPoint kAfficheAt{260, 22};
constexpr TPoint kLeaguerPanelAt{225, 270};
constexpr TPoint kMissionPanelAt{370, 412};
constexpr TPoint kPrizePanelAt{286, 82};
constexpr TPoint kBannerAt{457, 443};

// The own portrait's change: after 1 ms the change frame plays for 480 ms, 460 ms later the
// portrait is drawn anew (the effect picture while it lasts).
class TPortraitEffect final : public AbstractAnimation {
public:
    // slot points at the owner's record of this animation. It is cleared on finishing or
    // destruction, but only while it still names this object.
    TPortraitEffect(VStrMotiveFrame* frame, AbstractAnimation** slot, Method<void()> done)
        : frame_(frame), slot_(slot), done_(done) {}
    ~TPortraitEffect() override {
        if (*slot_ == this) *slot_ = nullptr;
    }

    bool Step(AbstractSprite*, int32_t elapsedMs) override {
        // Negative steps are ignored, so t_ only grows.
        t_ += std::max(elapsedMs, 0);
        // The three thresholds are 1, 1 + 480 = 481 and 481 + 460 = 941. A single 1000 ms step
        // crosses all of them at once, so the frame shows, plays, hides and the callback runs
        // within that one step.
        if (!shown_ && t_ >= 1) {
            shown_ = true;
            if (frame_ != nullptr) {
                frame_->SetVisible(true);
                frame_->Play();
            }
        }
        if (shown_ && !hidden_ && t_ >= 481) {
            hidden_ = true;
            if (frame_ != nullptr) frame_->SetVisible(false);
        }
        // Returning false keeps the animation alive; returning true tells the owner it has ended.
        if (t_ < 941) return false;
        // The slot is cleared before done_ runs, so the callback finds no running effect.
        if (*slot_ == this) *slot_ = nullptr;
        if (done_) done_();
        return true;
    }

private:
    VStrMotiveFrame* frame_;
    AbstractAnimation** slot_;
    Method<void()> done_;
    int32_t t_ = 0;
    bool shown_ = false;
    bool hidden_ = false;
};

// Copies the trimmed view into an owned string so that callers can compare and keep it.
std::string Trimmed(const std::string& text) { return std::string(platform::TrimBlanks(text)); }

// Lies over the whole hall and takes every press while a replay plays; goes once it has stopped.
class TReplayShield final : public AbstractSprite {
public:
    TReplayShield() {
        // Covers the whole 800x600 hall so that every press lands on the shield.
        SetWidth(800);
        SetHeight(600);
    }
    void Update(int32_t) override {
        const TReplayServer* server = GetReplayServer();
        // Checked every frame: the shield releases itself once the server is gone or its player
        // has stopped.
        if (server == nullptr || !server->PlayerActive()) Release();
    }
};

// Shows the hall's pending changes at each frame, before the paint; wakes a still screen only while
// there are some.
class TChangesPump final : public AbstractSprite {
public:
    // IgnoreMouse keeps the pump from taking any presses.
    explicit TChangesPump(THallProcess& hall) : hall_(hall) { IgnoreMouse = true; }
    void Update(int32_t) override { hall_.ShowChanges(); }
    // A due time of 0 asks for an update at once, while kUpdateNeverDue lets an idle screen sleep.
    int32_t UpdateDueMs() const override { return hall_.HasChangesToShow() ? 0 : kUpdateNeverDue; }

private:
    THallProcess& hall_;
};

}  // namespace

// The filter flag is the first character and the page follows in decimal: filter on and page 3
// give "13".
std::string HallViewState(bool filterOn, int32_t page) { return (filterOn ? "1" : "0") + std::to_string(page); }

// An empty state returns false and leaves both outputs untouched. Any other state returns true,
// and a page part that is missing, not all digits or above INT32_MAX becomes 0. For example, "012"
// gives filter off and page 12, and "1x" gives filter on and page 0.
bool ParseHallViewState(const std::string& state, bool& filterOn, int32_t& page) {
    if (state.empty()) return false;
    // Any first character other than '1' means the filter is off.
    filterOn = state[0] == '1';
    int64_t value = 0;
    bool number = state.size() > 1;
    for (size_t i = 1; i < state.size() && number; ++i) {
        // This guard stops any further digits once one more would overflow. "02147483648" passes
        // the guard, since 214748364 is not above INT32_MAX / 10, but reaches 2147483648, which
        // the range check below turns into page 0.
        if (state[i] < '0' || state[i] > '9' || value > INT32_MAX / 10) number = false;
        value = value * 10 + (state[i] - '0');
    }
    page = number && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
    return true;
}

// Formats the count with kQueueLabelFormat into a 64-byte buffer; snprintf truncates anything
// longer.
std::string QueueLabelText(int32_t count) {
    char text[64];
    std::snprintf(text, sizeof text, kQueueLabelFormat, count);
    return text;
}

std::string AutoReplyInviteText(int32_t kind) {
    static const char* const kTexts[] = {"对方等级不够，暂不能加入公会。", "您输入的邀请人的用户名不存在！",
                                         "公会的邀请函没有了，须重新购买！"};
    // Kinds outside 0 to 2 give an empty string, which AutoReplyInvite takes as nothing to show.
    if (kind < 0 || kind > 2) return {};
    return std::string("{\\\\style=\\c$D3D5E1}") + kTexts[kind];
}

// The question alternates style tags with text. Each caller-supplied string passes through
// EscapeMarkup before it is placed between the tags.
std::string ConsortiaInviteQuestion(const std::string& inviter, const std::string& guild, const std::string& text) {
    return "{\\\\style=\\c$98E1FF}" + EscapeMarkup(text) + "  " + "{\\\\style=\\c$7C89ED}" + EscapeMarkup(inviter) +
           "{\\\\style=\\c$D3D5E1}" + "邀请您加入" + "{\\\\style=\\c$FB85FD}" + EscapeMarkup(guild) +
           "{\\\\style=\\c$D3D5E1}" + "公会，同意吗？";
}

std::string InviteQuestion(const std::string& name) {
    return "{\\\\style=\\c$D3D5E1}决定邀请{\\\\style=\\c$7C89ED}" + EscapeMarkup(name) + "{\\\\style=\\c$D3D5E1}" +
           "加入公会？";
}

// ---- THallProcess ------------------------------------------------------------------------------

THallProcess::THallProcess(VObject* owner, AbstractScreen* screen, const platform::Clock& clock)
    : TGameProcess(owner, screen), Clock(clock) {}

THallProcess::~THallProcess() {
    // The leave time is saved first, while Data is still set. Listener is then cleared so that
    // nothing reports out during teardown.
    SaveLastLeaveServerTime();
    Listener = nullptr;
    // Form only points at sprites, so resetting it frees none of them; ClearSprites does that.
    Form.reset();
    // The sprites go while this object is whole: the mission marker resets the cursor as it goes.
    ClearSprites();
    PlayerVisualizeFactory().ReleaseCache();
}

// With no screen, the system clock is used instead.
std::unique_ptr<IHallView> CreateHallProcess(VObject* owner, AbstractScreen* screen) {
    // The screen's clock: the one the frames and the document's stamps run on.
    return std::make_unique<THallProcess>(owner, screen,
                                          screen != nullptr ? screen->GetClock() : platform::SystemClock());
}

const std::string& THallProcess::GetOwnName() const {
    // The function returns a reference, so the no-data case needs this lasting empty string rather
    // than a temporary.
    static const std::string kNone;
    return Data != nullptr ? Data->UserName : kNone;
}

const TtagUser* THallProcess::OwnUser() const {
    if (Data == nullptr) return nullptr;
    // Looks up the logged-in user by name; the result is null when there is no data or the name is
    // not in the user list.
    const TUser* user = Data->Users.Find(Data->UserName);
    return user != nullptr ? &user->User : nullptr;
}

// Sound counts as off until the form exists.
bool THallProcess::SoundOn() const { return Form != nullptr && !Form->WorkBox->IsSoundOff(); }

void THallProcess::SetHallData(THallData* data) {
    Data = data;
    // Each description names its pictures from its own folder, found from the program folder.
    const std::string folder = platform::Paths::ProgramFolder();
    LoadUI(folder + "Hall.xml");
    for (const char* file :
         {"Pic\\Consortia\\Consortia_Hall.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"})
        GameBase->LoadXml(folder + file);
}

// Clears any earlier sprites and rebuilds the view, then fills it at once rather than waiting for
// the pump.
void THallProcess::Start() {
    if (Data == nullptr) return;
    SaveLastLoginServer(Data->Server.Name);
    ClearSprites();
    BuildView();
    RefreshNow();
}

void THallProcess::BuildView() {
    // These pointers named sprites that ClearSprites has just removed, so they are reset before
    // anything can use them. Pending work is dropped because a full refresh follows.
    LeaguerButton = InviteButton = nullptr;
    LeaguerPanel = nullptr;
    Affiche = nullptr;
    MissionPanel = nullptr;
    PrizePanel = nullptr;
    Pending = 0;
    PendingPage.reset();
    // The form has to exist first: the chat history, room list, friend page and wiring steps below
    // all go through it.
    Form = std::make_unique<VHallForm>(*this, Data);
    AddSprite(std::make_unique<TChangesPump>(*this));
    ShowChatHistory();
    RoomFilter = false;
    // Passing true rebuilds the whole room list instead of patching changed rows.
    RefreshRoomsNow(true);
    SelectFriendPage(kFriendPage);
    WireControls();

    // These two buttons sit on the process itself rather than on the form's background.
    LeaguerButton = AddSprite(MakeHallButton<VSoundButtonSprite>(*GameBase, "BtnLeaguer"));
    LeaguerButton->SetPosition(kLeaguerButtonAt.X, kLeaguerButtonAt.Y);
    LeaguerButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::LeaguerClick>(this);
    InviteButton = AddSprite(MakeHallButton<VSoundButtonSprite>(*GameBase, "BtnInvite"));
    InviteButton->SetPosition(kInviteButtonAt.X, kInviteButtonAt.Y);
    InviteButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::InviteClick>(this);

    // An accepted mission reopens its panel with the current progress and time left; a waiting
    // prize reopens the prize panel instead.
    const TNewPlayerMissionData& mission = *Data->Mission;
    if (mission.State == TNewPlayerMissionData::StateAccepted) {
        OpenMissionPanel(true, mission.CurrentTask, false);
        MissionPanel->SetProgressText(mission.CurrentTask.Progress);
        // The time left wraps in 32 bits: a stamp of 1000, remaining 5000 and a tick of 3000 give
        // 3000 ms left.
        MissionPanel->SetTimeLeft(static_cast<int32_t>(
            mission.CurrentTask.Stamp + static_cast<uint32_t>(mission.CurrentTask.Remaining) - Clock.TickCount()));
    } else if (mission.State == TNewPlayerMissionData::StatePrizeWaiting) {
        const TPrizeData& prize = mission.Prize;
        MissionPrize(prize.Key, prize.Description, prize.PrizeCode, prize.Value, prize.Stamp);
    }
}

void THallProcess::ShowChatHistory() {
    // The flag is set before the lines are added, and the history is only added while it is unset.
    if (ChatHistoryShown) return;
    ChatHistoryShown = true;
    for (const TChatInfo& line : Data->Chat.Lines)
        Form->WorkBox->AddChatLine(line.FromName, line.ToName, line.Text, line.Kind);
    if (VChatInformation* chat = Form->WorkBox->ChatView) {
        chat->ShowPendingLines();
        chat->Memo->AddLine(kHallChatSeparator);
        // Scrolls so that the newest lines and the separator fill the view. With 30 lines and 8
        // visible the position is 22; with 5 lines it is clamped to 0.
        chat->SetScrollPosition(std::max(0, chat->Memo->GetLineCount() - Form->WorkBox->VisibleChatLines()));
    }
}

void THallProcess::WireControls() {
    VHallForm& f = *Form;
    f.FriendAddButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::FriendAddClick>(this);
    f.FriendDeleteButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::FriendDeleteClick>(this);
    f.FriendPageButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::FriendPageClick>(this);
    f.BadManPageButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::BadManPageClick>(this);
    f.RoomList->OnRoomClick = TRoomClickEvent::Of<&THallProcess::RoomClick>(this);
    f.RoomList->SetOnPageChange(TSpriteNotifyEvent::Of<&THallProcess::RoomPageChange>(this));
    f.QueueButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::QueueClick>(this);
    f.ReplayButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::ReplayClick>(this);
    f.ReplayList->SetOnSelect(TReplaySelectEvent::Of<&THallProcess::ReplayChosen>(this));
    f.CancelQueueButton->OnClick = TSpriteNotifyEvent::Of<&THallProcess::CancelQueueClick>(this);
    // Both chat channels go through WorkBoxSend and differ only in the channel flag.
    f.WorkBox->SetOnChatSend([this](const std::string&, const std::optional<std::string>& target,
                                    const std::string& text) { WorkBoxSend(false, target, text); });
    f.WorkBox->SetOnSecondChannelSend([this](const std::string&, const std::optional<std::string>& target,
                                             const std::string& text) { WorkBoxSend(true, target, text); });
    // Leaving asks first (the document's question); going back to the server list does not.
    f.WorkBox->SetOnExit([this] {
        if (OnLeaveGame) OnLeaveGame();
    });
    f.WorkBox->SetOnBack([this] {
        if (OnBackToMainServer) OnBackToMainServer();
    });
}

void THallProcess::Note(uint8_t part) {
    // Nothing is recorded before the form and data exist. Bits are ORed together, so several calls
    // before the next frame merge into one ShowChanges.
    if (Form == nullptr || Data == nullptr) return;
    Pending |= part;
    // A still screen sleeps until a sprite is due: the pump is from now on.
    NoteSpriteActivity();
}

void THallProcess::Refresh() { Note(PendingAll); }
void THallProcess::RefreshFriendPanels() { Note(PendingFriendPanels); }
void THallProcess::RefreshFriendList() { Note(PendingFriendList); }
void THallProcess::RefreshRooms() { Note(PendingRooms); }

void THallProcess::ShowChanges() {
    if (!HasChangesToShow()) return;
    // Both pending records are cleared before refreshing, so a Note raised during the refresh
    // waits for the next frame instead of being lost.
    const uint8_t pending = std::exchange(Pending, 0);
    const std::optional<int32_t> page = std::exchange(PendingPage, std::nullopt);
    if (Form == nullptr || Data == nullptr) return;
    ++ShownChanges;
    if ((pending & PendingAll) != 0) {
        RefreshNow();
    } else {
        // The friend panels refresh includes the list, so the list alone runs only when the panels
        // were not asked for. Rooms are handled independently.
        if ((pending & PendingFriendPanels) != 0)
            RefreshFriendPanelsNow();
        else if ((pending & PendingFriendList) != 0)
            RefreshFriendListNow();
        if ((pending & PendingRooms) != 0) RefreshRoomsNow();
    }
    // The page is applied after the rooms so that it indexes the new list.
    if (page) Form->RoomList->SetPageIndex(*page);
}

void THallProcess::RefreshNow() {
    if (Form == nullptr || Data == nullptr) return;
    VHallForm& f = *Form;
    const TtagUser* own = OwnUser();
    // A player counts as a member if the member slot is nonzero or the guild name is not blank
    // after trimming. Inviting also needs the invite slot to be nonzero.
    const bool member =
        own != nullptr && (own->Consortia.Values[kConsortiaMemberSlot] != 0 || !Trimmed(own->Consortia.Name).empty());
    const bool canInvite = member && own->Consortia.Values[kConsortiaInviteSlot] != 0;
    f.WorkBox->SetLeftLabel(Data->Server.Name);
    f.WorkBox->SetBetNumber(Data->Server.Multiple);
    f.WorkBox->SetSecondChannelEnabled(member);
    if (InviteButton != nullptr) InviteButton->SetVisible(canInvite);
    if (LeaguerButton != nullptr) LeaguerButton->SetVisible(member);
    if (own != nullptr) {
        f.PlayerPanel->SetNickName(own->Name);
        f.PlayerPanel->SetMoney(own->Money);
        f.PlayerPanel->SetGrade(own->Grade.Grade);
        f.PlayerPanel->SetExperience(own->Grade.Experience);
        f.PlayerPanel->SetConsortiaName(own->Consortia.Name);
        f.PlayerPanel->SetConsortiaGrade(static_cast<int32_t>(own->Consortia.Values[0]));
        f.PlayerPanel->SetAssociator(own->Associator != 0);
    }
    ShowPortrait();
    // A queued player sees only the cancel button, and the replay button is disabled while queued.
    f.QueueButton->SetVisible(!Data->QueueSelf);
    f.CancelQueueButton->SetVisible(Data->QueueSelf);
    f.ReplayButton->SetEnabled(!Data->QueueSelf);
    f.QueueLabel->SetCaption(QueueLabelText(Data->QueueCount));
    RefreshFriendPanelsNow();
    RefreshRoomsNow();
}

void THallProcess::ShowPortrait() {
    const TtagUser* own = OwnUser();
    const TVisualizeEffectData& effect = Data->Mission->OwnEffect;
    // The difference is taken in 32 bits and then widened, so a start tick in the future gives a
    // negative value and no effect. A start of 1000, duration 500 and a tick of 1200 give 200, so
    // the effect shows.
    const int64_t since = static_cast<int32_t>(Clock.TickCount() - effect.StartTick);
    if (!effect.EffectCode.empty() && since >= 0 && since < effect.Duration) {
        // The portrait code is the effect code up to its first '_': "abc_2" gives "abc", and a
        // code with no '_' is used whole.
        Form->PlayerPanel->SetPropPortrait(effect.EffectCode.substr(0, effect.EffectCode.find('_')));
        return;
    }
    if (own != nullptr) Form->PlayerPanel->SetVisualize(own->Avatar);
}

void THallProcess::RefreshFriendPanelsNow() {
    if (Form == nullptr || Data == nullptr) return;
    RefreshFriendListNow();
    // The friend list refresh runs first for the chat targets; on the bad-man page the list
    // entries are then replaced.
    if (Form->FriendPage == kBadManPage) Form->FriendList->SetEntries(BadManPageEntries(Data->Friends));
}

void THallProcess::RefreshFriendListNow() {
    if (Form == nullptr || Data == nullptr) return;
    VhWorkBox& box = *Form->WorkBox;
    // Target names are rebuilt from scratch, so names no longer listed drop out.
    box.ClearTargetNames();
    for (const TChatTarget& target : HallChatTargets(Data->Friends, Data->UserName, Data->ChatNames)) {
        switch (target.Kind) {
            case TChatTargetKind::Friend: box.AddFriendTargetName(target.Name); break;
            case TChatTargetKind::Plain: box.AddTargetName(target.Name); break;
            case TChatTargetKind::Room: box.AddRoomTargetName(target.Name); break;
            case TChatTargetKind::Table: box.AddTableTargetName(target.Name); break;
        }
    }
    if (Form->FriendPage == kFriendPage) Form->FriendList->SetEntries(FriendPageEntries(Data->Friends, Data->UserName));
}

void THallProcess::RefreshRoomsNow(bool whole) {
    if (Form == nullptr || Data == nullptr) return;
    // Changes are taken even when the whole list is rebuilt, so they are not applied a second
    // time.
    const TRoomChanges changes = Data->Rooms.TakeChanges();
    // The list holds every room in the model's order while the filter is off: a room that changed
    // is its own item. With the filter on a change may add or hide a room.
    if (!whole && !changes.All && !RoomFilter) {
        // Each changed room is set at its model index. If a name is gone (index -1) or SetRoom
        // fails, the && stops further placing and the whole list is rebuilt. For example, changes
        // {A, B} with B removed end in SetRooms.
        bool placed = true;
        for (const std::string& name : changes.Names) {
            const int32_t index = Data->Rooms.IndexOf(name);
            placed =
                placed && index >= 0 && Form->RoomList->SetRoom(index, RoomCellValue(Data->Rooms.Items(index).Room));
        }
        if (placed) return;
    }
    Form->RoomList->SetRooms(RoomCellValues(Data->Rooms, RoomFilter, TPaiShiData::kSeatCount));
}

void THallProcess::AddChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                           bool) {
    // Chat that arrives before the form exists is not shown here.
    if (Form != nullptr) Form->WorkBox->AddChatLine(from, to, text, kind);
}

std::string THallProcess::GetViewState() {
    // A page waiting in PendingPage is reported over the list's current page, so a state saved
    // before the rooms are shown still names the requested page.
    return HallViewState(RoomFilter, PendingPage.value_or(Form != nullptr ? Form->RoomList->GetPageIndex() : 0));
}

void THallProcess::SetViewState(const std::string& state) {
    bool filter = false;
    int32_t page = 0;
    if (!ParseHallViewState(state, filter, page)) return;
    // The filter is kept even without a form. With a form, pending room work and pages are dropped
    // and the changes consumed, because the list is rebuilt right here at the parsed page.
    RoomFilter = filter;
    if (Form == nullptr || Data == nullptr) return;
    Pending &= static_cast<uint8_t>(~PendingRooms);
    PendingPage.reset();
    Data->Rooms.TakeChanges();
    Form->RoomList->SetRooms(RoomCellValues(Data->Rooms, RoomFilter, TPaiShiData::kSeatCount), page);
}

void THallProcess::SetRoomPage(int32_t page) {
    if (Form == nullptr) return;
    // The page of the rooms still to be shown: turned to once they are.
    if (Pending != 0) {
        PendingPage = page;
        NoteSpriteActivity();
        return;
    }
    PendingPage.reset();
    // With nothing pending, the list turns immediately.
    Form->RoomList->SetPageIndex(page);
}

// ---- controls ----------------------------------------------------------------------------------

void THallProcess::SelectFriendPage(uint8_t page) {
    Form->FriendPage = page;
    // Latching the chosen tab and unlatching the other makes the two buttons act as a pair. The
    // selection is cleared because it indexed the old page's entries.
    Form->FriendPageButton->SetLatched(page == kFriendPage);
    Form->BadManPageButton->SetLatched(page == kBadManPage);
    Form->FriendList->SetItemIndex(-1);
    RefreshFriendPanelsNow();
}

void THallProcess::FriendPageClick(AbstractSprite*) { SelectFriendPage(kFriendPage); }
void THallProcess::BadManPageClick(AbstractSprite*) { SelectFriendPage(kBadManPage); }

void THallProcess::FriendAddClick(AbstractSprite*) {
    if (Form == nullptr) return;
    const bool friends = Form->FriendPage == kFriendPage;
    std::string name;
    // The page is read before the input box opens. The weak handle is checked on return, before
    // any member is touched again.
    const auto alive = Alive();
    const bool ok = ShowInputBox(friends ? kAddFriendPrompt : kAddBadManPrompt, name);
    if (alive.expired() || !ok) return;
    const THallNameCallback& command = friends ? OnAddFriend : OnAddBadMan;
    if (command) command(name);
}

void THallProcess::FriendDeleteClick(AbstractSprite*) {
    if (Form == nullptr) return;
    const std::string name = Form->FriendList->SelectedName();
    // The page that is showing decides which callback receives the selected name.
    const THallNameCallback& command = Form->FriendPage == kFriendPage ? OnDeleteFriend : OnDeleteBadMan;
    if (command) command(name);
}

void THallProcess::RoomClick(VRoomListCellValue* room) {
    // A null room means a new game is to be created; otherwise the player joins by room name.
    if (room != nullptr) {
        if (OnQijuJoin) OnQijuJoin(room->RoomName, GetOwnName(), "");
    } else if (OnQijuCreate) {
        OnQijuCreate("", GetOwnName(), "");
    }
}

void THallProcess::RoomPageChange(AbstractSprite*) {
    // Turning a page asks the listener for that page's rooms.
    if (Listener != nullptr && Form != nullptr) Listener->RequestRoomPage(Form->RoomList->GetPageIndex());
}

void THallProcess::QueueClick(AbstractSprite*) {
    // 1 joins the queue and 0 leaves it.
    if (OnQueue) OnQueue(1);
}

void THallProcess::CancelQueueClick(AbstractSprite*) {
    if (OnQueue) OnQueue(0);
}

void THallProcess::WorkBoxSend(bool secondChannel, const std::optional<std::string>& target, const std::string& text) {
    const THallChatCallback& send = secondChannel ? OnConsortiaChat : OnChat;
    // With no target, an empty name is passed.
    if (send) send(target.value_or(std::string()), text);
}

void THallProcess::ReplayClick(AbstractSprite*) {
    VReplayListSprite& list = *Form->ReplayList;
    // The button toggles the list. Each time it opens, the names are refilled from a freshly
    // loaded replay index.
    if (list.GetVisible()) {
        list.SetVisible(false);
        return;
    }
    VwbUserListSprite& names = *list.GetNameList();
    names.Clear();
    if (TReplayServer* server = GetReplayServer()) {
        TReplayReadFileEx& player = server->Player();
        player.LoadIndex();
        for (int i = 0; i < player.EntryCount(); ++i)
            names.AddName1(player.GetEntry(i).Record.IdPart2, kReplayRowColor);
    }
    list.SetVisible(true);
    list.BringToFront();
}

void THallProcess::ReplayChosen(const std::string& id) {
    TReplayServer* server = GetReplayServer();
    if (server == nullptr || Trimmed(id).empty()) return;
    TReplayReadFileEx& player = server->Player();
    player.SetOwnerName(GetOwnName());
    if (!player.LoadById(id)) return;
    player.Play();
    // A shield is only added when none is alive and the player actually started.
    if (!replayShieldAlive_.expired() || !server->PlayerActive()) return;
    ReplayShield = AddSprite(std::make_unique<TReplayShield>());
    replayShieldAlive_ = ReplayShield->Alive();
}

// ---- guild -------------------------------------------------------------------------------------

void THallProcess::LeaguerClick(AbstractSprite*) {
    // An open panel is hidden. Otherwise the listener is asked, and its answer comes back through
    // ConsortiaLeaguer(), which shows the panel.
    if (LeaguerPanel != nullptr && LeaguerPanel->GetVisible()) {
        LeaguerPanel->SetVisible(false);
        return;
    }
    const TtagUser* own = OwnUser();
    if (Listener != nullptr) Listener->ConsortiaLeaguer(GetOwnName(), own != nullptr ? own->Consortia.Name : "");
}

void THallProcess::InviteClick(AbstractSprite*) {
    const auto alive = Alive();
    std::string name;
    // The handle is checked after each modal box, since the process may be gone when it returns.
    if (!ShowInputBox(kInvitePrompt, name) || alive.expired()) return;
    name = Trimmed(name);
    if (name.empty()) {
        MessageDisplay().ShowMessage(kInviteeEmpty, kMessageBoxCaption);
        return;
    }
    if (!ShowInviteBox(InviteQuestion(name), true) || alive.expired()) return;
    const TtagUser* own = OwnUser();
    if (Listener != nullptr) Listener->ConsortiaInvite(GetOwnName(), own != nullptr ? own->Consortia.Name : "", name);
}

void THallProcess::ConsortiaAffiche(const std::string& text) {
    if (Affiche == nullptr) {
        Affiche = AddSprite(std::make_unique<TConsortiaAffiche>(*GameBase));
        Affiche->SetPosition(kAfficheAt.X, kAfficheAt.Y);
    }
    Affiche->SetVisible(true);
    Affiche->SetText(text);
}

void THallProcess::ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                   const std::string& text) {
    // Invitations for other players are ignored; both names are compared trimmed.
    if (Trimmed(invitee) != Trimmed(GetOwnName())) return;
    const auto alive = Alive();
    const bool accept = ShowConfirmBox(ConsortiaInviteQuestion(inviter, guild, text));
    if (alive.expired()) return;
    if (Listener != nullptr) Listener->ConsortiaReplyInvite(inviter, guild, invitee, accept);
}

void THallProcess::ConsortiaLeaguer() {
    if (Data == nullptr) return;
    if (LeaguerPanel == nullptr) {
        // The panel is created once and reused; Fill runs on every showing. Its search event
        // toggles it through LeaguerClick.
        LeaguerPanel =
            AddSprite(std::make_unique<TConsortiaLeaguer>(*GameBase, &Data->TaskProps->ConsortianLeagueCase()));
        LeaguerPanel->SetPosition(kLeaguerPanelAt.X, kLeaguerPanelAt.Y);
        LeaguerPanel->OnSearch = TSpriteNotifyEvent::Of<&THallProcess::LeaguerClick>(this);
    }
    LeaguerPanel->SetVisible(true);
    LeaguerPanel->BringToFront();
    LeaguerPanel->Fill();
}

void THallProcess::AutoReplyInvite(int32_t kind) {
    const std::string text = AutoReplyInviteText(kind);
    // An empty text, from a kind outside 0 to 2, shows nothing.
    if (!text.empty()) ShowTimedAnswerBox(text, kAutoReplyInviteMs, false);
}

// The guild record's slots all have their meaning (two values, member, may invite): the number is
// kept here rather than written over one of them.
void THallProcess::SucceedSendInvite(int32_t value) { InviteNumber = value; }

// ---- missions ----------------------------------------------------------------------------------

void THallProcess::OpenMissionPanel(bool accepted, const TNPMTaskData& task, bool rowsHidden) {
    // Any earlier panel is removed first, so only one mission panel exists. Only accepted tasks
    // get the start panel with its reply hooks.
    CloseMissionPanel();
    std::unique_ptr<VLeadTask> panel;
    if (accepted) {
        auto start = std::make_unique<VLeadTask_Start>(*GameBase);
        start->SetOnReplyClick(TSpriteNotifyEvent::Of<&THallProcess::MissionReplyClick>(this));
        start->SetOnReplyHover(TReplyHoverEvent::Of<&THallProcess::MissionReplyHover>(this));
        panel = std::move(start);
    } else {
        panel = std::make_unique<VLeadTask_UnStart>(*GameBase);
    }
    panel->SetPosition(kMissionPanelAt.X, kMissionPanelAt.Y);
    panel->SetDescription(task.Description);
    panel->SetConditionText(task.Condition);
    panel->SetPrizeText(task.PrizeText);
    panel->SetTimeLimit(task.TimeLimit);
    panel->SetRowsHidden(rowsHidden);
    panel->SetOnAccept(TSpriteNotifyEvent::Of<&THallProcess::MissionAccept>(this));
    panel->SetOnRefuse(TSpriteNotifyEvent::Of<&THallProcess::MissionRefuse>(this));
    // The key is kept for the accept and refuse replies.
    MissionKey = task.Key;
    MissionPanel = AddSprite(std::move(panel));
}

void THallProcess::CloseMissionPanel() {
    if (MissionPanel == nullptr) return;
    // The pointer is cleared first. The panel is removed only if it still sits in an owner list.
    VLeadTask* panel = std::exchange(MissionPanel, nullptr);
    if (VSpriteList* list = panel->GetOwnerList()) list->Remove(panel);
}

void THallProcess::ClosePrizePanel() {
    if (PrizePanel == nullptr) return;
    VLeadTask_Prize* panel = std::exchange(PrizePanel, nullptr);
    if (VSpriteList* list = panel->GetOwnerList()) list->Remove(panel);
}

void THallProcess::MissionData(const std::string& key, const std::string& description, const std::string& condition,
                               const std::string& prizeText, int32_t timeLimit, bool accepted) {
    if (Form == nullptr) return;
    // A new mission replaces any prize panel.
    ClosePrizePanel();
    if (SoundOn()) GetSoundManager()->PlayScroll();
    TNPMTaskData task;
    task.Key = key;
    task.Description = description;
    task.Condition = condition;
    task.PrizeText = prizeText;
    task.TimeLimit = timeLimit;
    OpenMissionPanel(accepted, task, false);
}

void THallProcess::MissionSpan(const std::string& key, const std::string& text, bool flag) {
    if (Form == nullptr) return;
    TNPMTaskData task;
    task.Key = key;
    task.Description = text;
    OpenMissionPanel(flag, task, true);
}

void THallProcess::MissionAccepted(const std::string&, bool accepted) {
    if (Form == nullptr) return;
    CloseMissionPanel();
    // On acceptance the panel reopens as a start panel from the data's current task; a refusal
    // only closes it.
    if (accepted) OpenMissionPanel(true, Data->Mission->CurrentTask, false);
}

void THallProcess::MissionEvolved(const std::string&, const std::string& progress, bool pointGained, int32_t remaining,
                                  uint32_t stamp) {
    if (Form == nullptr || MissionPanel == nullptr) return;
    MissionPanel->SetProgressText(progress);
    // The tick counts wrap: the difference in 32 bits is the time left.
    MissionPanel->SetTimeLeft(static_cast<int32_t>(stamp + static_cast<uint32_t>(remaining) - Clock.TickCount()));
    if (pointGained && SoundOn()) GetSoundManager()->PlayGetPoint();
}

void THallProcess::MissionCompleted(const std::string&, bool success) {
    if (Form == nullptr) return;
    if (SoundOn()) GetSoundManager()->PlayTaskResult(success);
    auto banner = std::make_unique<TTaskStateSprite>(FindHallClip(*GameBase, success ? "TaskSucc" : "TaskFail"), true,
                                                     FindHallClip(*GameBase, "TaskSuccBgLight"));
    Banner = AddSprite(std::move(banner));
    // bannerAlive_ lets the banner's lifetime be tested after it removes itself.
    bannerAlive_ = Banner->Alive();
    Banner->Start(kBannerAt.X, kBannerAt.Y);
    CloseMissionPanel();
}

void THallProcess::MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                                int32_t, uint32_t) {
    if (Form == nullptr) return;
    if (SoundOn()) GetSoundManager()->PlayGoal();
    CloseMissionPanel();
    ClosePrizePanel();
    auto panel = std::make_unique<VLeadTask_Prize>(*GameBase);
    panel->SetPosition(kPrizePanelAt.X, kPrizePanelAt.Y);
    panel->SetDescription(description);
    panel->SetPrize(prizeCode);
    panel->SetOnGetPrize(TSpriteNotifyEvent::Of<&THallProcess::PrizeClick>(this));
    PrizeKey = key;
    PrizePanel = AddSprite(std::move(panel));
}

void THallProcess::MissionGetPrize(const std::string&) { ClosePrizePanel(); }

void THallProcess::VisualizeEffect(const std::string&, const std::string&, int32_t, uint32_t) {
    if (Form == nullptr) return;
    VHallPlayerInfoSprite& panel = *Form->PlayerPanel;
    // A running effect is removed before the new one starts. Its destructor clears PortraitEffect
    // only while it still points at that effect, and the new animation is then stored in it.
    if (PortraitEffect != nullptr) panel.RemoveAnimation(PortraitEffect);
    PortraitEffect = panel.AddAnimation(std::make_unique<TPortraitEffect>(
        panel.GetTransferEffect(), &PortraitEffect, Method<void()>::Of<&THallProcess::ShowPortrait>(this)));
}

void THallProcess::MissionAccept(AbstractSprite*) {
    if (MissionListener != nullptr) MissionListener->SendMissionAccept(MissionKey, true);
}

void THallProcess::MissionRefuse(AbstractSprite*) {
    // The key is copied before the panel closes, so the refusal names the task that was shown.
    const std::string key = MissionKey;
    CloseMissionPanel();
    if (MissionListener != nullptr) MissionListener->SendMissionAccept(key, false);
}

void THallProcess::MissionReplyClick(AbstractSprite*) {
    if (SoundOn()) GetSoundManager()->PlayTaskFrame();
}

void THallProcess::MissionReplyHover(bool over) {
    if (MissionListener != nullptr) MissionListener->SetHandCursor(over);
}

void THallProcess::PrizeClick(AbstractSprite*) {
    if (MissionListener != nullptr) MissionListener->SendPrizeReply(PrizeKey);
}

}  // namespace morvek
