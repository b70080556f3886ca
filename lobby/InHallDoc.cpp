/*
 * Runs the player's stay in a hall. It connects to the hall server, logs on in two steps around
 * the server's challenge, keeps the THallData model up to date from dispatched server messages,
 * and drives the hall screen created through CreateHallView. Received frames go through
 * DataReceived into the dispatcher, whose disposer calls the Msg handlers; these change data_ and
 * then tell view_ what to redraw. The screen's commands come back through the callbacks and
 * IHallListener methods and go out through command_. Every ending sets exitType_ and goes through
 * EndHall, which posts WMHallEnd; WndProc then releases the screen and finishes, waiting first if
 * a modal box is still open. Four timers watch the connection: keep-alive, logon timeout, silence,
 * and the wait for a table after a loss.
 */
#include "lobby/InHallDoc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "lobby/AddReplayData.h"
#include "lobby/MainServerDoc.h"
#include "lobby/MsgTestServer.h"
#include "lobby/ResCache.h"
#include "net/BadManList.h"
#include "net/ClientCommand_Hall.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/MyDes.h"
#include "net/UnitCommManager.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/TextCase.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayServer.h"
#include "replay/VoxlinReplay.h"
#include "sprites/MemoSprite.h"
#include "sprites/ShortCutEngine.h"

namespace morvek {
namespace {

// What a replay launch logs on with: no server is asked.
constexpr int32_t kReplayLogonNumber1 = 3000;
constexpr int32_t kReplayLogonNumber2 = 50;
constexpr char kReplayLogonText[] = "2.00";
// A server's room count beyond this is no count a hall has: no default rooms then.
constexpr int64_t kMaxDefaultRooms = 999;

// Opens the god-winner line of the lottery text; kMarkupEnd closes it again in
// MsgJackpotGodWinnerText.
constexpr char kGodWinnerStyle[] = "{\\\\style=\\c$FFB750}";
constexpr char kMarkupEnd[] = "{//}";

// Writes only when the debug log is on. A throwing log write goes to the platform's debug output
// instead, so the constructor and the range checks that call this never fail because of logging.
void DebugLine(const std::string& line) {
    try {
        if (IsDebugLogOn()) WriteDebugLog(line);
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
}

// Wipes a cipher state copy: it is key material.
struct WipedKey {
    TMyDesKey Key;
    // Runs however the scope is left, so the key copy handed to SetCipher is cleared even if that
    // call throws. explicit_bzero is not dropped by the optimiser, as a plain memset on an object
    // about to die can be.
    ~WipedKey() { explicit_bzero(Key.W.data(), sizeof Key.W); }
};

// Drops leading and trailing bytes at or below space, control characters included. Bytes are
// compared as unsigned, so bytes above 127 of a multibyte name are kept. For example, "  ab\t"
// gives "ab", and an all-blank text gives "".
std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

// Puts a player name between two fixed message parts, such as the opening and closing quotation
// marks of the list notices below.
std::string Quoted(const char* before, const std::string& name, const char* after) {
    return std::string(before) + name + after;
}

// The timed boxes of the list commands.
void Notice(const std::string& text) { MessageDisplay().ShowTimedMessage(text, kListNoticeMs); }
// Callers treat anything but a true answer as a refusal and send nothing.
bool Ask(const std::string& text) { return MessageDisplay().ShowTimedConfirm(text, kListConfirmMs, false); }

// Accepts only when strtod consumes the whole text: "2.5" passes, "2.5x" fails, and an empty text
// fails before strtod runs. Leading blanks are skipped by strtod, so " 2.5" passes.
bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

// Failure is detected only by DecimalToInt throwing a std::exception.
bool ParseInt(const std::string& text, int32_t& value) {
    try {
        value = DecimalToInt(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Pads to three digits: 7 gives "007", 42 gives "042", 123 gives "123". Negative numbers and
// numbers of four or more digits come out unpadded, for example -5 gives "-5".
std::string HallRoomName(int32_t number) {
    std::string name = std::to_string(number);
    if (number >= 0 && number < 10) return "00" + name;
    if (number >= 0 && number < 100) return "0" + name;
    return name;
}

// Seeds a new model from the logon record, then builds the network parts in the order their
// dependencies need.
THallDocBase::THallDocBase(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon,
                           const std::string& gameCode, THallDocHooks hooks)
    : TProcessCtrl(owner), Screen(screen), hooks_(hooks),
      info_(hooks.Info != nullptr ? *hooks.Info : platform::HostSystemInfo()),
      data_(std::make_unique<THallData>(gameCode)), loop_(platform::MessageLoop::Current()) {
    THallData& data = *data_;
    data.UserName = logon.UserName;
    data.Password = logon.Password;
    data.PasswordIsPlain = logon.PasswordIsPlain != 0;
    // An out-of-range ChosenServer leaves data.Server at its default and is only logged. The
    // connection target and the room count are then taken from that default.
    if (logon.ChosenServer >= 0 && static_cast<size_t>(logon.ChosenServer) < logon.Servers.size())
        data.Server = logon.Servers[static_cast<size_t>(logon.ChosenServer)];
    else
        DebugLine("Hall: the chosen server " + std::to_string(logon.ChosenServer) + " is not in the server list");
    // An empty Version or GameCode keeps the model's own value; the game code was given to
    // THallData at construction.
    if (!logon.Version.empty()) data.Version = logon.Version;
    if (!logon.GameCode.empty()) data.GameCode = logon.GameCode;
    data.EntryText.clear();
    data.Users.AddOrUpdate(logon.User, false);
    data.Friends.AddFriendsAndManagers(logon.Friends, logon.Managers);
    data.Friends.AddBadMen(logon.BadMen);
    // Must follow the server choice above, since it reads data.Server.RoomCount.
    BuildDefaultRooms();
    // Points at the model's own photo. ResumeHall copies from photo_ only when it has come to
    // point elsewhere.
    photo_ = &data.Photo;

    platform::Clock& clock = hooks_.Clock != nullptr ? *hooks_.Clock : platform::SystemClock();
    clock_ = &clock;
    // The dispatcher must exist before CreateDisposer, and the manager before AttachSend, which
    // binds the command's sends to manager_.
    dispatcher_ = std::make_unique<TDispatcher>(clock);
    target_ = {data.Server.Host, data.Server.Port, data.Server.Socks};
    manager_ = std::make_unique<VCommManager>(target_);
    command_ = std::make_unique<THallCommand>();
    AttachSend();
    // The disposer is built on dispatcher_ and this document's IHallDisposerDoc side.
    disposer_ = CreateDisposer();
    shortCuts_ = std::make_unique<VShortCutEngine>(true);
    // The delay probe is restarted by every received frame; when it runs out, DelayTimeOut sends a
    // delay request.
    delay_ = std::make_unique<TTestDelay>(this, clock, loop_);
    // Without a message loop there is no keep-alive timer and no deferral. WndProc then handles
    // WMHallEnd at once.
    if (loop_ != nullptr) {
        loop_->SetTimer(Handle(), kKeepAliveTimerId, kKeepAliveMs);
        deferral_ = std::make_unique<platform::ModalDeferral>(*loop_, Handle(), kHallEndRetryTimerId);
    }
}

// Tears down in dependency order: the replay sink first, then the shortcut, view, probe and
// timers, then the command and the connection, and the model last. The parts before it may still
// refer to the model.
THallDocBase::~THallDocBase() {
    // Each step on its own: a failing one must not keep the connection alive.
    auto guarded = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    // A playback outlives the hall (its connection lost during a replay): it must not push into the
    // dispatcher freed below. No end messages either: nobody is left to handle them.
    guarded([&] {
        // The sink captured a raw dispatcher pointer in LogonAccepted. It is cleared and playback
        // stopped before dispatcher_ is freed.
        if (!replaySinkSet_) return;
        replaySinkSet_ = false;
        if (TReplayServer* replay = GetReplayServer()) {
            replay->Player().SetMessageSink({});
            replay->Player().Stop(false);
        }
    });
    guarded([&] {
        // Removes this document as a shortcut target before the engine goes, so no hot key reaches
        // a half-destroyed document.
        if (shortCuts_) shortCuts_->RemoveTarget(this);
        shortCuts_.reset();
    });
    guarded([&] { view_ = nullptr; });
    guarded([&] { delay_.reset(); });
    // Kills each timer this document may have set. A killed timer that is not running has no
    // effect here.
    guarded([&] {
        if (loop_ != nullptr)
            for (uintptr_t timer : {kKeepAliveTimerId, kHallLogonTimerId, kHallSilenceTimerId, kHallLossWaitTimerId})
                loop_->KillTimer(Handle(), timer);
        deferral_.reset();
    });
    guarded([&] { command_.reset(); });
    guarded([&] {
        // The listener is cleared before the manager is reset, so closing the connection calls
        // back into nothing.
        if (manager_) manager_->SetListener(nullptr);
        manager_.reset();
    });
    // The disposer was made from dispatcher_, so it goes first.
    guarded([&] { disposer_.reset(); });
    guarded([&] { dispatcher_.reset(); });
    guarded([&] { data_.reset(); });
}

// Binds the dispatcher to this document's IHallDisposerDoc interface.
std::unique_ptr<THallDisposer> THallDocBase::CreateDisposer() {
    return MakeDisposer<THallDisposer>(dispatcher_.get(), static_cast<IHallDisposerDoc*>(this));
}

// ResumeHall comes first, so the screen exists before any logon result refreshes it. A replay
// launch accepts a fixed logon at once and opens no connection.
void THallDocBase::Start() {
    ResumeHall();
    if (IsReplayLaunch()) {
        LogonAccepted(kReplayLogonNumber1, kReplayLogonNumber2, kReplayLogonText);
        return;
    }
    // Neither the logon nor the stay may wait for ever on a hall that has stopped answering.
    lastHeard_ = clock_->NowMs();
    SetTimer(kHallLogonTimerId, kLogonTimeoutMs);
    SetTimer(kHallSilenceTimerId, kKeepAliveMs * kHallSilentPeriods);
    manager_->ConnectWith(target_);
}

void THallDocBase::Send(const std::string& text) { manager_->Send(text); }

// The command's outgoing text goes straight to the comm manager.
void THallDocBase::AttachSend() { command_->OnSend = TSendEvent::Of<&VCommManager::Send>(manager_.get()); }

// Leaves the command with no send target until AttachSend binds it again.
void THallDocBase::DetachSend() { command_->OnSend = {}; }

// ---- entering and leaving ----

void THallDocBase::HandListenerToView() {
    // Hands the screen this document as its IHallListener; without a screen it does nothing.
    if (view_ != nullptr) view_->SetListener(this);
}

// Sets up a fresh stay. If the connection was lost while a table held it, the hall is ended
// immediately instead of showing a screen.
void THallDocBase::ResumeHall() {
    presentation_ = false;
    disposer_->Reregister();
    // Any earlier screen goes before a new one is made.
    ReleaseView();
    if (lostAtTable_) {
        // Nothing to come back to: the stay ends as a lost connection, with no screen.
        lostAtTable_ = false;
        exitType_ = HallConnectionLost;
        // endCalled_ is cleared so EndHall's guard lets this ending through.
        endCalled_ = false;
        EndHall();
        return;
    }
    exitType_ = HallRunning;
    endCalled_ = false;
    data_->EntryText.clear();
    if (photo_ != nullptr && photo_ != &data_->Photo) data_->Photo = *photo_;
    // A replay launch runs without a screen, so view_ stays null and every view_ check below skips
    // it.
    if (!IsReplayLaunch()) {
        view_ = CreateHallView(Owner);
        if (view_ != nullptr) {
            // The model is handed over first; Start reads it. SetViewState comes after Start so
            // the filter and page saved by the last EndHall are restored on the built screen.
            view_->SetHallData(data_.get());
            HandListenerToView();
            view_->SetOnFinish(TProcessFinishEvent::Of<&THallDocBase::ViewFinished>(this));
            view_->Start();
            view_->SetViewState(viewState_);
            // Each callback binds a screen action to the matching method of this document.
            view_->SetQijuJoin(THallJoinCallback::Of<&THallDocBase::QijuJoin>(this));
            view_->SetLeaveGame(THallActionCallback::Of<&THallDocBase::LeaveGame>(this));
            view_->SetBackToMainServer(THallActionCallback::Of<&THallDocBase::BackToMainServer>(this));
            view_->SetChat(THallChatCallback::Of<&THallDocBase::Chat>(this));
            view_->SetConsortiaChat(THallChatCallback::Of<&THallDocBase::SendConsortiaChat>(this));
            view_->SetGroupChat(THallChatCallback::Of<&THallDocBase::SendGroupChat>(this));
            view_->SetChannelChat(THallChannelChatCallback::Of<&THallDocBase::ChannelChat>(this));
            view_->SetAddFriend(THallNameCallback::Of<&THallDocBase::AddFriend>(this));
            view_->SetDeleteFriend(THallNameCallback::Of<&THallDocBase::DeleteFriend>(this));
            view_->SetAddBadMan(THallNameCallback::Of<&THallDocBase::AddBadMan>(this));
            view_->SetDeleteBadMan(THallNameCallback::Of<&THallDocBase::DeleteBadMan>(this));
            view_->SetAutoJoin(THallActionCallback::Of<&THallDocBase::AutoJoin>(this));
            view_->SetQijuCreate(THallJoinCallback::Of<&THallDocBase::QijuCreate>(this));
            view_->SetQueue(THallQueueCallback::Of<&THallDocBase::Queue>(this));
        }
    }
    // Listens to the connection again; HandleConnectionLost clears this listener.
    manager_->SetListener(this);
}

// Runs at most once per stay. The screen's state is saved before the screen is released, and the
// real ending is posted, so it happens outside the current call chain, for example outside a
// dispatched message handler.
void THallDocBase::EndHall() {
    if (endCalled_) return;
    endCalled_ = true;
    viewState_ = view_ != nullptr ? view_->GetViewState() : std::string();
    PostMessage(WMHallEnd, 0, 0);
}

// The screen goes before Finish reports the end.
void THallDocBase::HandleEnd() {
    ReleaseView();
    Finish();
}

void THallDocBase::WndProc(platform::Message& message) {
    switch (message.Msg) {
        case WMHallEnd:
            message.Result = 0;
            // A box may still run its nested loop over the screen: the screen goes only after it.
            if (deferral_ == nullptr || deferral_->Admit(message)) HandleEnd();
            return;
        case WMHallConnectionLost:
            message.Result = 0;
            HandleConnectionLost();
            return;
        case WMHallQueueOk: {
            message.Result = 0;
            // The notice runs a loop. If the document dies there, the lock taken in QueueOk is not
            // given back through it.
            const std::weak_ptr<void> alive = Alive();
            MessageDisplay().ShowTimedMessage(kQueueOkText, kQueueOkMs);
            if (!alive.expired()) disposer_->UnlockDispatch();
            return;
        }
        case WMHallNotEnoughMoney: {
            message.Result = 0;
            const std::weak_ptr<void> alive = Alive();
            // The stay ends only if the document survived the box and no other ending came first.
            MessageDisplay().ShowMessage(pendingMoneyText_, "");
            if (alive.expired() || StayEnded("[sh_NotEnough_Money]")) return;
            exitType_ = HallNotEnoughMoney;
            EndHall();
            return;
        }
        case platform::WM_TIMER:
            if (message.WParam == kKeepAliveTimerId) {
                message.Result = 0;
                KeepAlive();
                return;
            }
            // A one-shot timer: it is killed on firing. It ends the connection only if
            // LogonAccepted has not run.
            if (message.WParam == kHallLogonTimerId) {
                message.Result = 0;
                KillTimer(kHallLogonTimerId);
                if (!loggedOn_) LoseConnection(kHallLogonTimedOutText);
                return;
            }
            // Re-arms itself inside SilenceCheck rather than repeating.
            if (message.WParam == kHallSilenceTimerId) {
                message.Result = 0;
                SilenceCheck();
                return;
            }
            // Fires after LossWaitsForTable's retry interval and runs the loss handling again.
            if (message.WParam == kHallLossWaitTimerId) {
                message.Result = 0;
                KillTimer(kHallLossWaitTimerId);
                HandleConnectionLost();
                return;
            }
            // Other timer messages may be the deferral's retries of a held WMHallEnd. Retry runs
            // HandleEnd when it is time.
            if (deferral_ != nullptr && deferral_->Retry(message, [this](platform::Message&) { HandleEnd(); })) {
                message.Result = 0;
                return;
            }
            break;
        default: break;
    }
    // Everything not handled above goes to the base process.
    TProcessCtrl::WndProc(message);
}

// Sends the living message every period. For example, if the last frame came 1.2 periods ago, a
// delay request also goes out, because the hall answers that one.
void THallDocBase::KeepAlive() {
    command_->Living();
    // [ch_Living] has no answer: a hall quiet for a whole period is asked the delay, which it
    // answers, so that a hall alive but quiet is not taken for gone.
    if (clock_->NowMs() - lastHeard_ >= kKeepAliveMs) command_->Delay();
}

// One-shot check, re-armed for what is left of the limit. With a limit of 90000 ms and a last
// frame 30000 ms ago, it waits another 60000 ms. A loss is therefore found within one limit of the
// last frame.
void THallDocBase::SilenceCheck() {
    KillTimer(kHallSilenceTimerId);
    const uint64_t silence = clock_->NowMs() - lastHeard_;
    constexpr uint64_t kSilenceLimit = uint64_t(kKeepAliveMs) * kHallSilentPeriods;
    if (silence >= kSilenceLimit) {
        LoseConnection(kHallSilentText);
        return;
    }
    SetTimer(kHallSilenceTimerId, uint32_t(kSilenceLimit - silence));
}

// Stops both watch timers so they do not fire again. Keeps the first error text if one is already
// pending.
void THallDocBase::LoseConnection(const std::string& text) {
    KillTimer(kHallLogonTimerId);
    KillTimer(kHallSilenceTimerId);
    WriteErrorLog("Hall connection given up: " + text);
    if (pendingError_.empty()) pendingError_ = text;
    // Ended as a closed connection ends the stay; the close's own report then finds it ended.
    PostMessage(WMHallConnectionLost, 0, 0);
    manager_->Disconnect();
}

// ---- the connection ----

void THallDocBase::Connected(IComm&) {
    // A new connection counts as heard and restarts the delay probe.
    lastHeard_ = clock_->NowMs();
    delay_->Restart();
    // The first logon carries a placeholder in place of the credentials; these go into the second
    // logon, built from the server's challenge.
    command_->Logon(data_->UserName, kLogonPlaceholder, data_->Version, data_->GameCode, kLogonValue, info_);
    // Nothing else may go out before the server's challenge.
    DetachSend();
}

// Posted rather than handled here, so the loss is handled from WndProc, outside the connection's
// callback.
void THallDocBase::Disconnected(IComm&) { PostMessage(WMHallConnectionLost, 0, 0); }

// Unlike LoseConnection, this replaces any earlier pending error text.
void THallDocBase::Error(IComm&, const std::string& text) {
    pendingError_ = text;
    PostMessage(WMHallConnectionLost, 0, 0);
}

// Every frame counts as a sign of life. It is queued in the dispatcher, not handled inside this
// callback.
void THallDocBase::DataReceived(IComm&, const std::string& frame) {
    lastHeard_ = clock_->NowMs();
    delay_->Restart();
    dispatcher_->PushMessage(frame);
}

// An empty text shows no box.
void THallDocBase::ConnectionError(const std::string& text) {
    if (!text.empty()) ShowInfo(text, 0);
}

// Returns true while the table is still showing and kLossWaitMs has not passed since the first
// call. It then polls again after kLossRetryMs through the loss-wait timer. With no
// tableStillShowing_ callback it returns false at once. Giving up clears lossWaiting_, so a later
// loss starts a new wait.
bool THallDocBase::LossWaitsForTable() {
    if (!tableStillShowing_) return false;
    const uint64_t now = clock_->NowMs();
    if (!lossWaiting_) {
        lossWaiting_ = true;
        lossSince_ = now;
    }
    if (now - lossSince_ >= kLossWaitMs || !tableStillShowing_()) {
        lossWaiting_ = false;
        return false;
    }
    SetTimer(kHallLossWaitTimerId, kLossRetryMs);
    return true;
}

void THallDocBase::HandleConnectionLost() {
    KillTimer(kHallLogonTimerId);
    KillTimer(kHallSilenceTimerId);
    if (endCalled_) {
        // Another ending on its way keeps its type. A table playing on this connection cannot go
        // on: once it has shown what came before the loss (the frames already received, a round's
        // settlement), the player is told, and the hall ends instead of resuming when the table
        // closes.
        if (exitType_ != HallEnterTable || lostAtTable_) return;
        // No further connection reports are taken once the loss is known.
        manager_->SetListener(nullptr);
        if (LossWaitsForTable()) return;
        // Makes the next ResumeHall end the stay as a lost connection.
        lostAtTable_ = true;
        const std::weak_ptr<void> alive = Alive();
        if (!disconnectReported_) {
            disconnectReported_ = true;
            ConnectionError(pendingError_);
        }
        // Runs only if the document survived the box.
        if (!alive.expired() && onLostAtTable_) onLostAtTable_(this);
        return;
    }
    // A loss with no ending under way ends the stay, with one box at most.
    exitType_ = HallConnectionLost;
    manager_->SetListener(nullptr);
    if (disconnectReported_) return;
    // Set before the box: a second report arriving inside its loop finds it.
    disconnectReported_ = true;
    const std::weak_ptr<void> alive = Alive();
    ConnectionError(pendingError_);
    if (alive.expired()) return;
    EndHall();
}

// The delay probe ran out; ask the hall for its delay.
void THallDocBase::DelayTimeOut() { command_->Delay(); }

// The hall's answer to a delay request; the probe starts a new period.
void THallDocBase::MsgDelay() { delay_->Restart(); }

// ---- logon ----

void THallDocBase::MsgLogonValidate(const std::string&, const std::string& challenge) {
    // Sends are attached again here, since the server's challenge has arrived.
    AttachSend();
    TSecondLogon logon;
    // On failure, nothing more is sent. The error is handled like a lost connection.
    if (!MakeSecondLogon(data_->UserName, data_->Password, data_->PasswordIsPlain, data_->Version, data_->GameCode,
                         LogonSerialText(info_), challenge, logon, info_)) {
        // The challenge is key material: the line leaves it out.
        WriteErrorLog("Hall logon validation: the server's challenge does not parse; the logon stops");
        // Nothing can follow on this connection: the stay ends now as a lost connection would, with
        // its one box, and the main form takes the player back to the login.
        pendingError_ = kHallLogonValidateFailedText;
        PostMessage(WMHallConnectionLost, 0, 0);
        return;
    }
    // The model keeps the key. The manager gets a copy that WipedKey clears when this method
    // returns.
    data_->Key = logon.Key;
    WipedKey copy{TMyDesKey::FromBytes(logon.Key)};
    manager_->SetCipher(copy.Key);
    command_->SendCiphered(logon.CipherText);
}

// Shows the server's error without ending the stay.
void THallDocBase::MsgError(const std::string& text, int32_t) { ShowInfo(text, 0); }

void THallDocBase::MsgLogon(const std::string&, int32_t number1, int32_t number2, const std::string& text) {
    LogonAccepted(number1, number2, text);
}

// Shared by the server's logon answer and the replay launch. Killing the logon timer keeps the
// timeout from ending an accepted stay.
void THallDocBase::LogonAccepted(int32_t number1, int32_t number2, const std::string& text) {
    loggedOn_ = true;
    KillTimer(kHallLogonTimerId);
    AttachSend();
    data_->LogonNumber1 = number1;
    data_->LogonNumber2 = number2;
    data_->LogonText = text;
    // Caps the chat history the model keeps.
    data_->Chat.SetLimit(kHallChatLimit);
    SendLocalBlacklist();
    Refresh();
    // The replay's messages go into the dispatcher as if the hall had sent them.
    if (TReplayServer* replay = GetReplayServer()) {
        TDispatcher* dispatcher = dispatcher_.get();
        replay->Player().SetMessageSink([dispatcher](const std::string& message) { dispatcher->PushMessage(message); });
        replaySinkSet_ = true;
        StartReplay();
    }
    // Hot keys are registered only once per document, whichever logon path runs first.
    RegisterHotKeys();
}

// Sends each name saved locally for this player as a blacklist addition. The local entries are
// then cleared for this player.
void THallDocBase::SendLocalBlacklist() {
    const std::string owner = data_->UserName;
    for (const std::string& name : TBadManListFile::ReadBadMans(owner)) command_->BadMansAdd(name);
    TBadManListFile::ClearOwner(owner);
}

void THallDocBase::StartReplay() {
    TReplayServer* replay = GetReplayServer();
    if (replay == nullptr || !IsReplayLaunch()) return;
    TReplayReadFileEx& player = replay->Player();
    if (!player.LoadIndex() || player.EntryCount() == 0) return;
    const std::vector<std::string> words = SplitReplayGameId();
    if (words.size() < 6) return;
    double tableValue = 0;
    int32_t part6 = 0;
    if (!ParseDouble(words[3], tableValue) || !ParseInt(words[5], part6)) return;
    for (int i = 0; i < player.EntryCount(); ++i) {
        const TReplayRecord& record = player.GetEntry(i).Record;
        if (record.IdPart1 != words[0] || record.IdPart2 != words[1] || record.IdPart3 != words[2] ||
            record.TableValue != tableValue || record.IdPart5 != words[4] || record.IdPart6 != part6)
            continue;
        // A blank player name stops the replay before an owner is set.
        if (Trimmed(data_->UserName).empty()) return;
        player.SetOwnerName(data_->UserName);
        if (player.LoadByRecord(record)) player.Play();
        return;
    }
}

void THallDocBase::RegisterHotKeys() {
    if (hotKeysRegistered_) return;
    hotKeysRegistered_ = true;
    shortCuts_->AddShortCut(this, TextToShortCut("Ctrl+Shift+Alt+D"),
                            TShortCutHandler::Of<&THallDocBase::HotKeyMessageTest>(this));
    shortCuts_->AddShortCut(this, TextToShortCut("Ctrl+Shift+Alt+O"),
                            TShortCutHandler::Of<&THallDocBase::HotKeyBackToMainServer>(this));
    shortCuts_->AddShortCut(this, TextToShortCut("Ctrl+Shift+Alt+R"),
                            TShortCutHandler::Of<&THallDocBase::HotKeyAddReplayData>(this));
}

// Text entered in the test form enters the dispatcher as a received message.
void THallDocBase::HotKeyMessageTest(void*, uint16_t) {
    TDispatcher* dispatcher = dispatcher_.get();
    OpenMsgTestForm([dispatcher](const std::string& text) { dispatcher->PushMessage(text); });
}

void THallDocBase::HotKeyBackToMainServer(void*, uint16_t) { BackToMainServer(); }

void THallDocBase::HotKeyAddReplayData(void*, uint16_t) { ShowAddReplayDataForm(); }

// ---- the model ----

void THallDocBase::Refresh() {
    if (view_ != nullptr) view_->Refresh();
}

// A count of zero or less makes no rooms. Count 3 makes "001", "002" and "003".
void THallDocBase::BuildRooms(int64_t count) {
    std::vector<TtagRoom> rooms(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (size_t i = 0; i < rooms.size(); ++i) rooms[i].Name = HallRoomName(static_cast<int32_t>(i + 1));
    data_->Rooms.AddOrUpdateAll(rooms);
}

void THallDocBase::BuildDefaultRooms() {
    const int64_t count = data_->Server.RoomCount;
    // A negative or implausibly large count builds no rooms; the debug log records why.
    if (count < 0 || count > kMaxDefaultRooms) {
        DebugLine("Hall: room count " + std::to_string(count) + " out of range; no default rooms");
        return;
    }
    BuildRooms(count);
}

// Rebuilds every room from "001" to the end of the page. Page 2 gives (2+1)*14 = 42 rooms, and the
// flag adds one more page, giving 56. The middle argument is unused.
void THallDocBase::ShowRoomPage(int32_t page, int32_t, bool flag) {
    if (page < 0 || page > kLastRoomPage) {
        DebugLine("Hall: room page " + std::to_string(page) + " ignored: out of range");
        return;
    }
    data_->Rooms.Clear();
    BuildRooms(static_cast<int64_t>(page + 1) * kRoomsPerPage + (flag ? kRoomsPerPage : 0));
    if (view_ == nullptr) return;
    view_->Refresh();
    view_->SetRoomPage(page);
    view_->Refresh();
}

// The rooms are shown locally first, then the server is asked for that page of 14 rooms.
void THallDocBase::RequestRoomPage(int32_t page) {
    if (page < 0 || page > kLastRoomPage) {
        DebugLine("Hall: room page " + std::to_string(page) + " not asked for: out of range");
        return;
    }
    ShowRoomPage(page, 0, false);
    command_->RoomPage(kRoomsPerPage, page);
}

// The lookup comes before AddOrUpdate, so UserAdded fires only for a name new to the list.
void THallDocBase::UserInfo(const TtagUser& user) {
    const bool known = data_->Users.Find(user.Name) != nullptr;
    data_->Users.AddOrUpdate(user, true);
    if (!known) UserAdded(user.Name);
    Refresh();
}

// Keeps the stored room's group flag (Value3, set by MsgDIGroupNames) in place of the incoming
// record's value.
void THallDocBase::MsgDI(const TtagRoom& room) {
    TtagRoom next = room;
    if (const TRoom* existing = data_->Rooms.Find(room.Name)) next.Value3 = existing->Room.Value3;
    data_->Rooms.AddOrUpdate(next);
    if (view_ != nullptr) view_->RefreshRooms();
}

void THallDocBase::InitFinished() {
    initFinished_ = true;
    if (view_ != nullptr) view_->InitFinished();
}

// True once an ending is under way; the caller then drops what it was handling.
bool THallDocBase::StayEnded(const char* what) const {
    if (!endCalled_) return false;
    // A table holds the connection (or another ending is on its way): ending again would change
    // the exit type the main form reads and take a lock nobody gives back.
    DebugLine(std::string("Hall: ") + what + " ignored: the stay has already ended");
    return true;
}

// The player's own name means they were removed from the hall. Dispatch is locked before the
// ending. Any other name is just dropped from the user list.
void THallDocBase::MsgUserLeave(const std::string& name) {
    if (name == data_->UserName) {
        if (StayEnded("[sh_User_Leave]")) return;
        exitType_ = HallRemoved;
        disposer_->LockDispatch();
        EndHall();
        return;
    }
    data_->Users.Remove(name);
    Refresh();
}

// Replaces the room with a blank record that carries only its name.
void THallDocBase::MsgQijuDestroy(const std::string& roomId) {
    TtagRoom room;
    room.Name = roomId;
    data_->Rooms.AddOrUpdate(room);
    if (view_ != nullptr) view_->RefreshRooms();
}

bool THallDocBase::IsChatName(const std::string& name) const {
    const platform::StringList& names = data_->ChatNames;
    for (size_t i = 0; i < names.Count(); ++i)
        if (names[i] == name) return true;
    return false;
}

// Empty names and duplicates are not added.
void THallDocBase::AddChatName(const std::string& name) {
    if (!name.empty() && !IsChatName(name)) data_->ChatNames.Add(name);
}

// A blacklisted sender's message is dropped whole: no chat name, no history, no screen line.
// newPartner is computed before AddChatName, which would otherwise make every name known. A
// message is private only when both names are set and differ.
void THallDocBase::MsgChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) {
    if (!from.empty() && data_->Friends.IsBadMan(from)) return;
    auto isNew = [&](const std::string& name) {
        return !name.empty() && data_->Friends.IndexOfFriend(name) < 0 && !IsChatName(name);
    };
    const bool newPartner = isNew(from) || isNew(to);
    AddChatName(from);
    AddChatName(to);
    const bool isPrivate = !from.empty() && !to.empty() && from != to;
    if (view_ != nullptr) view_->AddChat(from, to, text, kind, isPrivate);
    data_->Chat.Add(from, to, text, static_cast<uint8_t>(kind), isPrivate);
    if (newPartner && view_ != nullptr) view_->RefreshFriendPanels();
}

// Fills join_ for the table document. The friend list, chat names, chat history, money and mission
// pointers point into data_ and the delay probe, so these must outlive the table's use of them.
void THallDocBase::MsgQijuJoinSelf(const std::string& roomId, const std::string& userName, int32_t seat, bool started) {
    if (StayEnded("[sh_Qiju_Join_Self]")) return;
    THallData& data = *data_;
    join_ = {};
    join_.RoomId = roomId;
    // A user not in the list gets a default record; the name is set in either case.
    join_.User = data.Users.Find(userName) != nullptr ? data.Users.Find(userName)->User : TtagUser{};
    join_.User.Name = userName;
    join_.Seat = seat;
    join_.Started = started ? 1 : 0;
    join_.ServerText = data.Server.Name;
    join_.HallNumber = static_cast<int32_t>(data.Server.Multiple);
    join_.FriendList = &data.Friends;
    join_.ChatNames = &data.ChatNames;
    join_.ChatList = &data.Chat;
    join_.MoneyRef = &data.TableMoney;
    join_.DelayProbe = delay_.get();
    join_.Photo = photo_;
    join_.TaskProps = data.TaskProps.get();
    join_.Mission = data.Mission.get();
    join_.TimeBank = data.TimeBankTotal;
    exitType_ = HallEnterTable;
    // Held until the table document has started; the main form gives it back.
    disposer_->LockDispatch();
    EndHall();
}

// Posted, so the box and the ending run from WndProc.
void THallDocBase::MsgNotEnoughMoney(const std::string& text) {
    pendingMoneyText_ = text;
    PostMessage(WMHallNotEnoughMoney, 0, 0);
}

void THallDocBase::MsgServerInfoRefresh(const std::string& text, int32_t multiple) {
    data_->Server.Name = text;
    data_->Server.Multiple = multiple;
    Refresh();
}

void THallDocBase::MsgFriendsAdd(const TStringArray& names) {
    for (const std::string& name : names) {
        // A name that becomes a friend leaves the blacklist.
        if (data_->Friends.IsBadMan(name)) data_->Friends.RemoveBadMan(name);
        data_->Friends.AddFriend(name);
    }
    Refresh();
}

void THallDocBase::MsgFriendsDelete(const TStringArray& names) {
    for (const std::string& name : names) data_->Friends.RemoveFriend(name);
    Refresh();
}

void THallDocBase::MsgBadMansAdd(const TStringArray& names) {
    data_->Friends.AddBadMen(names);
    Refresh();
}

void THallDocBase::MsgBadMansDelete(const TStringArray& names) {
    for (const std::string& name : names) data_->Friends.RemoveBadMan(name);
    Refresh();
}

// Copies the player's own record before Clear, since own points into the list. The list is then
// left with only the player.
void THallDocBase::MsgUIClear() {
    TUserList& users = data_->Users;
    const TUser* own = users.Find(data_->UserName);
    const std::optional<TtagUser> kept = own != nullptr ? std::optional<TtagUser>(own->User) : std::nullopt;
    users.Clear();
    if (kept) users.AddOrUpdate(*kept, false);
    Refresh();
}

// Falls back to the server's default rooms.
void THallDocBase::MsgDIClear() {
    data_->Rooms.Clear();
    BuildDefaultRooms();
    Refresh();
}

// Empty or known names are skipped, so an existing full record is never replaced by the bare one
// made here.
void THallDocBase::UserNames(const TStringArray& names) {
    for (const std::string& name : names) {
        if (name.empty() || data_->Users.Find(name) != nullptr) continue;
        TtagUser user;
        user.Name = name;
        user.Sex = 255;
        data_->Users.AddOrUpdate(user, false);
        UserAdded(name);
    }
    if (view_ != nullptr) view_->RefreshFriendPanels();
}

// Merges into any existing record; only the name, Flag2 and Value1 change.
void THallDocBase::RoomNames(bool flag, int32_t value, const TStringArray& names) {
    for (const std::string& name : names) {
        TtagRoom room;
        if (const TRoom* existing = data_->Rooms.Find(name)) room = existing->Room;
        room.Name = name;
        room.Flag2 = flag;
        room.Value1 = value;
        data_->Rooms.AddOrUpdate(room);
    }
    if (view_ != nullptr) view_->RefreshRooms();
}

namespace {
// Saturates rather than wraps: 3000000000 gives INT32_MAX.
int32_t ClampCount(int64_t count) {
    if (count > INT32_MAX) return INT32_MAX;
    if (count < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(count);
}
}  // namespace

void THallDocBase::QueueCount(int64_t count) {
    data_->QueueCount = ClampCount(count);
    Refresh();
}

void THallDocBase::QueueSelf(bool flag) {
    data_->QueueSelf = flag;
    Refresh();
}

// If the post fails, the lock is given back at once; otherwise WndProc gives it back after the
// notice.
void THallDocBase::QueueOk() {
    // Nothing else is handled until the player has seen the notice.
    disposer_->LockDispatch();
    if (!PostMessage(WMHallQueueOk, 0, 0)) disposer_->UnlockDispatch();
}

void THallDocBase::MsgJackpotMoney(int64_t money) {
    if (view_ != nullptr) view_->JackpotMoney(money);
}

void THallDocBase::MsgJackpotText(int32_t value, const std::string& text) {
    if (view_ != nullptr) view_->JackpotText(value, text);
}

// Kept in the model as well as sent to the screen, with the default lottery text after a line
// break.
void THallDocBase::MsgJackpotGodWinnerText(const std::string& text) {
    // The server's text adds no markup of its own.
    data_->LotteryText = std::string(kGodWinnerStyle) + EscapeMarkup(text) + kMarkupEnd + "\r\n" + kDefaultLotteryText;
    if (view_ != nullptr) view_->LotteryText(data_->LotteryText);
}

// Unknown room names are skipped. The list is marked changed once, after all flags are set.
void THallDocBase::MsgDIGroupNames(bool flag, const TStringArray& names) {
    for (const std::string& name : names) {
        TRoom* room = data_->Rooms.Find(name);
        if (room == nullptr) continue;
        room->Room.Value3 = flag ? 1 : 0;
    }
    data_->Rooms.Changed();
    Refresh();
}

void THallDocBase::MsgUIGroupNames(bool, const TStringArray&) {
    // The user record keeps no group value; the screen is drawn again as for every group change.
    Refresh();
}

// Each name lands in the first group it fits: friend, chat partner, hall user, otherwise other.
// The player's own name is left out.
void THallDocBase::MsgGroupUserList(const TStringArray& names) {
    TStringArray friends, partners, hallUsers, others;
    for (const std::string& name : names) {
        if (name == data_->UserName) continue;
        if (data_->Friends.IndexOfFriend(name) >= 0)
            friends.push_back(name);
        else if (IsChatName(name))
            partners.push_back(name);
        else if (data_->Users.Find(name) != nullptr)
            hallUsers.push_back(name);
        else
            others.push_back(name);
    }
    if (view_ != nullptr) view_->GroupUserList(friends, partners, hallUsers, others);
}

void THallDocBase::MsgGroupInvite(const std::string& name, int32_t value) {
    AddChatName(name);
    if (view_ != nullptr) view_->GroupInvite(name, value);
}

void THallDocBase::MsgGroupMember(const TStringArray& names) {
    TFriendList& friends = data_->Friends;
    // Read before the group is replaced. GroupChanged fires only when the player has just become a
    // member.
    const bool wasMember = friends.IsGroupMember(data_->UserName);
    for (const std::string& name : names) AddChatName(name);
    friends.ClearGroup();
    friends.AddGroupMembers(names);
    if (!wasMember && friends.IsGroupMember(data_->UserName)) {
        friends.GroupChanged();
        if (view_ != nullptr) view_->GroupChanged();
    }
    Refresh();
}

void THallDocBase::MsgGroupBreak(const TStringArray& names) {
    for (const std::string& name : names) data_->Friends.RemoveGroupMember(name);
    Refresh();
}

void THallDocBase::MsgGroupQueue(int64_t count) {
    data_->GroupQueueCount = ClampCount(count);
    Refresh();
}

void THallDocBase::MsgGroupQueueSelf(bool flag) {
    data_->GroupQueueSelf = flag;
    Refresh();
}

void THallDocBase::MsgAssociatorInfo(const std::string& name, bool flag) {
    TUser* user = data_->Users.Find(name);
    if (user == nullptr) return;
    user->User.Associator = flag ? 1 : 0;
    data_->Users.Changed();
    Refresh();
}

// Applies only to the player's own record.
void THallDocBase::MsgDisableVx(const std::string& name, bool flag) {
    if (name != data_->UserName) return;
    data_->ReplayService = flag;
    Refresh();
}

void THallDocBase::MsgConsortiaAffiche(const std::string& text) {
    if (view_ != nullptr) view_->ConsortiaAffiche(text);
}

void THallDocBase::MsgConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                      const std::string& text) {
    if (view_ != nullptr) view_->ConsortiaInvite(inviter, guild, invitee, text);
}

void THallDocBase::MsgConsortiaLeaguer(const std::string&, const std::string& text) {
    // The league list is rebuilt before the screen is told, as ConsortiaLeaguer expects.
    LoadConsortiaLeaguers(data_->TaskProps->ConsortianLeagueCase(), text);
    if (view_ != nullptr) view_->ConsortiaLeaguer();
}

void THallDocBase::MsgConsortiaAutoReplyInvite(const std::string&, const std::string&, const std::string&,
                                               int32_t kind) {
    if (view_ != nullptr) view_->AutoReplyInvite(kind);
}

void THallDocBase::MsgConsortiaSucceedSendInvite(const std::string&, const std::string&, int32_t value) {
    if (view_ != nullptr) view_->SucceedSendInvite(value);
}

void THallDocBase::MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2,
                                    const std::string& userName) {
    TUser* user = data_->Users.Find(userName);
    if (user == nullptr) return;
    TConsortiaInfo& guild = user->User.Consortia;
    guild.Name = name;
    guild.Values[0] = value1;
    guild.Values[1] = value2;
    // The member slot follows the name: an empty guild name gives 0, any other gives 1.
    guild.Values[kConsortiaMemberSlot] = name.empty() ? 0 : 1;
    data_->Users.Changed();
    Refresh();
}

void THallDocBase::MsgConsortiaCanInvite(const std::string& name, bool flag, int32_t) {
    TUser* user = data_->Users.Find(name);
    if (user == nullptr) return;
    user->User.Consortia.Values[kConsortiaInviteSlot] = flag ? 1 : 0;
    data_->Users.Changed();
    Refresh();
}

// ---- photos ----

void THallDocBase::PhotoReceived(const std::string& name, const std::string& bytes) {
    // Stores the photo bytes, then redraws so a portrait waiting on this photo can show.
    ResCache().Put(name, bytes.data(), bytes.size());
    Refresh();
}

void THallDocBase::SetPlayerPhoto(const std::string& name, const std::string& kind, int32_t value, bool hasPhoto,
                                  const std::string& photoKey) {
    THallPhotoData& photo = data_->Photo;
    photo.Name = name;
    // "photo" gives kind 0; any other text gives 1.
    photo.Kind = kind == "photo" ? 0 : 1;
    photo.Value = value;
    photo.HasPhoto = hasPhoto;
    photo.PhotoKey = photoKey;
    photo_ = &photo;
    size_t size = 0;
    // If the photo is not yet cached, no redraw happens here; PhotoReceived redraws when the bytes
    // arrive.
    if (hasPhoto && !ResCache().Has(photoKey, size)) return;
    Refresh();
}

// Only stored; the screen is not redrawn.
void THallDocBase::SetPhotoExtras(uint8_t flag, const std::string& text1, int32_t value, const std::string& text2) {
    data_->PhotoExtraFlag = flag;
    data_->PhotoExtraText1 = text1;
    data_->PhotoExtraValue = value;
    data_->PhotoExtraText2 = text2;
}

// ---- the screen's commands ----

bool THallDocBase::AddBadMan(const std::string& name) {
    // The confirm boxes run loops; alive is checked after each one before anything is sent.
    const std::weak_ptr<void> alive = Alive();
    TFriendList& friends = data_->Friends;
    if (name.empty()) {
        Notice("要拉入黑名单中的玩家名称不能为空。");
        return false;
    }
    // The comparison with the player's own name ignores case.
    if (platform::SameTextGbk(name, data_->UserName)) {
        Notice("不能把自己拉入黑名单中！");
        return false;
    }
    if (friends.IsBadMan(name)) {
        Notice(Quoted("玩家“", name, "”已经在您的黑名单中！"));
        return false;
    }
    if (friends.IsManager(name)) {
        Notice("不能将管理员拉入到黑名单中。");
        return false;
    }
    // The list changes only when the server answers with MsgBadMansAdd. True means only that the
    // request went out.
    if (!Ask(Quoted("您确定要将“", name, "”拉入到黑名单中吗？确定后该玩家发送给你的聊天消息将会被屏蔽！")) ||
        alive.expired())
        return false;
    // A friend takes a second confirmation.
    if (data_->Friends.IndexOfFriend(name) >= 0 &&
        (!Ask(Quoted("玩家“", name, "”是您的好友，您确定要将他拉入到黑名单中吗？")) || alive.expired()))
        return false;
    command_->BadMansAdd(name);
    return true;
}

// There is no confirmation box. The friend list changes on the server's MsgFriendsAdd.
bool THallDocBase::AddFriend(const std::string& name) {
    if (name.empty()) {
        Notice("好友名称不能为空！");
        return false;
    }
    if (data_->Friends.IndexOfFriend(name) >= 0) {
        Notice(Quoted("玩家“", name, "”已经是您的好友！"));
        return false;
    }
    command_->FriendsAdd(name);
    Refresh();
    return true;
}

// Only a name on the blacklist can be removed, after a confirmation.
bool THallDocBase::DeleteBadMan(const std::string& name) {
    const std::weak_ptr<void> alive = Alive();
    if (name.empty()) {
        Notice("请先选择您想从黑名单中删除的玩家。");
        return false;
    }
    if (!data_->Friends.IsBadMan(name)) {
        Notice(Quoted("黑名单中没有找到玩家“", name, "”。"));
        return false;
    }
    if (!Ask(Quoted("您确定要将“", name, "”从黑名单中删除吗？")) || alive.expired()) return false;
    command_->BadMansDelete(name);
    return true;
}

bool THallDocBase::DeleteFriend(const std::string& name) {
    const std::weak_ptr<void> alive = Alive();
    if (name.empty()) {
        Notice("请先选择您想删除的好友。");
        return false;
    }
    // Confirms before the manager check. The friend list changes on the server's MsgFriendsDelete.
    if (!Ask(Quoted("您确定要将“", name, "”从好友名单中删除吗？")) || alive.expired()) return false;
    if (data_->Friends.IsManager(name)) {
        Notice("不能删除管理员。");
        return false;
    }
    command_->FriendsDelete(name);
    Refresh();
    return true;
}

void THallDocBase::QijuJoin(const std::string& roomId, const std::string& userName, const std::string& text) {
    command_->QijuJoin(roomId, userName, text);
}

void THallDocBase::LeaveGame() {
    const std::weak_ptr<void> alive = Alive();
    // StayEnded is checked again after the box, since an ending may have arrived during its loop.
    if (StayEnded("leaving") || !ConfirmLeaveGame() || alive.expired() || StayEnded("leaving")) return;
    exitType_ = HallLeaveGame;
    EndHall();
}

// The hot key and the screen both end up here.
void THallDocBase::BackToMainServer() {
    if (StayEnded("back to the main server")) return;
    exitType_ = HallBackToMainServer;
    EndHall();
}

void THallDocBase::Chat(const std::string& target, const std::string& text) { command_->Chat(target, text); }

void THallDocBase::SendConsortiaChat(const std::string& target, const std::string& text) {
    command_->ConsortiaChat(target, text);
}

void THallDocBase::SendGroupChat(const std::string& target, const std::string& text) {
    command_->GroupChat(target, text);
}

void THallDocBase::ChannelChat(const std::string& target, const std::string& text, uint8_t channel) {
    command_->ChannelChat(target, text, channel);
}

void THallDocBase::AutoJoin() { command_->AutoJoin(); }

void THallDocBase::QijuCreate(const std::string& roomId, const std::string& userName, const std::string& text) {
    command_->QijuCreate(roomId, userName, text);
}

void THallDocBase::Queue(int32_t value) { command_->Queue(value); }

void THallDocBase::GroupUserList() { command_->GroupUserList(); }

void THallDocBase::GroupQueue(uint8_t value) { command_->GroupQueue(value); }

// The invitee becomes a chat name before the invitation goes out.
void THallDocBase::GroupInvite(const std::string& name) {
    AddChatName(name);
    command_->GroupInvite(name);
}

void THallDocBase::GroupInviteResult(const std::string& name, uint8_t answer) {
    command_->GroupInviteResult(name, answer);
}

void THallDocBase::GroupBreak() { command_->GroupBreak(); }

void THallDocBase::ConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee) {
    if (command_) command_->ConsortiaInvite(inviter, guild, invitee);
}

void THallDocBase::ConsortiaLeaguer(const std::string& userName, const std::string& guild) {
    if (command_) command_->ConsortiaLeaguer(userName, guild);
}

void THallDocBase::ConsortiaReplyInvite(const std::string& inviter, const std::string& guild,
                                        const std::string& invitee, bool accept) {
    if (command_) command_->ConsortiaReplyInvite(inviter, guild, invitee, accept);
}

// ---- THallDoc ----

THallDoc::THallDoc(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon, const std::string& gameCode,
                   THallViewFactory factory, THallDocHooks hooks)
    : THallDocBase(owner, screen, logon, gameCode, hooks), factory_(std::move(factory)) {}

THallDoc::~THallDoc() {
    // The screen reads the model: it goes first.
    try {
        // Runs before the base destructor frees data_; the screen reads the model.
        THallDoc::ReleaseView();
    } catch (...) {
    }
}

// view_ is nulled before the process is freed, so it never points at a freed screen.
void THallDoc::ReleaseView() {
    view_ = nullptr;
    process_.reset();
}

IHallProcess* THallDoc::CreateHallView(VObject* owner) {
    IHallView* view = NewHallProcess(owner, Screen);
    return view;
}

// Any earlier process is freed first. An empty factory leaves no screen, and ResumeHall then skips
// the setup.
IHallView* THallDoc::NewHallProcess(VObject* owner, AbstractScreen* screen) {
    process_.reset();
    if (!factory_) return nullptr;
    process_ = factory_(owner, screen);
    return process_.get();
}

}  // namespace morvek
