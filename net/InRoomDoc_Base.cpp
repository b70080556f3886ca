/*
 * Implements the common table document. It copies the join packet into the shared table record,
 * hands each view a set of callbacks, and turns server table events into record changes, chat
 * lines and view redraws. Events coming in through the disposer interface update PaiShiData first
 * and then call UpdateViews or a specific view hook. User commands from the views are checked,
 * confirmed where needed, and sent through Command. Closing is split: CloseTable takes the
 * dispatcher locks and schedules DoCloseTable through a posted message or a timer, and the
 * destructor returns a lock if the document dies before that runs.
 */
#include "net/InRoomDoc_Base.h"

#include <algorithm>

#include "foundation/Format.h"
#include "net/MainServerData.h"
#include "net/ReplayLink.h"
#include "platform/MessageLoop.h"
#include "platform/TextCase.h"
#include "platform/WindowMessages.h"
#include "sprites/MemoSprite.h"

namespace morvek {
namespace {

// Retries the close when its post was refused.
constexpr uintptr_t kCloseRetryTimer = WMCloseTable;

// AddBadMan and AddFriend treat a name equal to this the same as an empty name.
constexpr char kEverybody[] = "<所有人>";
constexpr char kSwapRoomLine[] = "轮回旋转，您的对手更换！";
constexpr char kSwapRoomGap[] = "  ";
// SwapRoom appends this only when the room ids differ; its two %s slots receive the escaped old
// and new room ids, since the line is shown as chat markup.
constexpr char kSwapRoomDetail[] =
    "{\\\\style=\\c$98ACA5}您从原来的{\\\\style=\\c$00FFFF}%s{//}房间转换到了现在的{\\\\style=\\c$00FFFF}%s{//}"
    "房间。{//}";
// PlayerJoin fills this with the escaped name of the joining player.
constexpr char kBlacklistedAtTable[] = "同桌玩家“%s”在您的黑名单中！";

constexpr char kBadManEmpty[] = "要拉入黑名单中的玩家名称不能为空。";
constexpr char kBadManSelf[] = "不能把自己拉入黑名单中！";
constexpr char kBadManListed[] = "玩家“%s”已经在您的黑名单中！";
constexpr char kBadManManager[] = "不能将管理员拉入到黑名单中。";
constexpr char kBadManConfirm[] = "您确定要将“%s”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！";
constexpr char kBadManFriend[] = "玩家“%s”是您的好友，您确定要将他拉入到黑名单中吗？";
constexpr char kUnBadManEmpty[] = "请先选择您想从黑名单中删除的玩家。";
constexpr char kUnBadManMissing[] = "黑名单中没有找到玩家“%s”。";
constexpr char kUnBadManConfirm[] = "您确定要将“%s”从黑名单中删除吗？";
constexpr char kFriendEmpty[] = "好友名称不能为空！";
constexpr char kFriendListed[] = "玩家“%s”已经是您的好友！";
constexpr char kUnFriendEmpty[] = "请先选择您想删除的好友。";
constexpr char kUnFriendConfirm[] = "您确定要将“%s”从好友名单中删除吗？";
constexpr char kUnFriendManager[] = "不能删除管理员。";

// Box texts stay plain: the message display escapes what it shows.
std::string WithName(const char* pattern, const std::string& name) { return Format(pattern, {name}); }

// A linear scan using exact comparison; ReceiveChat uses it so each name is added to ChatNames
// only once.
bool Contains(const platform::StringList& list, const std::string& name) {
    for (size_t i = 0; i < list.Count(); ++i)
        if (list[i] == name) return true;
    return false;
}

}  // namespace

// Fills the borrowed table record before anything else reads it, so seat, own name and list
// pointers are valid from construction on; the replay link, if there is one, is pointed at the
// record and detached again in the destructor.
TRoomDoc_Base::TRoomDoc_Base(VObject* owner, TGameCommand_Base* command, const TtagJoinSelf& join,
                             TGameDisposer_Base* disposer, TPaiShiData_Base* data)
    : TProcessCtrl(owner), PaiShiData(data), Command(command), Disposer(disposer) {
    PaiShiData->SetStarted(join.Started);
    PaiShiData->SetHallText(join.ServerText);
    PaiShiData->SetRoomId(join.RoomId);
    PaiShiData->SetHallValue(join.HallNumber);
    PaiShiData->SetMyName(join.User.Name);
    PaiShiData->SetSeatUser(join.Seat, join.User);
    PaiShiData->SetFriendList(join.FriendList);
    PaiShiData->SetChatNames(join.ChatNames);
    PaiShiData->SetChatList(join.ChatList);
    PaiShiData->SetMoneyRef(join.MoneyRef);
    DelayProbe = join.DelayProbe;
    if (IReplayLink* link = GetReplayLink()) link->SetTable(PaiShiData);
}

TRoomDoc_Base::~TRoomDoc_Base() {
    // Freed before WMCloseTable came: its lock is given back here, so the owner's last unlock
    // still brings the dispatcher to rest.
    if (closing_ && !closed_ && closeLockHolder_ != nullptr && (!closeLockTracked_ || !closeLockAlive_.expired()))
        closeLockHolder_->Unlock();
    ReleaseViews();
    if (IReplayLink* link = GetReplayLink()) link->SetTable(nullptr);
    Command = nullptr;
    Disposer = nullptr;
}

void TRoomDoc_Base::ReleaseViews() {
    PlayView = nullptr;
    WaitView = nullptr;
}

// Storing the view first means a null argument only releases it. A new view starts inactive while
// PaiPuRunning is set, which matches PaiPu's SetActive(!start).
void TRoomDoc_Base::SetPlayView(IPaiRoomProcess_Base* view) {
    PlayView = view;
    if (view == nullptr) return;
    view->SetActive(PaiPuRunning == 0);
    // The play view gets ChannelChat but no QijuStart; the wait view gets QijuStart but no
    // ChannelChat.
    TPlayViewCallbacks callbacks;
    callbacks.GenericLock = TLockCallback::Of<&TRoomDoc_Base::GenericLock>(this);
    callbacks.GenericUnlock = TLockCallback::Of<&TRoomDoc_Base::GenericUnlock>(this);
    callbacks.Chat = TChatCallback::Of<&TRoomDoc_Base::SendChat>(this);
    callbacks.ConsortiaChat = TTargetChatCallback::Of<&TRoomDoc_Base::SendConsortiaChat>(this);
    callbacks.GroupChat = TTargetChatCallback::Of<&TRoomDoc_Base::SendGroupChat>(this);
    callbacks.ChannelChat = TChannelChatCallback::Of<&TRoomDoc_Base::ChannelChat>(this);
    callbacks.QijuPlayerOut = TPlayerOutCallback::Of<&TRoomDoc_Base::QijuPlayerOut>(this);
    callbacks.AddFriend = TNameCallback::Of<&TRoomDoc_Base::AddFriend>(this);
    callbacks.AddBadMan = TNameCallback::Of<&TRoomDoc_Base::AddBadMan>(this);
    callbacks.ChooseSeat = TChooseSeatCallback::Of<&TRoomDoc_Base::ChooseSeat>(this);
    view->SetCallbacks(callbacks);
}

void TRoomDoc_Base::SetWaitView(IRoomWaitProcess_Base* view) {
    WaitView = view;
    if (view == nullptr) return;
    TWaitViewCallbacks callbacks;
    callbacks.GenericLock = TLockCallback::Of<&TRoomDoc_Base::GenericLock>(this);
    callbacks.GenericUnlock = TLockCallback::Of<&TRoomDoc_Base::GenericUnlock>(this);
    callbacks.Chat = TChatCallback::Of<&TRoomDoc_Base::SendChat>(this);
    callbacks.ConsortiaChat = TTargetChatCallback::Of<&TRoomDoc_Base::SendConsortiaChat>(this);
    callbacks.GroupChat = TTargetChatCallback::Of<&TRoomDoc_Base::SendGroupChat>(this);
    callbacks.QijuPlayerOut = TPlayerOutCallback::Of<&TRoomDoc_Base::QijuPlayerOut>(this);
    callbacks.AddFriend = TNameCallback::Of<&TRoomDoc_Base::AddFriend>(this);
    callbacks.AddBadMan = TNameCallback::Of<&TRoomDoc_Base::AddBadMan>(this);
    callbacks.QijuStart = TQijuStartCallback::Of<&TRoomDoc_Base::QijuStart>(this);
    callbacks.ChooseSeat = TChooseSeatCallback::Of<&TRoomDoc_Base::ChooseSeat>(this);
    view->SetCallbacks(callbacks);
}

void TRoomDoc_Base::UpdateViews() {
    if (PlayView != nullptr) PlayView->Redraw();
    if (WaitView != nullptr) WaitView->Redraw();
}

void TRoomDoc_Base::ResetTable() {
    PaiShiData->ResetTable();
    UpdateViews();
}

// Started stays 0 until BeginPlay or a started join, so a force-close request before that does
// nothing.
void TRoomDoc_Base::ForceClose() {
    if (PaiShiData->Started != 0 && Command != nullptr) Command->ForceClose();
}

void TRoomDoc_Base::UnlockMessages() { UnlockDispatch(); }

void TRoomDoc_Base::CloseTable() {
    // A second call returns here, so the two locks are taken only once per document.
    if (closing_) return;
    closing_ = true;
    // DoCloseTable gives back only one of these two locks; the second is left for the owner to
    // release.
    LockDispatch();
    LockDispatch();
    // The dispatcher is remembered so the destructor can return a lock if the document dies first.
    // When it is a TProcessCtrl, its Alive token is kept as well, so a dispatcher freed in the
    // meantime is not touched; without the token the destructor unlocks without checking.
    if (Disposer != nullptr) closeLockHolder_ = Disposer->GetDispatcher();
    if (auto* owner = dynamic_cast<TProcessCtrl*>(closeLockHolder_)) {
        closeLockAlive_ = owner->Alive();
        closeLockTracked_ = true;
    }
    // After a successful post, the close runs later from WndProc and not inside this call.
    if (PostMessage(WMCloseTable, 0, 0)) return;
    // The loop refused the post (its queue is full, or it has shut down): without the close the
    // locks stay and the connection's messages wait for ever. A timer retries once the queue has
    // room; with no timer either, the table closes now.
    if (SetTimer(kCloseRetryTimer, platform::kMinTimerIntervalMs)) return;
    DoCloseTable();
}

void TRoomDoc_Base::WndProc(platform::Message& message) {
    // Both WMCloseTable and the retry timer lead to DoCloseTable, whose guards turn any second
    // arrival into a no-op.
    if (message.Msg == WMCloseTable) {
        DoCloseTable();
        message.Result = 0;
        return;
    }
    if (message.Msg == platform::WM_TIMER && message.WParam == kCloseRetryTimer) {
        // The timer is killed first so it fires only once.
        KillTimer(kCloseRetryTimer);
        DoCloseTable();
        message.Result = 0;
        return;
    }
    TProcessCtrl::WndProc(message);
}

void TRoomDoc_Base::DoCloseTable() {
    // Runs only after CloseTable has run, and at most once. closed_ is set before unlocking so the
    // destructor no longer returns the lock itself. Views are released first, so later UpdateViews
    // calls find none.
    if (!closing_ || closed_) return;
    closed_ = true;
    ReleaseViews();
    UnlockDispatch();
    Finish();
}

// ---- commands of the table screen ----

void TRoomDoc_Base::QijuStart(const std::string& roomId, int32_t seat) {
    // When no command builder is set, each forwarder drops its command silently.
    if (Command != nullptr) Command->QijuStart(roomId, seat);
}

void TRoomDoc_Base::SendChat(const std::string& roomId, const std::string& target, const std::string& text) {
    if (Command != nullptr) Command->Chat(roomId, target, text);
}

void TRoomDoc_Base::SendConsortiaChat(const std::string& target, const std::string& text) {
    if (Command != nullptr) Command->ConsortiaChat(target, text);
}

void TRoomDoc_Base::SendGroupChat(const std::string& target, const std::string& text) {
    if (Command != nullptr) Command->GroupChat(target, text);
}

void TRoomDoc_Base::ChannelChat(const std::string& target, const std::string& text, uint8_t channel) {
    if (Command != nullptr) Command->ChannelChat(target, text, channel);
}

void TRoomDoc_Base::QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat) {
    if (Command != nullptr) Command->QijuPlayerOut(roomId, userName, seat);
}

void TRoomDoc_Base::ChooseSeat(const std::string& roomId, int32_t a, int32_t b) {
    if (Command != nullptr) Command->ChooseSeat(roomId, a, b);
}

void TRoomDoc_Base::GenericLock() {
    // Without a disposer, both lock and unlock calls are ignored.
    if (Disposer != nullptr) Disposer->GenericLock();
}

void TRoomDoc_Base::GenericUnlock() {
    if (Disposer != nullptr) Disposer->GenericUnlock();
}

void TRoomDoc_Base::LockDispatch() {
    if (Disposer != nullptr) Disposer->LockDispatch();
}

void TRoomDoc_Base::UnlockDispatch() {
    if (Disposer != nullptr) Disposer->UnlockDispatch();
}

bool TRoomDoc_Base::Notice(const std::string& text) {
    // The token is taken before the box is shown because the document can be freed while the box
    // runs; the result tells the caller whether members may still be touched.
    const std::weak_ptr<void> alive = Alive();
    MessageDisplay().ShowTimedMessage(text, kTableNoticeMs);
    return !alive.expired();
}

bool TRoomDoc_Base::Ask(const std::string& text) {
    const std::weak_ptr<void> alive = Alive();
    const bool ok = MessageDisplay().ShowTimedConfirm(text, kTableConfirmMs, false);
    // A confirmation counts only if the document still exists, so callers can return without
    // touching freed state.
    return ok && !alive.expired();
}

// Uses SameTextGbk instead of the exact comparisons the list lookups use.
bool TRoomDoc_Base::IsOwnName(const std::string& name) const { return platform::SameTextGbk(name, PaiShiData->MyName); }

// Checks run in this order: empty or kEverybody, own name, already blacklisted, manager; only then
// comes the confirmation, and a friend needs a second one. Example: blacklisting a friend shows
// two boxes before BadMansAdd is sent.
void TRoomDoc_Base::AddBadMan(const std::string& name) {
    const TFriendList* friends = PaiShiData->FriendList;
    if (name.empty() || name == kEverybody) {
        Notice(kBadManEmpty);
        return;
    }
    if (IsOwnName(name)) {
        Notice(kBadManSelf);
        return;
    }
    if (friends != nullptr && friends->IsBadMan(name)) {
        Notice(WithName(kBadManListed, name));
        return;
    }
    if (friends != nullptr && friends->IsManager(name)) {
        Notice(kBadManManager);
        return;
    }
    if (!Ask(WithName(kBadManConfirm, name))) return;
    // The box may have run for long: the lists are looked at again.
    friends = PaiShiData->FriendList;
    if (friends != nullptr && friends->IndexOfFriend(name) >= 0 && !Ask(WithName(kBadManFriend, name))) return;
    if (Command != nullptr) Command->BadMansAdd(name);
}

void TRoomDoc_Base::DeleteBadMan(const std::string& name) {
    const TFriendList* friends = PaiShiData->FriendList;
    if (name.empty()) {
        Notice(kUnBadManEmpty);
        return;
    }
    // A missing friend list counts as the name not being listed.
    if (friends == nullptr || !friends->IsBadMan(name)) {
        Notice(WithName(kUnBadManMissing, name));
        return;
    }
    if (!Ask(WithName(kUnBadManConfirm, name))) return;
    if (Command != nullptr) Command->BadMansDelete(name);
    // The views are redrawn right after the request is sent, before any answer from the server.
    UpdateViews();
}

// There is no confirmation box; a name already on the friend list only gets a notice, and a
// missing list lets the request through.
void TRoomDoc_Base::AddFriend(const std::string& name) {
    const TFriendList* friends = PaiShiData->FriendList;
    if (name.empty() || name == kEverybody) {
        Notice(kFriendEmpty);
        return;
    }
    if (friends != nullptr && friends->IndexOfFriend(name) >= 0) {
        Notice(WithName(kFriendListed, name));
        return;
    }
    if (Command != nullptr) Command->FriendsAdd(name);
}

void TRoomDoc_Base::DeleteFriend(const std::string& name) {
    if (name.empty()) {
        Notice(kUnFriendEmpty);
        return;
    }
    if (!Ask(WithName(kUnFriendConfirm, name))) return;
    // The list is read only after the confirmation, so the manager check sees any change made
    // while the box was up.
    const TFriendList* friends = PaiShiData->FriendList;
    if (friends != nullptr && friends->IsManager(name)) {
        Notice(kUnFriendManager);
        return;
    }
    if (Command != nullptr) Command->FriendsDelete(name);
}

// ---- the data sink ----

void TRoomDoc_Base::SetQijuId(const std::string& id) {
    // The record is updated first; then each view and the replay link are told about the new id.
    PaiShiData->SetQijuId(id);
    if (PlayView != nullptr) PlayView->GameIdChanged();
    if (WaitView != nullptr) WaitView->GameIdChanged();
    if (IReplayLink* link = GetReplayLink()) link->FormatStartLines();
}

void TRoomDoc_Base::SwapRoom(const std::string& oldRoom, const std::string& newRoom, int32_t seat) {
    // The own seat is looked up after ClearOtherSeats and moved to seat by swapping; when not
    // seated (mine < 0) nothing moves. Example: mine 2 and seat 0 swap seats 2 and 0.
    PaiShiData->ResetTable();
    PaiShiData->ClearOtherSeats();
    PaiShiData->SetRoomId(newRoom);
    const int32_t mine = PaiShiData->MySeat();
    if (mine >= 0) PaiShiData->SwapSeats(mine, seat);
    std::string line = kSwapRoomLine;
    // The same room id gives only the first line; for example, rooms "12" and "15" append the gap
    // and the detail with both ids escaped.
    if (oldRoom != newRoom)
        line += kSwapRoomGap + Format(kSwapRoomDetail, {EscapeMarkup(oldRoom), EscapeMarkup(newRoom)});
    SystemChat(line);
    UpdateViews();
}

// Returns the seat whose money was set, or -1 when the name has no player; the round money is
// reset to 0 at the same time.
int32_t TRoomDoc_Base::PlayerMoney(const std::string& name, int64_t money) {
    const int32_t seat = PaiShiData->SeatOf(name);
    TPlayer_Base* player = PaiShiData->Player(seat);
    if (player == nullptr) return -1;
    player->SetMoney(money);
    player->SetRoundMoney(0);
    UpdateViews();
    return seat;
}

void TRoomDoc_Base::PlayerJoin(const TtagUser& user, int32_t seat, bool ready) {
    // A seat outside 0..kSeatLimit-1 is dropped before the record is touched.
    if (seat < 0 || seat >= kSeatLimit) return;
    PaiShiData->SetSeatUser(seat, user);
    PaiShiData->Player(seat)->SetReady(ready ? 1 : 0);
    UpdateViews();
    const TFriendList* friends = PaiShiData->FriendList;
    // The warning goes through SystemChat, so it reaches the chat list and the active view; the
    // own name never triggers it.
    if (!IsOwnName(user.Name) && friends != nullptr && friends->IsBadMan(user.Name))
        SystemChat(Format(kBlacklistedAtTable, {EscapeMarkup(user.Name)}));
}

void TRoomDoc_Base::PlayerOut(int32_t seat) {
    if (seat < 0) return;
    // When the own seat leaves, the whole table closes instead of one seat being cleared.
    if (seat == PaiShiData->MySeat()) {
        CloseTable();
        return;
    }
    PaiShiData->ClearSeat(seat);
    UpdateViews();
}

void TRoomDoc_Base::ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) {
    const TFriendList* friends = PaiShiData->FriendList;
    // Blacklisted senders are dropped before anything is stored; an empty sender, as in system
    // lines, always passes.
    if (!from.empty() && friends != nullptr && friends->IsBadMan(from)) return;
    if (platform::StringList* names = PaiShiData->ChatNames) {
        if (!from.empty() && !Contains(*names, from)) names->Add(from);
        if (!to.empty() && !Contains(*names, to)) names->Add(to);
    }
    const bool bothSeated = PaiShiData->SeatOf(from) >= 0 && PaiShiData->SeatOf(to) >= 0;
    // Example: A seated and B unseated gives private; both seated gives public table chat; from
    // equal to to, or either one empty, gives not private.
    const bool isPrivate = !from.empty() && !to.empty() && from != to && !bothSeated;
    if (PaiShiData->ChatList != nullptr)
        PaiShiData->ChatList->Add(from, to, text, static_cast<uint8_t>(kind), isPrivate);
    // Only one view shows the line, and the play view takes precedence.
    if (PlayView != nullptr)
        PlayView->ChatLine(from, to, text, kind, isPrivate);
    else if (WaitView != nullptr)
        WaitView->ChatLine(from, to, text, kind, isPrivate);
}

// Empty sender and receiver make the line pass the blacklist check and count as not private.
void TRoomDoc_Base::SystemChat(const std::string& text) { ReceiveChat("", "", text, 0); }

void TRoomDoc_Base::WaitStart(bool flag, int32_t value, uint32_t tick) {
    if (WaitView != nullptr) WaitView->WaitForStart(flag, value, tick);
}

void TRoomDoc_Base::PlayerStart(int32_t seat) {
    TPlayer_Base* player = PaiShiData->Player(seat);
    if (player == nullptr) return;
    player->SetReady(1);
    UpdateViews();
    if (WaitView != nullptr) {
        // Once the seat is ready, its countdown is cleared with time 0 and tick 0.
        WaitView->SeatStarted(seat);
        WaitView->SeatCountdown(seat, 0, 0, false);
    }
}

void TRoomDoc_Base::ExchangeSeat(int32_t a, int32_t b) {
    PaiShiData->SwapSeats(a, b);
    UpdateViews();
}

void TRoomDoc_Base::GradeChange(const std::string& name, const TGradeInfo& grade) {
    if (TPlayer_Base* player = PaiShiData->Player(PaiShiData->SeatOf(name))) player->AddGradeChange(grade);
}

void TRoomDoc_Base::PaiPu(bool start) {
    IReplayLink* link = GetReplayLink();
    // While the replay player is active, the flag goes to it and PaiPuRunning and the play view
    // stay unchanged; otherwise the play view is inactive for as long as PaiPuRunning is set.
    if (link != nullptr && link->PlayerActive()) {
        link->SetPaiPuFlag(start);
        return;
    }
    PaiPuRunning = start ? 1 : 0;
    if (PlayView != nullptr) PlayView->SetActive(!start);
}

void TRoomDoc_Base::PaiPuStart() { PaiPu(true); }

void TRoomDoc_Base::PaiPuEnd() { PaiPu(false); }

void TRoomDoc_Base::HitActivePlayer(int32_t seat) {
    if (PlayView != nullptr) PlayView->ActivePlayer(seat);
}

void TRoomDoc_Base::Runaway(int32_t seat, int32_t kind) {
    TPlayer_Base* player = PaiShiData->Player(seat);
    if (player == nullptr) return;
    // Kinds 0, 1 and 2 each set exactly one flag, and any other value clears all three. Example:
    // kind 1 gives ran away 0, disconnected 1, left 0.
    player->SetRanAway(kind == 0 ? 1 : 0);
    player->SetDisconnected(kind == 1 ? 1 : 0);
    player->SetLeft(kind == 2 ? 1 : 0);
    if (PlayView != nullptr) PlayView->SeatFlagsChanged(seat);
    UpdateViews();
}

void TRoomDoc_Base::PlayerReturn(const TtagUser& user, int32_t seat, bool ready) {
    // The same range check as in PlayerJoin covers the direct Player(seat) use below.
    if (seat < 0 || seat >= kSeatLimit) return;
    PlayerJoin(user, seat, ready);
    TPlayer_Base* player = PaiShiData->Player(seat);
    // Cleared after PlayerJoin so a returning player no longer shows as disconnected or ran away.
    player->SetDisconnected(0);
    player->SetRanAway(0);
    if (PlayView != nullptr) PlayView->SeatReturned(seat);
    UpdateViews();
}

void TRoomDoc_Base::BeginPlay(int32_t v1, int32_t v2, int32_t v3, int32_t v4) {
    // ForceClose checks this started value.
    PaiShiData->SetStarted(1);
    PaiShiData->SetPlayValues(v1, v2, v3, v4);
    GameBegun();
}

void TRoomDoc_Base::GameBegun() {
    // Spectators never get the in-game flag; GameOver clears it in every case.
    if (!PaiShiData->IsSpectator()) SetInGameFlag(1);
    if (WaitView != nullptr) WaitView->GameBegun();
}

void TRoomDoc_Base::GameOver() { SetInGameFlag(0); }

void TRoomDoc_Base::WinMoneyChange(const std::vector<int64_t>& money) {
    // Clamped to the shorter of the two. For example, 6 values with 4 players set seats 0 to 3;
    // with fewer values, the later seats keep their round money.
    const size_t seats = std::min(money.size(), static_cast<size_t>(PaiShiData->PlayerCount()));
    for (size_t i = 0; i < seats; ++i) PaiShiData->Players[i]->SetRoundMoney(money[i]);
}

// The second value is ignored here.
void TRoomDoc_Base::WinBalance(int32_t value, int32_t) {
    PaiShiData->SetBalanceValue(value);
    GameOver();
}

std::string TRoomDoc_Base::GetRoomId() const { return PaiShiData->RoomId; }

int32_t TRoomDoc_Base::GetMySeat() const { return PaiShiData->MySeat(); }

void TRoomDoc_Base::CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) {
    // The wait view always gets false for the flag; only the play view receives the caller's flag.
    if (WaitView != nullptr) WaitView->SeatCountdown(seat, time, tick, false);
    if (PlayView != nullptr) PlayView->Countdown(seat, time, tick, flag);
}

void TRoomDoc_Base::SvrReplace(int32_t value, bool flag) {
    if (PlayView != nullptr) PlayView->ServerReplace(value, flag);
}

void TRoomDoc_Base::SetShareReplay(int32_t seat, bool flag) {
    if (TPlayer_Base* player = PaiShiData->Player(seat)) player->SetShareReplay(flag ? 1 : 0);
}

}  // namespace morvek
