/*
 * The table screen's process: it answers the document's game events (seats, deal, plays, passes,
 * round results, money changes, settlement) by building chains of timed actions on the sprites of
 * a VPaiRoomForm, and sends the player's clicks back through DocCommands. Actions run in three
 * ways: RunAction keeps the one main action, taking a generic lock from DocCommands and holding
 * replay playback until it ends; SetSideAction keeps one side action; AddSideAction hands
 * self-freeing ones to SideActions. A replaced action is cancelled and parked in a hidden grave
 * sprite, so it is freed on that sprite's next update rather than inside its own calls. Pauses are
 * timed on a hidden pacer sprite, and Step turns any call into an action that ActionThen can
 * chain. The pairoom namespace holds the plain calculations the screen uses: countdown seconds,
 * coin counts, point tallies and chat markup.
 */
#include "table/PaiRoomProcess.h"

#include <algorithm>
#include <limits>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/Window.h"
#include "replay/ReplayServer.h"
#include "sprites/Animations.h"
#include "sprites/MemoSprite.h"
#include "sprites/MessageBox.h"
#include "sprites/MotiveFrames.h"
#include "sprites/PopupSprites.h"
#include "sprites/ScreenInter.h"
#include "sprites/ShortCutEngine.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/CardType.h"
#include "table/DesktopCardsMgr.h"
#include "table/LPSelectSprite.h"
#include "table/LeadTask.h"
#include "table/MVHandCard_Liang.h"
#include "table/MorvekHandCardSprite.h"
#include "table/NGCountDownSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PlayerScoreMgr.h"
#include "table/ReplayControlSprite.h"
#include "table/ShortCutSprite.h"
#include "table/SoundManager.h"
#include "table/SvrReplace.h"
#include "table/TaskStateSprite.h"
#include "table/WorkBox.h"

namespace morvek {

namespace pairoom {

namespace {

// Saturates instead of wrapping: a second count of 5,000,000,000 becomes INT32_MAX, and
// -5,000,000,000 becomes INT32_MIN.
int32_t ClampToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The name is escaped once, and the same escaped text goes both into the tag's value and into the
// visible text, followed by the closing tag.
std::string PlayerNameTag(const std::string& name) {
    const std::string escaped = EscapeMarkup(name);
    return "{\\\\playername=" + escaped + "}" + escaped + "{//}";
}

}  // namespace

// Elapsed time is the unsigned difference of two 32-bit ticks, so it stays right when the tick
// counter wraps: startTick 0xFFFFFF00 and now 0x100 give 512 ms. Nothing is returned once the
// whole length has gone; otherwise the whole seconds left, rounded down: length 15000 with 14500
// ms elapsed gives 0, which StartCountdown treats as over. A length of zero or less always gives
// nothing.
std::optional<int32_t> CountdownSecondsLeft(int64_t length, uint32_t startTick, uint32_t now) {
    const int64_t elapsed = int64_t(uint32_t(now - startTick));
    if (elapsed >= length) return std::nullopt;
    return ClampToInt32((length - elapsed) / 1000);
}

// Like CountdownSecondsLeft, but the time counts as over half a second early: a limit of 10000
// with 9600 ms elapsed gives nothing (10000 <= 10100), while 9400 ms elapsed gives 0 whole
// seconds. A limit of zero or less always gives nothing.
std::optional<int32_t> ShowCardSecondsLeft(int64_t limit, uint32_t startTick, uint32_t now) {
    const int64_t elapsed = int64_t(uint32_t(now - startTick));
    // elapsed + 500 cannot overflow: elapsed is below 2^32.
    if (limit <= elapsed + 500) return std::nullopt;
    return ClampToInt32((limit - elapsed) / 1000);
}

// Coins drawn for a money change: ten coins for every three bets of the amount's magnitude,
// rounded down and capped at kMaxCoinsPerHolder. An amount of -900 with a bet of 100 gives 9000 /
// 300 = 30 coins before the cap; an amount under three tenths of a bet gives none, and a bet of
// zero or less always gives one coin.
int32_t CoinCount(int64_t amount, int32_t bet) {
    if (bet <= 0) return 1;
    // The magnitude is taken on the 128-bit value, so INT64_MIN negates without overflow and times
    // ten still fits.
    __int128 magnitude = amount;
    if (magnitude < 0) magnitude = -magnitude;
    const __int128 coins = magnitude * 10 / (__int128(3) * bet);
    return coins > kMaxCoinsPerHolder ? kMaxCoinsPerHolder : int32_t(coins);
}

// Only card numbers 1..52 can count, so 0 and the numbers 53 and 54 never do, whatever rank
// CardRank gives them; within that range ranks 5, 10 and 13 count.
bool IsPointCard(uint8_t card) {
    const int32_t rank = CardRank(card);
    return card >= 1 && card <= 52 && (rank == 5 || rank == 10 || rank == 13);
}

// Rank 5 adds five and ranks 10 and 13 add ten each: one card of each of those ranks tallies 25.
// An empty array, or one with no point cards, tallies 0.
int32_t PointTally(const TCardNoArray& cards) {
    int32_t tally = 0;
    for (uint8_t card : cards) {
        if (!IsPointCard(card)) continue;
        tally += CardRank(card) == 5 ? 5 : 10;
    }
    return tally;
}

// The tally is shown only while ResultFlag is 0 and at least one player is in state 1 and at least
// one in state 2; with no players it is never shown.
bool PointTallyShown(const TPaiShiData& table) {
    if (table.ResultFlag != 0) return false;
    bool first = false, second = false;
    for (int32_t seat = 0; seat < table.PlayerCount(); ++seat) {
        const uint8_t state = table.Players(seat).State;
        first = first || state == 1;
        second = second || state == 2;
    }
    return first && second;
}

// One chat line in the markup used by the mission panel. The header has three forms: sender only
// when there is no receiver, sender and receiver when they differ, and a single-name form when
// both names are the same; with both names empty there is no header, and an empty sender with a
// receiver still takes the two-name form. The body is escaped; kinds 1 and 0 (and any other kind)
// give the body its own colour after the header, while kinds 2 and 3 put a tagged label before the
// header and give the body no colour of its own.
std::string MissionChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                            int32_t kind) {
    std::string line;
    if (sender.empty() && receiver.empty()) {
        line.clear();
    } else if (receiver.empty()) {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerNameTag(sender) + "{\\\\style=\\c$eaff00}说：";
    } else if (receiver != sender) {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerNameTag(sender) + "{\\\\style=\\c$eaff00}对{\\\\style=\\c$A591FC}" +
               PlayerNameTag(receiver) + "{\\\\style=\\c$eaff00}说：";
    } else {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerNameTag(sender) + "{\\\\style=\\c$eaff00}自言自语：";
    }
    // Escaped once here, after the header, so the names and the text are each escaped exactly
    // once.
    const std::string body = EscapeMarkup(text);
    switch (kind) {
        case 1: return line + "{\\\\style=\\c$0000ff}" + body;
        case 2: return "{\\\\style=\\c$FFFF00}【公会】 {//}" + line + body;
        case 3: return "{\\\\style=\\c$FF00FF}【队伍】 {//}" + line + body;
        default: return line + "{\\\\style=\\c$8CFFAC}" + body;
    }
}

// What follows the first underscore names the picture: "a_b_c" gives "b_c". With no underscore the
// result is empty, as it is for a code that ends in its first underscore.
std::string EffectPictureName(const std::string& effect) {
    const size_t cut = effect.find('_');
    return cut == std::string::npos ? std::string() : effect.substr(cut + 1);
}

// Integer division: a total of 1000 ms gives 52 ms a pause, the 12 ms remainder dropped.
// GatherHand puts ten such pauses into each direction of its animation.
int32_t GatherStepMs(int32_t totalMs) { return totalMs / 19; }

// Counts the seats not in state 4 and remembers the first seat in state 4; only when exactly three
// seats are not in state 4 is that seat returned. With four seats and seat 2 alone in state 4 the
// result is 2; with two seats in state 4, or none, it is -1.
int32_t LastPlaceSeat(const TPaiShiData& table) {
    int32_t finished = 0, first = -1;
    for (int32_t seat = 0; seat < table.PlayerCount(); ++seat) {
        if (table.Players(seat).State != 4)
            ++finished;
        else if (first < 0)
            first = seat;
    }
    return finished == 3 ? first : -1;
}

}  // namespace pairoom

// Takes ownership of a cancelled action so it outlives the call that replaced it, which may be
// running inside one of that action's own functors. An empty pointer is ignored and asks for no
// update.
void VActionGraveSprite::Keep(TActionPtr action) {
    if (!action) return;
    kept_.push_back(std::move(action));
    // Freed by the next update.
    NoteSpriteActivity();
}

// The list is swapped into a local first, so kept_ is already empty when the actions are destroyed
// at the end of this call; an action that hands another to Keep from its destructor lands in the
// fresh list and is freed on the following update.
void VActionGraveSprite::Update(int32_t) {
    // Each is freed outside its own calls; a functor still busy defers its own delete.
    std::vector<TActionPtr> gone;
    gone.swap(kept_);
}

namespace {

// A sprite that draws nothing: the clock of the screen's pauses.
class VPacerSprite final : public AbstractSprite {
public:
    // Hidden and disabled, so it neither draws nor takes input. Pause times its sleep animations
    // on this sprite, which the screen adds at construction, rather than on a table sprite that
    // the form or the engine may release mid-chain.
    VPacerSprite() {
        SetVisible(false);
        SetEnabled(false);
    }
};

}  // namespace

// The table's layout description is loaded first, then three more picture sets into the game base,
// each path joined onto the program folder. The self-freeing side action manager, the grave and
// the pacer are made here rather than in Start, so Pause, AddSideAction and the replacing of
// actions work as soon as the screen exists.
TPaiRoomProcess::TPaiRoomProcess(VObject* mainForm, AbstractScreen* screen, TPaiShiData* data, TTestDelay* probe)
    : TGameProcess(mainForm, screen), PaiShiData(data), DelayProbe(probe) {
    // While Active is nonzero, RunAction and SetSideAction execute their actions and sounds may
    // play; at 0 they cancel them at once and IsSoundAllowed is false.
    Active = 1;
    // The descriptions name their pictures relative to the program folder.
    const std::string& folder = platform::Paths::ProgramFolder();
    LoadUI(folder + "PaiRoom.xml");
    for (const char* set : {"Pic\\Shortcut\\Shortcut.xml", "Pic\\Prop\\Prop.xml", "Pic\\Associator\\Associator.xml"})
        GetGameBase().LoadXml(folder + set);
    SideActions = std::make_unique<TAutoFreeActionManager>();
    grave_ = AddSprite(std::make_unique<VActionGraveSprite>());
    grave_->SetVisible(false);
    pacer_ = AddSprite(std::make_unique<VPacerSprite>());
}

// The replay hook, set only by ShowReplayControls, is cleared first so the replay server stops
// calling into this screen. Actions are stopped before the settlement and the form are destroyed,
// so functors run by their cancels still find both.
TPaiRoomProcess::~TPaiRoomProcess() {
    if (replayHookSet_)
        if (TReplayServer* replay = GetReplayServer()) replay->SetRoomHook({});
    StopActions();
    BalanceProcess.reset();
    Form.reset();
}

// Unlike RunAction, the cancelled actions are freed here directly instead of going to the grave,
// since the screen is ending.
void TPaiRoomProcess::StopActions() {
    // Their end functors give back the locks while the rest of the screen still lives.
    SideActions.reset();
    if (SideAction) SideAction->Cancel();
    SideAction.reset();
    // Cancelling one main action can run a functor that starts another through RunAction; the loop
    // repeats until none is left, each moved out of MainAction before its cancel so the new one is
    // not overwritten by the old.
    while (MainAction) {
        TActionPtr running = std::move(MainAction);
        running->Cancel();
    }
}

// The replay bar is made before the form; after the quick buttons it is brought to the front again
// so the table's sprites do not cover it. Every handler is wired before RefreshSeats, which runs
// last so it can fill panels, signs and buttons that now exist.
void TPaiRoomProcess::Start() {
    if (ReplayPlaying()) ShowReplayControls();
    Form = std::make_unique<VPaiRoomForm>(GetGameBase(), PaiShiData);
    // The form calls this before it opens a panel, so the click sound comes first.
    Form->SetOnQuickButton(TQuickButtonEvent::Of<&TPaiRoomProcess::QuickButtonPressed>(this));
    // Spectators get no start button; RefreshSeats may still make one later for a seated player
    // who is not ready.
    if (!IsSpectator()) MakeStartButton();
    if (VprWorkBox* box = Form->WorkBox()) {
        box->SetOnExit([this] { LeaveTable(); });
        // DocCommands is read when the request is made, so a listener that is missing then simply
        // drops the friend or blacklist request.
        box->OnAddFriend = [this](const std::string& name) {
            if (DocCommands != nullptr) DocCommands->AddFriend(name);
        };
        box->OnAddBlacklist = [this](const std::string& name) {
            if (DocCommands != nullptr) DocCommands->AddBadMan(name);
        };
        // The first argument is unused; an absent target is sent as the empty name, together with
        // the room.
        box->SetOnChatSend(
            [this](const std::string&, const std::optional<std::string>& target, const std::string& text) {
                if (DocCommands != nullptr) DocCommands->SendChat(PaiShiData->RoomId, target.value_or(""), text);
            });
        // The second channel goes through ChatChannelHandler with kind 1, only when a handler is
        // set.
        box->SetOnSecondChannelSend(
            [this](const std::string&, const std::optional<std::string>& target, const std::string& text) {
                if (ChatChannelHandler) ChatChannelHandler(target.value_or(""), text, 1);
            });
        // The target list is rebuilt each time the user list pops up, so it follows the current
        // seats, friends and online users.
        box->SetOnUserListPopup([this] { FillChatTargets(); });
        box->SetLeftLabel(PaiShiData->RoomId);
        box->SetRightLabel(PaiShiData->HallText);
        box->SetBetNumber(PaiShiData->HallValue);
        FillChatTargets();
    }
    // Shown once per screen; later chat lines then go straight to the work box.
    ShowChatHistory();
    // One panel and one countdown for each view position, made before anything that looks them up.
    for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p) {
        Form->CreatePanel(p);
        Form->CreateCountdown(p);
    }
    Form->CreateQuickButtons();
    if (ReplayControls != nullptr) ReplayControls->BringToFront();
    if (VShortCut_Question* panel = Form->QuestionPanel()) {
        panel->SetOnChosen(TItemChosenEvent::Of<&TPaiRoomProcess::QuestionChosen>(this));
        panel->SetOnHover(TItemHoverEvent::Of<&TPaiRoomProcess::QuickItemHover>(this));
    }
    if (VShortCut_Answer* panel = Form->AnswerPanel()) {
        panel->SetOnChosen(TItemChosenEvent::Of<&TPaiRoomProcess::AnswerChosen>(this));
        panel->SetOnHover(TItemHoverEvent::Of<&TPaiRoomProcess::QuickItemHover>(this));
    }
    // The net speed sign is a child of the own seat's panel, so it moves and goes with that panel;
    // it is disabled and starts playing at once.
    if (VRoomPlayerInfoSprite* own = Form->SeatPanel(0)) {
        auto sign = std::make_unique<VStrMotiveFrame>(GetClip("NetSpeed"), kNetSpeedFrameMs);
        sign->SetPosition(kNetSpeedPlace.X, kNetSpeedPlace.Y);
        sign->SetEnabled(false);
        NetSpeedSign = own->AddChild(std::move(sign));
        NetSpeedSign->Play();
        // The delay probe animation is attached only when a probe was passed to the constructor.
        if (DelayProbe != nullptr)
            NetSpeedSign->AddAnimation(std::make_unique<TDelaySprite>(kDelayProbeMs, kDelayLimitMs, DelayProbe));
    }
    // The mission panel appears only for a player who is not a spectator and whose mission state
    // is accepted.
    if (!IsSpectator() && PaiShiData->MissionData != nullptr &&
        PaiShiData->MissionData->State == TNewPlayerMissionData::StateAccepted)
        ShowMissionPanel();
    RefreshSeats();
}

// The base class finishes first; the finish handler, when one is set, is told afterwards with this
// screen.
void TPaiRoomProcess::Finish() {
    TProcessCtrl::Finish();
    if (finishEvent_) finishEvent_(this);
}

// WMStopMainAction ends the current main action through RunAction(nullptr), which cancels it and
// parks it in the grave. WMShowSettlement starts the settlement from its WParam. Message 0xA05D is
// answered with 0 and goes no further; any other message goes to the base class.
void TPaiRoomProcess::WndProc(platform::Message& message) {
    if (message.Msg == WMStopMainAction) {
        message.Result = 0;
        RunAction(nullptr);
        return;
    }
    if (message.Msg == WMShowSettlement) {
        message.Result = 0;
        // The low 32 bits of WParam carry the continue timeout as FinishGame posts it: 0xFFFFFFFF
        // reads back as -1.
        WMShowSettlementMessage(int32_t(uint32_t(message.WParam)));
        return;
    }
    if (message.Msg == 0xA05D) {
        message.Result = 0;
        return;
    }
    TGameProcess::WndProc(message);
}

// ---- The animation runner -------------------------------------------------------------------

void TPaiRoomProcess::RunAction(TActionPtr action) {
    if (ReplayControls != nullptr) ReplayControls->BringToFront();
    IPaiRoomListener* locked = nullptr;
    // The lock is taken only for a real action and only when a listener exists; heldLocks_ counts
    // the locks still out, and the same listener pointer is handed to the end functor for the
    // unlock.
    if (action && DocCommands != nullptr) {
        DocCommands->GenericLock();
        locked = DocCommands;
        ++heldLocks_;
    }
    // A held replay waits for this action; MainActionEnded releases the hold and freezes the
    // countdowns again if the replay was paused.
    if (action && ReplayPlaying()) {
        // The recorded messages wait for the animation; the countdowns run meanwhile.
        GetReplayServer()->Player().SetHold(true);
        FreezeCountdowns(false);
    }
    // The replaced action ends here (its functors give its lock back); a functor of it may start
    // another main action, which is replaced the same way.
    while (MainAction) {
        TActionPtr replaced = std::move(MainAction);
        replaced->Cancel();
        if (grave_ != nullptr) grave_->Keep(std::move(replaced));
    }
    // With no action, the old one has been cancelled and nothing new starts; no lock was taken for
    // it.
    if (!action) return;
    // The weak pointer lets an end functor that runs after this screen has gone skip
    // MainActionEnded. The captured lock pointer is the listener locked above, so the unlock goes
    // to it even if DocCommands changes meanwhile.
    const std::weak_ptr<void> alive = Alive();
    action->AddFunctor(MakeAction<TPointersParamsFunctor>([this, alive, locked] {
        if (!alive.expired()) MainActionEnded(locked);
    }));
    // Stored before Execute, so an action that ends at once, or a functor that starts another main
    // action during Execute, finds it in MainAction and replaces it in the usual way.
    MainAction = std::move(action);
    TAction* started = MainAction.get();
    // An inactive screen cancels the action at once, which still runs its end functor and so gives
    // the lock back.
    if (Active != 0)
        started->Execute();
    else
        started->Cancel();
}

// The replay hold is released whenever a replay server exists, even when no action held it; if
// playback is paused, the countdowns that RunAction unfroze are frozen again.
void TPaiRoomProcess::MainActionEnded(IPaiRoomListener* locked) {
    if (TReplayServer* replay = GetReplayServer()) {
        replay->Player().SetHold(false);
        if (replayPaused_) FreezeCountdowns(true);
    }
    // A null pointer means this action took no lock, so nothing is unlocked and heldLocks_ stays
    // as it is.
    if (locked == nullptr) return;
    --heldLocks_;
    locked->GenericUnlock();
}

// Only one side action runs at a time; the old one is cancelled and parked in the grave, as main
// actions are. Side actions take no lock and do not hold replay playback. A null action just stops
// the current one.
void TPaiRoomProcess::SetSideAction(TActionPtr action) {
    if (SideAction) {
        TActionPtr replaced = std::move(SideAction);
        replaced->Cancel();
        if (grave_ != nullptr) grave_->Keep(std::move(replaced));
    }
    if (!action) return;
    SideAction = std::move(action);
    if (Active != 0)
        SideAction->Execute();
    else
        SideAction->Cancel();
}

// Self-freeing actions run alongside the main and side actions; the manager is told whether the
// screen is active. The result is null for an empty action or once StopActions has freed the
// manager.
TAction* TPaiRoomProcess::AddSideAction(TActionPtr action) {
    if (!action || !SideActions) return nullptr;
    return SideActions->Add(std::move(action), Active != 0);
}

// Negative lengths become 0. The sleep runs on the pacer, so a pause keeps running while table
// sprites come and go.
TActionPtr TPaiRoomProcess::Pause(int32_t ms) {
    return MakeAction<TAnimationAction>(pacer_, std::make_unique<VSleepAnimation>(std::max(ms, 0)));
}

// The call is moved into the functor, so each step keeps its own copy of whatever the call
// captured.
TActionPtr TPaiRoomProcess::Step(std::function<void()> call) {
    // A pause of nothing, whose end runs the call: it can start a chain and be chained.
    TActionPtr step = MakeAction<TAbstractAction>();
    step->AddFunctor(MakeAction<TPointersParamsFunctor>(std::move(call)));
    return step;
}

// Sound permission is checked when the step runs, not when the chain is built, so a sound switched
// off mid-animation stays silent.
TActionPtr TPaiRoomProcess::SoundStep(std::function<void(TSoundManager&)> call) {
    return Step([this, call = std::move(call)] {
        if (IsSoundAllowed())
            if (TSoundManager* sounds = Sounds()) call(*sounds);
    });
}

// ---- Helpers ---------------------------------------------------------------------------------

TSoundManager* TPaiRoomProcess::Sounds() const { return GetSoundManager(); }

// Without a screen the clock reads 0, which the tick checks below treat as never stamped.
uint32_t TPaiRoomProcess::Now() const { return GetScreen() != nullptr ? GetScreen()->GetClock().TickCount() : 0; }

bool TPaiRoomProcess::IsSpectator() const { return PaiShiData->IsSpectator(); }

// Seated means the own seat lies in 0..kSeatCount-1.
bool TPaiRoomProcess::IsSeated() const {
    const int32_t seat = OwnSeat();
    return seat >= 0 && seat < TPaiShiData::kSeatCount;
}

// Null for any seat outside 0..PlayerCount-1, so callers may pass OwnSeat(), a random seat or -1
// unchecked.
TPlayer* TPaiRoomProcess::SeatPlayer(int32_t seat) const {
    if (seat < 0 || seat >= PaiShiData->PlayerCount()) return nullptr;
    return &PaiShiData->Players(seat);
}

// Null when there is no screen or the screen has no paint control.
platform::Window* TPaiRoomProcess::HostWindow() const {
    if (GetScreen() == nullptr || GetScreen()->GetPaintControl() == nullptr) return nullptr;
    return &GetScreen()->GetPaintControl()->GetWindow();
}

VWorkBox* TPaiRoomProcess::WorkBox() const { return Form ? Form->WorkBox() : nullptr; }

// An inactive screen is silent. When the form has a work box its switch decides; otherwise the
// sound manager's own switch does, and with neither the screen stays silent.
bool TPaiRoomProcess::IsSoundAllowed() const {
    if (Active == 0) return false;
    if (const VWorkBox* box = WorkBox()) return !box->IsSoundOff();
    const TSoundManager* sounds = Sounds();
    return sounds != nullptr && !sounds->IsSoundOff();
}

// No flash while a replay plays, and none when the window already has focus or there is no window.
void TPaiRoomProcess::FlashWindow() {
    TReplayServer* replay = GetReplayServer();
    if (replay != nullptr && replay->Player().GetState() == TReplayReadFile::kPlaying) return;
    platform::Window* window = HostWindow();
    if (window == nullptr || window->Focused()) return;
    window->Flash();
}

// ---- Chat ------------------------------------------------------------------------------------

uint32_t& TPaiRoomProcess::LastKeywordVoiceTick() {
    static uint32_t tick = 0;
    return tick;
}

// Until the history has been shown, a new line shows the history instead of being added itself. In
// both cases a line addressed to the own name flashes the window.
void TPaiRoomProcess::ShowChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                                   int32_t kind) {
    if (ChatHistoryShown != 0) {
        if (VWorkBox* box = WorkBox()) box->AddChatLine(sender, receiver, text, kind);
        PlayChatKeywordVoice(sender, receiver, text, kind);
        // Every shown line is also kept in the mission panel's markup, whether or not the panel is
        // visible now.
        missionChatLines_.push_back(pairoom::MissionChatLine(sender, receiver, text, kind));
        // Bounded as the chat view is: a long session or a flood costs no more than its last lines.
        if (missionChatLines_.size() > 2 * size_t(kChatHistoryLimit))
            missionChatLines_.erase(missionChatLines_.begin(), missionChatLines_.end() - kChatHistoryLimit);
        if (MissionPanel != nullptr && MissionPanel->GetVisible())
            if (VMemoSprite* hint = MissionPanel->GetHint()) {
                // The panel's hint is trimmed the same way by paragraph count: at 2 *
                // kChatHistoryLimit + 1 paragraphs it drops back to the last kChatHistoryLimit.
                hint->AddLine(missionChatLines_.back());
                const int32_t lines = hint->Document.GetParagraphCount();
                if (lines > 2 * kChatHistoryLimit) hint->DeleteFirstParagraphs(lines - kChatHistoryLimit);
            }
    } else {
        ShowChatHistory();
    }
    // An empty receiver never flashes, even if the own name were empty.
    if (!receiver.empty() && receiver == PaiShiData->MyName) FlashWindow();
}

// The flag is set before the work box check, so with no work box the history is never shown later
// either. The chat list's lines come first, then a divider line with empty names and kind 0.
void TPaiRoomProcess::ShowChatHistory() {
    if (ChatHistoryShown != 0) return;
    ChatHistoryShown = 1;
    VWorkBox* box = WorkBox();
    if (box == nullptr) return;
    if (PaiShiData->ChatList != nullptr)
        for (const TChatInfo& line : PaiShiData->ChatList->Lines)
            box->AddChatLine(line.FromName, line.ToName, line.Text, line.Kind);
    box->AddChatLine("", "", "--------------<牌室>--------------", 0);
}

// Names go in this order: the own name; friends, then managers; table players who are neither the
// own name nor friends; online users who are none of these and hold no seat; and last the entry
// for everyone. Empty names are skipped in the table and online groups.
void TPaiRoomProcess::FillChatTargets() {
    VWorkBox* box = WorkBox();
    if (box == nullptr) return;
    box->ClearTargetNames();
    const std::string& own = PaiShiData->MyName;
    box->AddTargetName(own);
    const TFriendList* friends = PaiShiData->FriendList;
    // A name counts as a friend when it appears among either the friends or the managers; without
    // a friend list nobody does.
    auto isFriend = [&](const std::string& name) {
        if (friends == nullptr) return false;
        return std::find(friends->Friends.begin(), friends->Friends.end(), name) != friends->Friends.end() ||
               std::find(friends->Managers.begin(), friends->Managers.end(), name) != friends->Managers.end();
    };
    if (friends != nullptr) {
        for (const std::string& name : friends->Friends) box->AddFriendTargetName(name);
        for (const std::string& name : friends->Managers) box->AddFriendTargetName(name);
    }
    for (int32_t seat = 0; seat < PaiShiData->PlayerCount(); ++seat) {
        const std::string& name = PaiShiData->Players(seat).GetName();
        if (!name.empty() && name != own && !isFriend(name)) box->AddTableTargetName(name);
    }
    if (friends != nullptr && friends->Online != nullptr) {
        for (int32_t i = 0; i < friends->Online->Count(); ++i) {
            const std::string& name = friends->Online->Items(i).User.Name;
            if (name.empty() || name == own || isFriend(name) || PaiShiData->SeatOf(name) >= 0) continue;
            box->AddRoomTargetName(name);
        }
    }
    box->AddTargetName("<所有人>");
}

// Only kind 0 lines from a seated sender in seats 0..kSeatCount-1 that do not talk to themselves,
// and whose receiver, if any, is seated too. At most one voice a minute: with the last at tick
// 1000, a line at 61000 (60000 ms later) stays silent and one at 61001 plays. The stamp moves only
// when a voice plays.
void TPaiRoomProcess::PlayChatKeywordVoice(const std::string& sender, const std::string& receiver,
                                           const std::string& text, int32_t kind) {
    if (kind != 0 || sender.empty() || sender == receiver) return;
    const int32_t seat = PaiShiData->SeatOf(sender);
    if (seat < 0 || seat >= TPaiShiData::kSeatCount) return;
    if (!receiver.empty() && PaiShiData->SeatOf(receiver) < 0) return;
    uint32_t& last = LastKeywordVoiceTick();
    const uint32_t now = Now();
    // Never played before counts as due.
    if (last != 0 && uint32_t(now - last) <= 60000) return;
    // The text is lower-cased before the search, so the keyword matches in either case.
    if (platform::LowerAsciiGbk(text).find("vx") == std::string::npos) return;
    // Last: the sound switch is read from the settings file at each query, too dear for every line
    // of a chat.
    if (!IsSoundAllowed()) return;
    last = now;
    const TPlayer& player = PaiShiData->Players(seat);
    if (TSoundManager* sounds = Sounds()) sounds->PlayChatKeywordVoice(player.GetSex(), player.GetSoundFolder());
}

// Runs only when SoundRandom(100) returns 0. The stamp is set before the chosen seat is checked,
// so a draw that lands on an empty or absent seat still uses up the next three seconds.
void TPaiRoomProcess::MaybePlaySmallTalk() {
    if (SoundRandom(100) != 0) return;
    const int32_t seat = SoundRandom(4);
    if (!IsSoundAllowed()) return;
    const uint32_t now = Now();
    if (LastSmallTalkTick != 0 && uint32_t(now - LastSmallTalkTick) < 3000) return;
    LastSmallTalkTick = now;
    const TPlayer* player = SeatPlayer(seat);
    if (player == nullptr || player->GetName().empty()) return;
    // A disconnected, run-away or departed player is never made to speak.
    if (player->Disconnected != 0 || player->RanAway != 0 || player->Left != 0) return;
    if (TSoundManager* sounds = Sounds()) sounds->PlaySmallTalkVoice(player->GetSex(), player->GetSoundFolder());
}

// ---- Seats and the wait view -----------------------------------------------------------------

void TPaiRoomProcess::RefreshSeats() {
    if (!Form) return;
    VprWorkBox* box = Form->WorkBox();
    const int32_t own = OwnSeat();
    const TPlayer* me = SeatPlayer(own);
    if (box != nullptr) box->SetSecondChannelEnabled(me != nullptr && !me->GetConsortia().Name.empty());
    for (int32_t seat = 0; seat < std::min(PaiShiData->PlayerCount(), TPaiShiData::kSeatCount); ++seat) {
        const int32_t p = Position(seat);
        VRoomPlayerInfoSprite* panel = Form->SeatPanel(p);
        if (panel == nullptr) continue;
        const TPlayer& player = PaiShiData->Players(seat);
        panel->SetNickName(player.GetName());
        panel->SetTitleText(player.GetText());
        panel->SetMoney(player.GetMoney());
        ShowVisualizeEffect(seat);
        panel->SetGrade(player.GetGrade().Grade);
        panel->SetExperienceMax(player.GetGrade().Level);
        panel->SetExperience(player.GetGrade().Experience);
        panel->SetConsortiaName(player.GetConsortia().Name);
        panel->SetConsortiaGrade(int32_t(std::clamp<int64_t>(player.GetConsortia().Values[0], 0, INT32_MAX)));
        panel->SetAssociator(player.Associator != 0);
        panel->SetReadyShown(player.Ready != 0);
        if (VBitmapSprite* sign = Form->RunAwaySign(p)) sign->SetVisible(player.RanAway != 0);
        if (VBitmapSprite* sign = Form->BreakLineSign(p)) sign->SetVisible(player.Disconnected != 0);
        if (VBitmapSprite* sign = Form->LeaveSign(p)) sign->SetVisible(player.Left != 0);
    }
    if (box != nullptr) {
        box->SetLeftLabel(PaiShiData->RoomId);
        box->SetRightLabel(PaiShiData->HallText);
        box->SetBetNumber(PaiShiData->HallValue);
    }
    // The quick buttons and the show-card selector are shown only to a seated player while a game
    // is started.
    const bool playing = IsSeated() && PaiShiData->Started != 0;
    for (AbstractSprite* control :
         {static_cast<AbstractSprite*>(Form->QuestionButton()), static_cast<AbstractSprite*>(Form->AnswerButton())})
        if (control != nullptr) control->SetVisible(playing);
    if (VLPSelectSprite* selector = Form->LPSelect()) selector->SetVisible(playing);
    // The start button is wanted only by a seated player before the game starts whose own player
    // is not ready; it is made on demand and otherwise only hidden, not removed.
    const bool wantStart = IsSeated() && PaiShiData->Started == 0 && me != nullptr && me->Ready == 0;
    VButtonSprite* start = Form->StartButton();
    if (wantStart && start == nullptr) start = MakeStartButton();
    if (start != nullptr) start->SetVisible(wantStart);
}

// The form may give no button; the click then has nothing to wire.
VButtonSprite* TPaiRoomProcess::MakeStartButton() {
    VButtonSprite* start = Form->ShowStartButton();
    if (start != nullptr) start->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::StartButtonClick>(this);
    return start;
}

void TPaiRoomProcess::StartButtonClick(AbstractSprite*) { StartClick(); }

// A run-away player's voice takes precedence over a disconnected one's. When a voice plays the
// seats are not refreshed; without sound, without the player or with neither state they are.
void TPaiRoomProcess::PlayStateVoice(int32_t seat) {
    const TPlayer* player = SeatPlayer(seat);
    if (!IsSoundAllowed() || player == nullptr) return RefreshSeats();
    if (player->RanAway != 0) {
        if (TSoundManager* sounds = Sounds()) sounds->PlayOtherVoice4(player->GetSex(), player->GetSoundFolder());
    } else if (player->Disconnected != 0) {
        if (TSoundManager* sounds = Sounds()) sounds->PlayOtherVoice3(player->GetSex(), player->GetSoundFolder());
    } else {
        RefreshSeats();
    }
}

// A non-spectator's server-replace notice is removed first. Every panel shows ready and every
// countdown stops, all sound and music stop, and only then does the game start sound play.
void TPaiRoomProcess::GameStarted() {
    if (!IsSpectator()) ServerReplaceChanged(OwnSeat(), false);
    if (Form) {
        for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p) {
            if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p)) panel->SetReadyShown(true);
            if (VNGCountDownSprite* countdown = Form->Countdown(p)) countdown->Stop();
        }
        Form->RemoveStartButton();
    }
    if (TSoundManager* sounds = GetSoundManager()) sounds->StopAll();
    if (TSoundManager* music = GetMusicManager()) music->StopAll();
    // The game state of the work box: switching the sound on no longer brings the waiting music back.
    if (VprWorkBox* box = Form ? Form->WorkBox() : nullptr) box->SetMusicSuppressed(true);
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayGameStart();
    if (!IsSpectator()) FlashWindow();
}

// The start sound plays even without a form; the own seat's ready also removes the start button.
void TPaiRoomProcess::PlayerReady(int32_t seat) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlaySomeoneStart();
    if (!Form) return;
    if (VNGCountDownSprite* countdown = Form->Countdown(Position(seat))) countdown->Stop();
    if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(Position(seat))) panel->SetReadyShown(true);
    if (seat == OwnSeat()) Form->RemoveStartButton();
}

// Turning them off stops every position's countdown. Turning them on starts one, with the shared
// length and start tick, for each seat in 0..kSeatCount-1 that is not ready.
void TPaiRoomProcess::ShowCountdowns(bool flag, int32_t length, uint32_t startTick) {
    if (!flag) {
        if (Form)
            for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p)
                if (VNGCountDownSprite* countdown = Form->Countdown(p)) countdown->Stop();
        return;
    }
    for (int32_t seat = 0; seat < std::min(PaiShiData->PlayerCount(), TPaiShiData::kSeatCount); ++seat)
        if (PaiShiData->Players(seat).Ready == 0) StartCountdown(seat, length, startTick);
}

// The old count is stopped first, so a restart replaces it. The alarm warning is hooked only for
// the own seat, and only if sound is allowed at this moment. With position flag 2 set, the count
// carries a mark at the seconds left minus kPlayHintMark; EnableTurn hooks the partner's mark to
// show the play hint.
void TPaiRoomProcess::StartCountdown(int32_t seat, int32_t length, uint32_t startTick) {
    if (!Form) return;
    VNGCountDownSprite* countdown = Form->Countdown(Position(seat));
    if (countdown == nullptr) return;
    countdown->Stop();
    const std::optional<int32_t> seconds = pairoom::CountdownSecondsLeft(length, startTick, Now());
    // Under a second left is as good as over: nothing starts, as for an elapsed countdown.
    if (!seconds || *seconds <= 0) return;
    if (seat == OwnSeat() && IsSoundAllowed())
        countdown->SetOnWarning(TSpriteNotifyEvent::Of<&TPaiRoomProcess::PlayAlarm>(this));
    if (PaiShiData->GetPositionFlag(2) != 0)
        countdown->StartWithMark(*seconds, kCountdownWarning, 2, 1000, *seconds - kPlayHintMark);
    else
        countdown->Start(*seconds, kCountdownWarning, 2, 1000);
}

// The alarm clock is played with 5000 as its argument, and only while sound is allowed.
void TPaiRoomProcess::PlayAlarm(AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayAlarmClock(5000);
}

// Only the own seat's notice is handled, and the old one is always removed first; a false flag
// stops there. A new notice's cancel sends a server-replace message with 0 for the own seat.
void TPaiRoomProcess::ServerReplaceChanged(int32_t seat, bool flag) {
    if (seat != OwnSeat() || !Form) return;
    Form->RemoveServerReplace();
    if (!flag) return;
    if (!IsSpectator()) FlashWindow();
    if (VSvrReplace* notice = Form->ServerReplace())
        notice->SetOnCancel(TSpriteNotifyEvent::Of<&TPaiRoomProcess::ServerReplaceCancel>(this));
}

void TPaiRoomProcess::ServerReplaceCancel(AbstractSprite*) {
    if (DocCommands != nullptr) DocCommands->SendServerReplace(PaiShiData->RoomId, OwnSeat(), 0);
}

// Each turn change may play small talk. The active position's pass sign is hidden and its place
// flag removed. Turn marks that are not playing are rewound to frame 0 and the active position's
// mark starts playing.
void TPaiRoomProcess::TurnChanged(int32_t seat) {
    MaybePlaySmallTalk();
    const int32_t active = Position(seat);
    if (Form) {
        // The range check guards the pass sign array; the form's RemovePlaceFlag is given the
        // position as it is.
        if (active >= 0 && active < 4 && passSigns_[size_t(active)] != nullptr)
            passSigns_[size_t(active)]->SetVisible(false);
        Form->RemovePlaceFlag(active);
        for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p) {
            VRoomPlayerInfoSprite* panel = Form->SeatPanel(p);
            VStrMotiveFrame* mark = panel != nullptr ? panel->GetTurnMark() : nullptr;
            if (mark == nullptr) continue;
            if (mark->GetPlayState() != VMotiveFrame::kPlaying) mark->SetFrameIndex(0);
            if (p == active) mark->Play();
        }
    }
    if (seat == OwnSeat() && IsSeated()) FlashWindow();
    // A 1 ms main action replaces whatever animation is still running, ending it and giving its
    // lock back.
    RunAction(Pause(1));
}

// ---- Deal and turns ----------------------------------------------------------------------------

void TPaiRoomProcess::ShowDeal() {
    if (!Form) return;
    const uint8_t marked = PaiShiData->MarkedCard;
    const int32_t own = OwnSeat();
    // The marked card is shown on the table when another seat holds it among the known cards.
    bool markedElsewhere = false;
    // Seats at position 0 and seats with no known cards are skipped; finding the card at any other
    // seat sets the flag.
    if (marked != 0)
        for (int32_t seat = 0; seat < std::min(PaiShiData->PlayerCount(), TPaiShiData::kSeatCount); ++seat) {
            if (Position(seat) == 0 || !PaiShiData->Players(seat).HasPaiInfo()) continue;
            const TCardNoArray& cards = PaiShiData->Players(seat).PaiInfo().Cards;
            if (std::find(cards.begin(), cards.end(), marked) != cards.end()) markedElsewhere = true;
        }

    TActionPtr head = Pause(1);
    ActionThen(*head, Step([this] {
        Form->RemoveQueueWaiting();
        Form->ShowBeginSign();
    }));
    ActionThen(*head, Pause(800));
    ActionThen(*head, Step([this] { Form->RemoveBeginSign(); }));
    Form->CreateDeck();
    ActionThen(*head, Step([this] {
        Form->PutDeckOnBackground();
        Form->SendDeckToBack();
    }));
    Form->CreateHand(0);
    if (VMorvekHandCardSprite* hand = Form->OwnHand()) {
        hand->SetOnPlay(TSpriteNotifyEvent::Of<&TPaiRoomProcess::HandPlay>(this));
        hand->SetOnSelectionChanged(TCardSelectionEvent::Of<&TPaiRoomProcess::HandSelectionChanged>(this));
        hand->SetEnabled(!IsSpectator());
    }
    if (marked != 0) {
        // Shown once at the deck's top edge and once 50 pixels above it, each for 800 ms; the
        // seize sound plays after the first only.
        for (int32_t y : {0, -50}) {
            ActionThen(*head, Step([this, marked, y] {
                if (VHandCardSprite* deck = Form->Deck()) {
                    auto card = Form->MakeRotaryCard(marked);
                    card->SetWidth(kMarkedCardWidth);
                    card->SetHeight(kMarkedCardHeight);
                    card->SetPosition(3, y);
                    // A raw child pointer of the deck, released by the step 800 ms later.
                    markedShow_ = deck->AddChild(std::move(card));
                }
            }));
            ActionThen(*head, Pause(800));
            ActionThen(*head, Step([this] {
                if (markedShow_ != nullptr) markedShow_->Release();
                markedShow_ = nullptr;
            }));
            if (y == 0) ActionThen(*head, SoundStep([](TSoundManager& sounds) { sounds.PlaySeizePai(); }));
        }
    }
    // The seize sound loops through the deal and is stopped by the step after the loop.
    ActionThen(*head, SoundStep([](TSoundManager& sounds) { sounds.LoopSeizePai(); }));
    // A copy, empty when the own seat holds no player, so the index checks below simply fail.
    const TCardNoArray ownCards =
        SeatPlayer(own) != nullptr ? PaiShiData->Players(own).PaiInfo().Cards : TCardNoArray{};
    bool ownMarkedShown = false;
    bool tableMarkedShown = false;
    // A deck card comes off before cards 0, 3, 6 and so on, with a 10 ms pause: cards 0, 1 and 2
    // share one removal.
    for (int32_t i = 0; i < kDealCards; ++i) {
        if (i % 3 == 0) {
            ActionThen(*head, Pause(10));
            ActionThen(*head, Step([this] {
                if (VHandCardSprite* deck = Form->Deck()) deck->RemoveCardByNumber(0);
            }));
        }
        // Face 0 is given to every dealt card but the marked one, which shows its face only at the
        // first index where the own hand holds it and only when no other seat holds it too.
        uint8_t face = 0;
        if (!markedElsewhere && !ownMarkedShown && marked != 0 && size_t(i) < ownCards.size() &&
            ownCards[size_t(i)] == marked) {
            face = marked;
            ownMarkedShown = true;
        }
        ActionThen(*head, Step([this, face] {
            if (VMorvekHandCardSprite* hand = Form->OwnHand()) hand->AddCard(Form->MakeCard(face));
        }));
        // The first seat and index where another seat holds the marked card gets a face-up card at
        // its place on the screen; the break and the flag keep it to one card.
        if (markedElsewhere && !tableMarkedShown) {
            for (int32_t seat = 0; seat < std::min(PaiShiData->PlayerCount(), TPaiShiData::kSeatCount); ++seat) {
                const int32_t p = Position(seat);
                if (p == 0 || !PaiShiData->Players(seat).HasPaiInfo()) continue;
                const TCardNoArray& cards = PaiShiData->Players(seat).PaiInfo().Cards;
                if (size_t(i) >= cards.size() || cards[size_t(i)] != marked) continue;
                tableMarkedShown = true;
                // View positions 1, 2 and 3 have their places; any other position gets 100, 100.
                const TPoint place = p == 1   ? TPoint{589, 203}
                                     : p == 2 ? TPoint{365, 100}
                                     : p == 3 ? TPoint{146, 203}
                                              : TPoint{100, 100};
                ActionThen(*head, Step([this, marked, place] {
                    auto card = Form->MakeRotaryCard(marked);
                    card->SetWidth(kMarkedCardWidth);
                    card->SetHeight(kMarkedCardHeight);
                    card->SetPosition(place.X, place.Y);
                    // Added to the screen, not the form, so it is watched through its own weak
                    // pointer and released at the chain's end only while still alive.
                    markedOnTable_ = AddSprite(std::move(card));
                    markedOnTableLife_ = markedOnTable_->Alive();
                }));
                break;
            }
        }
    }
    ActionThen(*head, Step([] {
        if (TSoundManager* sounds = GetSoundManager()) sounds->StopAll();
    }));
    ActionThen(*head, Pause(100));
    ActionThen(*head, GatherHand(kGatherMs));
    ActionThen(*head, Step([this] {
        if (markedOnTable_ != nullptr && !markedOnTableLife_.expired()) markedOnTable_->Release();
        markedOnTable_ = nullptr;
        HideTurnButtons();
    }));
    RunAction(std::move(head));
}

// Ends are shifted inward for k 0..18, the faces are set, then shifted back for k 18..0, and the
// hand switches to group mode. Each half has ten pauses of stepMs: a total of 1900 ms gives 100 ms
// steps, so 2000 ms of step pauses plus the two fixed 100 ms pauses.
TActionPtr TPaiRoomProcess::GatherHand(int32_t totalMs) {
    const int32_t stepMs = pairoom::GatherStepMs(totalMs);
    TActionPtr head = Pause(1);
    ActionThen(*head, SoundStep([](TSoundManager& sounds) { sounds.PlaySeizePai(); }));
    auto shift = [this](int32_t direction, int32_t k) {
        return Step([this, direction, k] {
            if (VMorvekHandCardSprite* hand = Form->OwnHand()) hand->ShiftEnds(direction, k);
        });
    };
    // Two steps a pause, one more pause after the last inward step.
    for (int32_t k = 0; k <= 18; ++k) {
        ActionThen(*head, shift(1, k));
        if (k % 2 == 1 || k == 18) ActionThen(*head, Pause(stepMs));
    }
    ActionThen(*head, Pause(100));
    ActionThen(*head, SoundStep([](TSoundManager& sounds) { sounds.PlaySeizePai(); }));
    ActionThen(*head, Step([this] { SetHandFaces(); }));
    // The mirror of the first loop: the pauses follow odd k and the last step, k 0.
    for (int32_t k = 18; k >= 0; --k) {
        ActionThen(*head, shift(-1, k));
        if (k % 2 == 1 || k == 0) ActionThen(*head, Pause(stepMs));
    }
    ActionThen(*head, Pause(100));
    ActionThen(*head, Step([this] {
        if (VMorvekHandCardSprite* hand = Form->OwnHand()) hand->SetGroupMode();
    }));
    return head;
}

// Faces are shown to players and during replay; a live spectator sees 0 on every card. A hand
// index beyond the known cards, or a number above 54, also gives 0.
void TPaiRoomProcess::SetHandFaces() {
    VMorvekHandCardSprite* hand = Form->OwnHand();
    const TPlayer* me = SeatPlayer(OwnSeat());
    if (hand == nullptr || me == nullptr || !me->HasPaiInfo()) return;
    const TCardNoArray& cards = const_cast<TPlayer*>(me)->PaiInfo().Cards;
    const bool faces = !IsSpectator() || ReplayPlaying();
    for (int32_t i = 0; i < hand->CardCount(); ++i) {
        uint8_t card = size_t(i) < cards.size() && faces ? cards[size_t(i)] : 0;
        if (card > 54) card = 0;
        if (VCardSprite* sprite = hand->CardAt(i)) sprite->SetCardNumber(card);
    }
}

bool TPaiRoomProcess::ReplayPlaying() const {
    TReplayServer* replay = GetReplayServer();
    return replay != nullptr && replay->PlayerActive();
}

// The bar sits at 0, 0 and its pause button drives SetReplayPaused. The hook marks the bar
// finished when playback stops. The table's id is the record's five parts joined by underscores
// and the hall text is its first part. U and P are bound on the bar to slower and faster playback.
void TPaiRoomProcess::ShowReplayControls() {
    TReplayServer* replay = GetReplayServer();
    if (replay == nullptr) return;
    auto bar = std::make_unique<VReplayControlSprite>(GetGameBase());
    bar->SetPosition(0, 0);
    bar->SetOnPauseChanged(TPauseChangedEvent::Of<&TPaiRoomProcess::SetReplayPaused>(this));
    bar->ClipboardWindow = HostWindow();
    ReplayControls = AddSprite(std::move(bar));
    // Called when the playback stops: the bar then takes no more play or pause.
    replay->SetRoomHook([this](int) {
        if (ReplayControls != nullptr) ReplayControls->SetFinished();
    });
    replayHookSet_ = true;
    const TReplayRecord& entry = replay->Player().CurrentRecord();
    PaiShiData->SetQijuId(entry.IdPart1 + "_" + entry.IdPart2 + "_" + entry.IdPart3 + "_" + entry.RecorderName + "_" +
                          entry.IdPart5);
    PaiShiData->SetHallText(entry.IdPart1);
    // A table value outside the int32 range keeps the bet it had.
    if (entry.TableValue >= double(INT32_MIN) && entry.TableValue <= double(INT32_MAX))
        PaiShiData->SetHallValue(int32_t(entry.TableValue));
    if (IShortCutEngine* keys = GetGameBase().GetShortCutEngine()) {
        keys->AddShortCut(ReplayControls, keys->TextToShortCut("U"),
                          TShortCutHandler::Of<&TPaiRoomProcess::ReplaySlower>(this));
        keys->AddShortCut(ReplayControls, keys->TextToShortCut("P"),
                          TShortCutHandler::Of<&TPaiRoomProcess::ReplayFaster>(this));
    }
}

void TPaiRoomProcess::ReplaySlower(void*, TShortCut) {
    if (TReplayServer* replay = GetReplayServer()) replay->Player().Slower();
}

void TPaiRoomProcess::ReplayFaster(void*, TShortCut) {
    if (TReplayServer* replay = GetReplayServer()) replay->Player().Faster();
}

// Only pausing stops the sounds; resuming restarts none. Countdowns and turn marks follow the
// pause either way.
void TPaiRoomProcess::SetReplayPaused(bool paused) {
    replayPaused_ = paused;
    if (paused)
        if (TSoundManager* sounds = GetSoundManager()) sounds->StopAll();
    FreezeCountdowns(paused);
}

// Only a playing mark is paused and only a paused mark resumes, so a stopped mark stays stopped
// both ways.
void TPaiRoomProcess::FreezeCountdowns(bool frozen) {
    if (!Form) return;
    for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p) {
        if (VNGCountDownSprite* countdown = Form->Countdown(p)) countdown->SetPaused(frozen);
        if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p))
            if (VStrMotiveFrame* mark = panel->GetTurnMark()) {
                if (frozen && mark->GetPlayState() == VMotiveFrame::kPlaying) mark->Pause();
                if (!frozen && mark->GetPlayState() == VMotiveFrame::kPaused) mark->Play();
            }
    }
}

// Spectators get a disabled own hand and hidden, unwired big buttons. When the own seat owns the
// turn, the own hand takes the allowed plays and the big buttons are wired; when the partner's
// seat at position 2 owns it, the partner hand and small buttons are used and the own hand is
// dimmed; otherwise the partner's controls are disabled and hidden. The play button shows only
// when some play is allowed and is clickable only while the current selection is legal.
void TPaiRoomProcess::EnableTurn(int32_t decidingSeat, int32_t ownerSeat, bool mustPlay,
                                 const TJustHitSetArray& allowed) {
    if (!Form) return;
    VMorvekHandCardSprite* own = Form->OwnHand();
    if (IsSpectator()) {
        if (own != nullptr) {
            own->SetEnabled(false);
            own->SetOnPlay({});
            own->SetOnSelectionChanged({});
        }
        for (VButtonSprite* button : {Form->PlayButton(), Form->PassButton()}) {
            button->SetVisible(false);
            button->OnClick = {};
        }
        return;
    }
    // Only when the two seats differ does the partner's countdown mark show the play hint.
    if (decidingSeat != ownerSeat)
        if (VNGCountDownSprite* countdown = Form->Countdown(2))
            countdown->SetOnMark(TCountDownMarkEvent::Of<&TPaiRoomProcess::PartnerMark>(this));
    // Pass shows and is clickable only when playing is not forced.
    const bool canPass = !mustPlay;
    const int32_t ownerPosition = Position(ownerSeat);
    if (ownerSeat == OwnSeat()) {
        if (own != nullptr) {
            own->SetEnabled(true);
            own->SetAllowedPlays(allowed);
            own->SetOnSelectionChanged(TCardSelectionEvent::Of<&TPaiRoomProcess::HandSelectionChanged>(this));
            own->SetOnPlay(TSpriteNotifyEvent::Of<&TPaiRoomProcess::HandPlay>(this));
            own->SetMustPlay(mustPlay);
        }
        VButtonSprite* play = Form->PlayButton();
        play->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PlayButtonClick>(this);
        play->SetVisible(!allowed.empty());
        play->SetClickable(own != nullptr && own->IsSelectionLegal());
        VButtonSprite* pass = Form->PassButton();
        pass->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PassButtonClick>(this);
        pass->SetVisible(canPass);
        pass->SetClickable(canPass);
    } else if (ownerPosition == 2) {
        VMorvekHandCardSprite* partner = Form->PartnerHand();
        if (partner != nullptr) {
            partner->SetEnabled(true);
            partner->SetAllowedPlays(allowed);
            partner->SetOnSelectionChanged(
                TCardSelectionEvent::Of<&TPaiRoomProcess::PartnerHandSelectionChanged>(this));
            partner->SetOnPlay(TSpriteNotifyEvent::Of<&TPaiRoomProcess::PartnerHandPlay>(this));
            partner->SetMustPlay(mustPlay);
        }
        VButtonSprite* play = Form->SmallPlayButton();
        play->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PartnerPlayButtonClick>(this);
        play->SetVisible(!allowed.empty());
        play->SetClickable(partner != nullptr && partner->IsSelectionLegal());
        VButtonSprite* pass = Form->SmallPassButton();
        pass->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PartnerPassButtonClick>(this);
        pass->SetVisible(canPass);
        pass->SetClickable(canPass);
        if (own != nullptr) own->SetDimmed(true);
    } else {
        if (VMorvekHandCardSprite* partner = Form->PartnerHand()) {
            partner->SetEnabled(false);
            partner->SetOnPlay({});
            partner->SetOnSelectionChanged({});
        }
        for (VButtonSprite* button : {Form->SmallPlayButton(), Form->SmallPassButton()}) {
            button->SetVisible(false);
            button->OnClick = {};
        }
    }
}

// The mark number is unused; any mark of the partner's countdown shows the hint.
void TPaiRoomProcess::PartnerMark(AbstractSprite*, int32_t) {
    if (Form) Form->ShowPlayHint();
}

// Thin adapters from sprite events to the click and selection methods below, dropping the sprite
// arguments.
void TPaiRoomProcess::HandSelectionChanged(AbstractSprite*, VCardSprite*) { SelectionChanged(); }
void TPaiRoomProcess::PartnerHandSelectionChanged(AbstractSprite*, VCardSprite*) { PartnerSelectionChanged(); }
void TPaiRoomProcess::HandPlay(AbstractSprite*) { PlayClick(); }
void TPaiRoomProcess::PartnerHandPlay(AbstractSprite*) { PartnerPlayClick(); }
void TPaiRoomProcess::PlayButtonClick(AbstractSprite*) { PlayClick(); }
void TPaiRoomProcess::PassButtonClick(AbstractSprite*) { PassClick(); }
void TPaiRoomProcess::PartnerPlayButtonClick(AbstractSprite*) { PartnerPlayClick(); }
void TPaiRoomProcess::PartnerPassButtonClick(AbstractSprite*) { PartnerPassClick(); }

// Only in turn mode 1 does the play button follow the selection; in other modes it keeps its
// state.
void TPaiRoomProcess::SelectionChanged() {
    if (!Form) return;
    VMorvekHandCardSprite* hand = Form->OwnHand();
    if (hand == nullptr || hand->GetTurnMode() != 1) return;
    Form->PlayButton()->SetClickable(hand->IsSelectionLegal());
}

void TPaiRoomProcess::PartnerSelectionChanged() {
    if (!Form) return;
    VMorvekHandCardSprite* hand = Form->PartnerHand();
    if (hand == nullptr || hand->GetTurnMode() != 1) return;
    Form->SmallPlayButton()->SetClickable(hand->IsSelectionLegal());
}

// Both big buttons are hidden; for players they are rewired but left unclickable, so the next turn
// only needs to show them and set their state.
void TPaiRoomProcess::HideTurnButtons() {
    if (!Form) return;
    for (VButtonSprite* button : {Form->PlayButton(), Form->PassButton()}) button->SetVisible(false);
    if (IsSpectator()) return;
    VButtonSprite* play = Form->PlayButton();
    play->SetClickable(false);
    play->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PlayButtonClick>(this);
    VButtonSprite* pass = Form->PassButton();
    pass->SetClickable(false);
    pass->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::PassButtonClick>(this);
}

// ---- Plays -------------------------------------------------------------------------------------

void TPaiRoomProcess::ClearPartnerMark() {
    if (!Form) return;
    if (VNGCountDownSprite* countdown = Form->Countdown(2)) countdown->SetOnMark({});
    Form->HidePlayHint();
}

// Stops the side action, the player's countdown and the partner hint, and hides the buttons of
// whoever played, undimming the own hand after a partner play. The desk is filled now; the chain
// then removes the cards from the hand and shown cards, speaks, flies the cards in, plays the
// sound and scatters them.
void TPaiRoomProcess::ShowPlayedCards(int32_t seat, const TCardNoArray& cards) {
    if (!Form) return;
    const int32_t p = Position(seat);
    SetSideAction(nullptr);
    if (VNGCountDownSprite* countdown = Form->Countdown(p)) countdown->Stop();
    ClearPartnerMark();
    if (seat == OwnSeat()) {
        Form->PlayButton()->SetVisible(false);
        Form->PassButton()->SetVisible(false);
    } else if (p == 2) {
        Form->SmallPlayButton()->SetVisible(false);
        Form->SmallPassButton()->SetVisible(false);
        if (VMorvekHandCardSprite* own = Form->OwnHand()) own->SetDimmed(false);
    }
    TActionPtr head = Pause(1);
    // The hand is looked up for each card, and a card is removed from it only while it still has
    // cards; shown cards lose it regardless.
    ActionThen(*head, Step([this, p, cards] {
        for (uint8_t card : cards) {
            VHandCardSprite* hand = Form->Hand(p);
            if (hand != nullptr && hand->CardCount() > 0) hand->RemoveCardByNumber(card);
            if (VMVHandCard_Liang* shown = Form->ShownCards(p)) shown->RemoveCard(card);
        }
    }));
    // The voice is queued only when sound is allowed as the chain is built; the step itself checks
    // again when it runs.
    if (IsSoundAllowed()) ActionThen(*head, QueueCardsVoice(seat, cards, int32_t(cards.size())));
    VDesktopCardsMgr* desk = Form->DeskCards();
    // FlyIn and Scatter return the actions that animate what ShowPlay has just placed, at scale
    // 1.0.
    desk->ShowPlay(p, ShownFaces(cards), 1.0);
    Form->ScoreBoard()->BringCurrentToFront();
    ActionThen(*head, desk->FlyIn(p));
    const int32_t count = int32_t(cards.size());
    ActionThen(*head, Step([this, p, count] { PlayPlaySound(p, count); }));
    ActionThen(*head, desk->Scatter(p));
    if (VMorvekHandCardSprite* partner = Form->PartnerHand()) partner->BringToFront();
    RunAction(std::move(head));
}

// Any number above 54 becomes 0, the value the screen also gives cards it does not show.
TCardNoArray TPaiRoomProcess::ShownFaces(const TCardNoArray& cards) {
    TCardNoArray faces = cards;
    for (uint8_t& card : faces)
        if (card > 54) card = 0;
    return faces;
}

// firstJoker needs card 53 or 54 first; bigJoker needs that and a 54 anywhere: {53, 54} and {54}
// give both, {53} only the first, {3, 54} neither. Sex and folder are copied when the chain is
// built.
TActionPtr TPaiRoomProcess::QueueCardsVoice(int32_t seat, const TCardNoArray& cards, int32_t count) {
    const TPlayer* player = SeatPlayer(seat);
    const uint8_t sex = player != nullptr ? player->GetSex() : 0;
    const std::string folder = player != nullptr ? player->GetSoundFolder() : std::string();
    const bool firstJoker = !cards.empty() && (cards[0] == 53 || cards[0] == 54);
    const bool bigJoker = firstJoker && std::find(cards.begin(), cards.end(), 54) != cards.end();
    TActionPtr head = Pause(1);
    ActionThen(*head, SoundStep([=](TSoundManager& sounds) {
        sounds.PlayCardsVoice(sex, folder, count, firstJoker, bigJoker);
    }));
    return head;
}

// Up to three cards play the seize sound, four to six the bomb, seven or more the dun sound; an
// empty play counts as up to three. Own and partner hands then end their turns even with sound
// off.
void TPaiRoomProcess::PlayPlaySound(int32_t position, int32_t count) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) {
            if (count <= 3)
                sounds->PlaySeizePai();
            else if (count <= 6)
                sounds->PlayBomb();
            else
                sounds->PlayDun();
        }
    if (!Form) return;
    if (position == 0) {
        if (VMorvekHandCardSprite* hand = Form->OwnHand()) hand->EndTurn();
    } else if (position == 2) {
        if (VMorvekHandCardSprite* hand = Form->PartnerHand()) hand->EndTurn();
    }
}

// The first 100 ms sleep runs on the desk itself; its children are then cleared, and 1510 ms later
// every pass sign is hidden. This replaces the current main action.
void TPaiRoomProcess::ClearPlayedCards() {
    if (!Form) return;
    VDesktopCardsMgr* desk = Form->DeskCards();
    TActionPtr head = MakeAction<TAnimationAction>(desk, std::make_unique<VSleepAnimation>(100));
    ActionThen(*head, Step([this] {
        if (VDesktopCardsMgr* cards = Form->DeskCards()) cards->ClearChildren();
    }));
    ActionThen(*head, Pause(1510));
    ActionThen(*head, Step([this] { HidePassSigns(); }));
    RunAction(std::move(head));
}

// The pass bubble replaces the side action and shows the pass sign when it ends; the main action
// becomes a 200 ms pause. A spectator's view stops there; the own seat's or the partner's turn is
// ended and its buttons hidden, and a partner pass undims the own hand.
void TPaiRoomProcess::ShowPass(int32_t seat) {
    if (!Form) return;
    const int32_t p = Position(seat);
    ClearPartnerMark();
    SetSideAction(nullptr);
    if (IsSoundAllowed())
        if (const TPlayer* player = SeatPlayer(seat))
            if (TSoundManager* sounds = Sounds()) sounds->PlayPassVoice(player->GetSex(), player->GetSoundFolder());
    if (VPopupSprite* popup = Form->PassPopup(p)) {
        TActionPtr pop = popup->CreateShowHideAction();
        ActionThen(*pop, Step([this, p] { ShowPassSign(p); }));
        SetSideAction(std::move(pop));
    }
    RunAction(Pause(200));
    if (IsSpectator()) return;
    if (seat == OwnSeat()) {
        if (VMorvekHandCardSprite* hand = Form->OwnHand()) hand->EndTurn();
        Form->PlayButton()->SetVisible(false);
        Form->PassButton()->SetVisible(false);
    } else if (p == 2) {
        if (VMorvekHandCardSprite* hand = Form->PartnerHand()) hand->EndTurn();
        Form->SmallPlayButton()->SetVisible(false);
        Form->SmallPassButton()->SetVisible(false);
        if (VMorvekHandCardSprite* own = Form->OwnHand()) own->SetDimmed(false);
    }
}

// Made on first use for positions 0..3 on the background, hidden and disabled at kPassSignPlaces,
// sent behind the background's other children; made again once the old one is freed. Null without
// a form, a background or a valid position.
VBitmapSprite* TPaiRoomProcess::PassSign(int32_t position) {
    if (!Form || position < 0 || position > 3) return nullptr;
    VBitmapSprite*& sign = passSigns_[size_t(position)];
    if (sign != nullptr && !passSignLives_[size_t(position)].expired()) return sign;
    AbstractSprite* background = Form->Background();
    if (background == nullptr) return nullptr;
    auto made = std::make_unique<VBitmapSprite>();
    made->SetSurface(GetSurface("PassSign"));
    made->SetVisible(false);
    made->SetEnabled(false);
    made->SetPosition(kPassSignPlaces[position].X, kPassSignPlaces[position].Y);
    sign = background->AddChild(std::move(made));
    sign->SendToBack();
    passSignLives_[size_t(position)] = sign->Alive();
    return sign;
}

void TPaiRoomProcess::ShowPassSign(int32_t position) {
    if (VBitmapSprite* sign = PassSign(position)) sign->SetVisible(true);
}

// Only live signs are hidden; none is made here.
void TPaiRoomProcess::HidePassSigns() {
    for (int32_t p = 0; p < 4; ++p)
        if (passSigns_[size_t(p)] != nullptr && !passSignLives_[size_t(p)].expired())
            passSigns_[size_t(p)]->SetVisible(false);
}

// Makes the partner's sign if needed, so a later show finds it in its moved place.
void TPaiRoomProcess::MovePartnerPassSign(int32_t x, int32_t y) {
    if (VBitmapSprite* sign = PassSign(2)) sign->SetPosition(x, y);
}

// Kind 0 sets the seat's place flag: its pass sign and hover area go, its panel slides in without
// the ready mark, and a chain plays the sign sound, shows the flag with value as its frame and
// waits 250 ms. Any other kind announces cards left: another seat whose position flag is 0 gets an
// empty hand filled with backs, then a side action speaks and pops the cards-left and count
// bubbles in turn.
void TPaiRoomProcess::ShowCardCountHint(int32_t seat, int32_t kind, int32_t value) {
    if (!Form) return;
    const int32_t p = Position(seat);
    if (kind == 0) {
        if (p >= 0 && p < 4 && passSigns_[size_t(p)] != nullptr && !passSignLives_[size_t(p)].expired())
            passSigns_[size_t(p)]->SetVisible(false);
        RemoveHoverArea(p);
        if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p)) {
            panel->SlideIn();
            panel->SetReadyShown(false);
        }
        TActionPtr head = SoundStep([](TSoundManager& sounds) { sounds.PlaySign(); });
        ActionThen(*head, Step([this, p, value] { Form->ShowPlaceFlag(p, value); }));
        ActionThen(*head, Pause(250));
        RunAction(std::move(head));
        return;
    }
    RunAction(Pause(200));
    // Only another seat's hand, at a valid position whose flag is 0, is filled, and only while it
    // holds no cards, so a repeat adds none.
    if (seat != OwnSeat() && p >= 0 && p < 4 && PaiShiData->GetPositionFlag(p) == 0) {
        VHandCardSprite* hand = Form->Hand(p);
        if (hand == nullptr) hand = Form->CreateHand(p);
        if (hand != nullptr && hand->CardCount() == 0 && SeatPlayer(seat) != nullptr) {
            const int32_t held = PaiShiData->Players(seat).PaiInfo().CardCount();
            for (int32_t i = 0; i < held; ++i) {
                auto card = Form->MakeRotaryCard(0);
                // Side positions turn their backs 90 degrees.
                if (p == 1 || p == 3) card->SetAngle(90);
                hand->AddCard(std::move(card));
            }
        }
    }
    const TPlayer* player = SeatPlayer(seat);
    const uint8_t sex = player != nullptr ? player->GetSex() : 0;
    const std::string folder = player != nullptr ? player->GetSoundFolder() : std::string();
    TActionPtr side = SoundStep([=](TSoundManager& sounds) { sounds.PlayCardsLeftAnyVoice(sex, folder); });
    if (VPopupSprite* popup = Form->CardsLeftPopup(p)) ActionThen(*side, popup->CreateShowHideAction());
    ActionThen(*side, SoundStep([=](TSoundManager& sounds) { sounds.PlayCardsLeftVoice(sex, value, folder); }));
    if (VPopupSprite* popup = Form->ShowCardCountPopup(p, value)) ActionThen(*side, popup->CreateShowHideAction());
    AddSideAction(std::move(side));
    // The partner's pass sign moves clear of the partner's hand.
    if (p == 2) MovePartnerPassSign(246, 114);
}

// The dun area is sized for n cards 15 pixels apart: width 71 + 15 * (n - 1), so three cards give
// 101 and no cards 71. Position 1's left is 664 - 15n, which keeps its right edge at 720 for any
// n. The pop, the cards moving from hand to area and their way back start together as listeners;
// the return also removes the dun bubble and refreshes the seats.
void TPaiRoomProcess::ShowDun(int32_t seat, int32_t count, const TCardNoArray& cards) {
    if (!Form) return;
    const int32_t p = Position(seat);
    VPopupSprite* popup = Form->ShowDunPopup(p, count);
    if (IsSoundAllowed())
        if (const TPlayer* player = SeatPlayer(seat))
            if (TSoundManager* sounds = Sounds())
                sounds->PlayDunVoice(player->GetSex(), player->GetSoundFolder(), count);
    VHandCardSprite* area = Form->DunArea(p);
    if (area == nullptr) return;
    const int32_t n = int32_t(cards.size());
    area->SetWidth(kCardWidth + 15 * std::max(n - 1, 0));
    if (p == 3) area->SetTop(220);
    if (p == 1) area->SetPosition(664 - 15 * n, 220);
    // The pop, the cards going to the dun area and their way back two seconds later start together.
    TActionPtr head = Pause(1);
    if (popup != nullptr) head->AddListener(popup->CreateShowHideAction());
    head->AddListener(Step([this, p, cards] {
        VHandCardSprite* dun = Form->DunArea(p);
        for (uint8_t card : cards) {
            VHandCardSprite* hand = Form->Hand(p);
            if (hand != nullptr && hand->CardCount() > 0) hand->RemoveCardByNumber(card);
            if (dun != nullptr) dun->AddCard(Form->MakeCard(card > 54 ? 0 : card));
        }
    }));
    TActionPtr back = Pause(2000);
    ActionThen(*back, Step([this, p, seat, cards] {
        Form->RemoveDunPopup(p);
        RefreshSeats();
        VHandCardSprite* dun = Form->DunArea(p);
        VHandCardSprite* hand = Form->Hand(p);
        for (uint8_t card : cards) {
            const uint8_t face = card > 54 ? 0 : card;
            if (dun != nullptr) dun->RemoveCardByNumber(face);
            // Spectators get backs in the hand; players get the faces back, with numbers above 54
            // as 0.
            if (hand != nullptr) hand->AddCard(Form->MakeCard(IsSpectator() ? 0 : face));
        }
        (void)seat;
    }));
    head->AddListener(std::move(back));
    AddSideAction(std::move(head));
}

// Only a show request with a form does anything. Another position's panel hides its detail at once
// and gets a hover area, then the chain shows it again with detail. Side seats get shown cards;
// the partner gets a new hand of 53 x 70 stretched cards, grouped.
void TPaiRoomProcess::ShowHandCards(int32_t seat, bool show, const TCardNoArray& cards) {
    if (!show || !Form) return;
    const int32_t p = Position(seat);
    TActionPtr head = Pause(1);
    if (p != 0) {
        if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p)) panel->SetDetailShown(false);
        CreateHoverArea(p);
        ActionThen(*head, Step([this, p] {
            if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p)) {
                panel->SetVisible(true);
                panel->SetDetailShown(true);
            }
        }));
    }
    if (seat != OwnSeat()) {
        if (p == 1 || p == 3) {
            Form->CreateShownCards(p);
            ActionThen(*head, Step([this, p, cards] {
                if (VMVHandCard_Liang* shown = Form->ShownCards(p))
                    for (uint8_t card : cards) shown->AddCard(card > 54 ? 0 : card);
            }));
        } else if (p == 2) {
            Form->CreateHand(2);
            ActionThen(*head, Pause(100));
            ActionThen(*head, Step([this, cards] {
                VMorvekHandCardSprite* partner = Form->PartnerHand();
                if (partner == nullptr) return;
                partner->SetCardWidth(53);
                partner->SetCardHeight(70);
                MovePartnerPassSign(246, 114);
                for (uint8_t card : cards) {
                    auto face = Form->MakeRotaryCard(card > 54 ? 0 : card);
                    face->SetStretch(true);
                    partner->AddCard(std::move(face));
                }
                partner->SetGroupMode();
            }));
        }
    }
    RunAction(std::move(head));
}

// Positions 1..3 only, and once each while an area exists; it is added to the screen with this
// process as its owner.
void TPaiRoomProcess::CreateHoverArea(int32_t position) {
    if (position < 1 || position > 3 || hoverAreas_[size_t(position)] != nullptr) return;
    auto area = std::make_unique<VHoverAreaSprite>();
    area->SetVisible(true);
    area->SetBounds(kHoverAreas[position]);
    area->Position = position;
    area->Owner = this;
    hoverAreas_[size_t(position)] = AddSprite(std::move(area));
}

// The area is released and forgotten, so CreateHoverArea can make it again.
void TPaiRoomProcess::RemoveHoverArea(int32_t position) {
    if (position < 1 || position > 3 || hoverAreas_[size_t(position)] == nullptr) return;
    hoverAreas_[size_t(position)]->Release();
    hoverAreas_[size_t(position)] = nullptr;
}

// Position must be 1..3, as the areas hold. Entering slides the panel out and narrows the area to
// it: position 1's left becomes 652, position 3's width 152, position 2's height 88. Leaving
// slides the panel in and restores the full bounds from kHoverAreas.
void TPaiRoomProcess::HoverChanged(int32_t position, bool inside) {
    VHoverAreaSprite* area = hoverAreas_[size_t(position)];
    if (area == nullptr) return;
    VRoomPlayerInfoSprite* panel = Form ? Form->SeatPanel(position) : nullptr;
    TRect bounds = kHoverAreas[position];
    if (inside) {
        if (panel != nullptr) panel->SlideOut();
        if (position == 1) bounds.Left = 652;
        if (position == 3) bounds.Right = bounds.Left + 152;
        if (position == 2) bounds.Bottom = bounds.Top + 88;
    } else if (panel != nullptr) {
        panel->SlideIn();
    }
    area->SetBounds(bounds);
}

// Turns the rectangle into position and size: {10, 20, 60, 80} gives 50 x 60 at 10, 20.
void TPaiRoomProcess::VHoverAreaSprite::SetBounds(const TRect& rect) {
    SetPosition(rect.Left, rect.Top);
    SetWidth(rect.Right - rect.Left);
    SetHeight(rect.Bottom - rect.Top);
}

// The base class handles the event first; the owner is told after.
void TPaiRoomProcess::VHoverAreaSprite::MouseEnter() {
    AbstractSprite::MouseEnter();
    if (Owner != nullptr) Owner->HoverChanged(Position, true);
}

void TPaiRoomProcess::VHoverAreaSprite::MouseLeave() {
    AbstractSprite::MouseLeave();
    if (Owner != nullptr) Owner->HoverChanged(Position, false);
}

// Each dun area with cards empties after 1000 ms. With none, the main action is only the 1 ms
// pause. The seat's score animation replaces the side action only after ShowPoints has started
// scoring; the score sound plays only when the value grew.
void TPaiRoomProcess::ShowAchievement(int32_t seat, int32_t value, bool grew) {
    if (!Form) return;
    TActionPtr head = Pause(1);
    // The areas empty together; the main action ends with the last of them.
    std::vector<TActionPtr> clears;
    for (int32_t p = 0; p < 4; ++p) {
        if (!Form->DunAreaHasCards(p)) continue;
        TActionPtr clear = Pause(1000);
        ActionThen(*clear, Step([this, p] {
            if (VHandCardSprite* area = Form->DunArea(p)) area->Clear();
        }));
        clears.push_back(std::move(clear));
    }
    for (size_t i = 0; i < clears.size(); ++i) {
        if (i + 1 < clears.size())
            head->AddListener(std::move(clears[i]));
        else
            ActionThen(*head, std::move(clears[i]));
    }
    if (scoreStarted_) SetSideAction(Form->ScoreBoard()->AnimateSeatScore(Position(seat), value));
    RunAction(std::move(head));
    if (grew && IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayFenMove();
}

// Zero or negative points neither animate nor start the scoring, so ShowAchievement keeps skipping
// its animation.
void TPaiRoomProcess::ShowPoints(int32_t points) {
    if (points <= 0 || !Form) return;
    scoreStarted_ = true;
    SetSideAction(Form->ScoreBoard()->AnimateScoreTo(points));
}

// ---- Round end ---------------------------------------------------------------------------------

void TPaiRoomProcess::ShowRoundResult(int32_t seat, bool kind, bool final, const TIntegerArray&) {
    if (!Form) return;
    SetSideAction(nullptr);
    // Scores by view position; a seat outside 0..3 is dropped and its entry stays 0.
    std::array<int64_t, 4> scores{};
    for (int32_t s = 0; s < std::min(PaiShiData->PlayerCount(), TPaiShiData::kSeatCount); ++s) {
        const int32_t p = Position(s);
        if (p >= 0 && p < 4) scores[size_t(p)] = PaiShiData->Players(s).Counter;
    }
    MovePartnerPassSign(kPassSignPlaces[2].X, kPassSignPlaces[2].Y);
    for (int32_t p = 0; p < 4; ++p) {
        if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p)) {
            if (VBitmapSprite* flag = panel->GetLiangPaiFlag()) flag->SetVisible(false);
            if (VBitmapSprite* flag = panel->GetDunFlag()) flag->SetVisible(false);
            if (VStrMotiveFrame* mark = panel->GetTurnMark()) mark->Stop();
            panel->SlideIn();
        }
        if (VNGCountDownSprite* countdown = Form->Countdown(p)) countdown->Stop();
        RemoveHoverArea(p);
        if (passSigns_[size_t(p)] != nullptr && !passSignLives_[size_t(p)].expired())
            passSigns_[size_t(p)]->SetVisible(false);
    }
    Form->LPSelect()->SetState(0);
    if (final) Form->RemoveServerReplace();

    TActionPtr head = Pause(1);
    for (int32_t s : PaiShiData->SeatList)
        if (SeatPlayer(s) != nullptr) head->AddListener(ShowSeatCards(s));
    ActionThen(*head, Pause(1500));
    // Kind is the double win: no base cards then.
    if (!kind) ActionThen(*head, ShowBaseCards());
    if (IsSoundAllowed() && kind) ActionThen(*head, Step([this] { PlayResultVoice(); }));
    if (final) {
        ActionThen(*head, Pause(10));
        ActionThen(*head, SoundStep([this](TSoundManager& sounds) {
            const bool ours = PaiShiData->OwnTeamWins != 0;
            // The own team's win speaks for positions 0 and 2; otherwise for 3 and 1.
            for (int32_t p : {ours ? 0 : 3, ours ? 2 : 1}) {
                const int32_t s = PaiShiData->SeatAtPosition(p);
                if (const TPlayer* player = SeatPlayer(s)) sounds.PlayWinnerVoice(player->GetSex());
            }
        }));
    }
    VPlayerScoreMgr* board = Form->ScoreBoard();
    if (kind)
        ActionThen(*head, board->ShowDoubleWin(seat != OwnSeat()));
    else
        ActionThen(*head, board->ShowRoundScores(scores, final, PaiShiData->OwnTeamScore, PaiShiData->OtherTeamScore));
    if (!final) {
        const int32_t resultPosition = Position(seat);
        ActionThen(*head, Step([this] {
            if (VPlayerScoreMgr* scores = Form->ScoreBoard()) scores->StartSeatAnimations(30000);
        }));
        ActionThen(*head, Pause(1));
        ActionThen(*head, Step([this, resultPosition] { Form->ClearOtherPlaceFlags(resultPosition); }));
    }
    RunAction(std::move(head));
}

// Moves the dun area for the side positions, makes the hand anew and, for the last-place seat,
// shows place flag 3. The cards are laid into the dun area 10 ms apart, point cards tinted, and
// the tally number is kept centred as the area widens; after a second the number is released.
TActionPtr TPaiRoomProcess::ShowSeatCards(int32_t seat) {
    const int32_t p = Position(seat);
    VHandCardSprite* area = Form->DunArea(p);
    if (area != nullptr) {
        if (p == 3) area->SetPosition(120, 220);
        if (p == 1) area->SetTop(180);
    }
    TActionPtr head = Pause(1);
    ActionThen(*head, Step([this, p] { Form->CreateHand(p); }));
    if (pairoom::LastPlaceSeat(*PaiShiData) == seat) ActionThen(*head, Step([this, p] { Form->ShowPlaceFlag(p, 3); }));
    const TCardNoArray cards = PaiShiData->Players(seat).PaiInfo().Cards;
    const int32_t tally = pairoom::PointTally(cards);
    const bool withTally = pairoom::PointTallyShown(*PaiShiData) && tally > 0;
    // Shared between steps, since the number exists only once its step has run.
    auto number = std::make_shared<AbstractSprite*>(nullptr);
    if (withTally)
        ActionThen(*head, Step([this, p, tally, number] {
            VHandCardSprite* dun = Form->DunArea(p);
            if (dun == nullptr) return;
            auto made = MakePointsNumber(tally);
            made->SetLeft((dun->GetWidth() - made->GetWidth()) / 2);
            *number = dun->AddChild(std::move(made));
        }));
    for (size_t i = 0; i < cards.size(); ++i) {
        const uint8_t card = cards[i] > 54 ? 0 : cards[i];
        ActionThen(*head, Step([this, p, i, card, number] {
            VHandCardSprite* dun = Form->DunArea(p);
            if (dun == nullptr) return;
            auto face = Form->MakeCard(card);
            if (pairoom::IsPointCard(card)) face->SetTint(ColorToColor32(kPointCardTint));
            // A side area grows with each card: card i gives width 71 + 15i, and position 1's left
            // 720 minus that width keeps its right edge at 720.
            if (p == 1 || p == 3) dun->SetWidth(kCardWidth + 15 * int32_t(i));
            if (p == 1) dun->SetLeft(720 - dun->GetWidth());
            if (*number != nullptr) (*number)->SetLeft((dun->GetWidth() - (*number)->GetWidth()) / 2);
            dun->AddCard(std::move(face));
        }));
        ActionThen(*head, Pause(10));
    }
    ActionThen(*head, Pause(1000));
    ActionThen(*head, Step([number] {
        if (*number != nullptr) (*number)->Release();
        *number = nullptr;
    }));
    return head;
}

// Disabled, so it takes no input over the cards.
std::unique_ptr<VBmpNumberSprite> TPaiRoomProcess::MakePointsNumber(int64_t value) {
    auto number = std::make_unique<VBmpNumberSprite>(GetClip("CurScore"), value);
    number->SetEnabled(false);
    number->SetAlignment(2);
    return number;
}

// The first step empties every dun area, removes the deck and adds the base cards' tally number
// when shown. Each base card follows 100 ms apart, point cards tinted; after a second the area is
// removed, then one more second passes.
TActionPtr TPaiRoomProcess::ShowBaseCards() {
    TActionPtr head = Pause(1);
    ActionThen(*head, Step([this] {
        for (int32_t p = 0; p < 4; ++p)
            if (Form->DunAreaHasCards(p)) Form->DunArea(p)->Clear();
        Form->RemoveDeck();
        VHandCardSprite* area = Form->BaseCardArea();
        const int32_t tally = pairoom::PointTally(PaiShiData->BaseCards);
        if (area != nullptr && pairoom::PointTallyShown(*PaiShiData) && tally > 0) {
            auto number = MakePointsNumber(tally);
            number->SetLeft((area->GetWidth() - number->GetWidth()) / 2);
            area->AddChild(std::move(number));
        }
    }));
    for (uint8_t raw : PaiShiData->BaseCards) {
        const uint8_t card = raw > 54 ? 0 : raw;
        ActionThen(*head, Step([this, card] {
            VHandCardSprite* area = Form->BaseCardArea();
            if (area == nullptr) return;
            auto face = Form->MakeCard(card);
            if (pairoom::IsPointCard(card)) face->SetTint(ColorToColor32(kPointCardTint));
            area->AddCard(std::move(face));
        }));
        ActionThen(*head, Pause(100));
    }
    ActionThen(*head, Pause(1000));
    ActionThen(*head, Step([this] { Form->RemoveBaseCardArea(); }));
    ActionThen(*head, Pause(1000));
    return head;
}

// A random 0 or 1 is passed as the first argument, with the own folder or an empty one.
void TPaiRoomProcess::PlayResultVoice() {
    if (!IsSoundAllowed()) return;
    const TPlayer* me = SeatPlayer(OwnSeat());
    if (TSoundManager* sounds = Sounds())
        sounds->PlayOtherVoice1(uint8_t(SoundRandom(2)), me != nullptr ? me->GetSoundFolder() : std::string());
}

void TPaiRoomProcess::PlayNoWinnerVoice() {
    if (!IsSoundAllowed()) return;
    const TPlayer* me = SeatPlayer(OwnSeat());
    if (TSoundManager* sounds = Sounds())
        sounds->PlayOtherVoice2(uint8_t(SoundRandom(2)), me != nullptr ? me->GetSoundFolder() : std::string());
}

// Each change gets a number on its seat's panel with timings of 200, 2000 and 1000 ms, released at
// the end while still alive; a seat without a panel is skipped. The main action is the coins'
// flight then 1500 ms.
void TPaiRoomProcess::ShowMoneyChanges(const TXiaYuDataArray& changes) {
    if (!Form) return;
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayMove();
    for (const TXiaYuData& change : changes) {
        const int32_t p = Position(change.Seat);
        VRoomPlayerInfoSprite* panel = Form->SeatPanel(p);
        if (panel == nullptr) continue;
        VShowHideSprite* number = panel->AddChild(MakeMoneyNumber(change.Change));
        number->SetPosition(kMoneyPlaces[p].X, kMoneyPlaces[p].Y);
        TActionPtr fade = number->CreateShowHideAction(200, 2000, 1000);
        const std::weak_ptr<void> life = number->Alive();
        ActionThen(*fade, Step([number, life] {
            if (!life.expired()) number->Release();
        }));
        AddSideAction(std::move(fade));
    }
    TActionPtr head = Pause(1);
    ActionThen(*head, ShowCoins(changes));
    ActionThen(*head, Pause(1500));
    RunAction(std::move(head));
}

std::unique_ptr<VShowHideSprite> TPaiRoomProcess::MakeMoneyNumber(int64_t amount) {
    // A plain sprite: a bitmap sprite without a picture fills its rectangle with transparent
    // black, unblended, and the number would float on a black box.
    auto holder = std::make_unique<AbstractSprite>();
    holder->SetWidth(200);
    holder->SetHeight(30);
    auto number = std::make_unique<VBmpNumberSprite>(GetClip(amount < 0 ? "LoseJinBiMoney" : "WinJinBiMoney"), amount);
    number->SetWidth(120);
    number->SetHeight(30);
    number->SetDigitAdvance(20);
    number->SetShowPlus(true);
    number->SetAlignment(2);
    holder->AddChild(std::move(number));
    return std::make_unique<VShowHideSprite>(std::move(holder));
}

// The coins go to the first seat that gained. With none, or its position outside 0..3, or no
// background, only the 300 ms pause is returned. Each losing seat sends a holder of CoinCount
// coins, each offset by SoundRandom(10) in a random direction on both axes, from its origin to the
// target's over 800 ms; the flights are listeners of the opening pause, and 2000 ms follow it.
TActionPtr TPaiRoomProcess::ShowCoins(const TXiaYuDataArray& changes) {
    TActionPtr head = Pause(300);
    int32_t target = -1;
    for (const TXiaYuData& change : changes)
        if (change.Change > 0) {
            target = Position(change.Seat);
            break;
        }
    if (target < 0 || target > 3) return head;
    AbstractSprite* background = Form->Background();
    if (background == nullptr) return head;
    // An empty step used only to start the flights together.
    TActionPtr flights = Step([] {});
    for (const TXiaYuData& change : changes) {
        if (change.Change >= 0) continue;
        const int32_t p = Position(change.Seat);
        if (p < 0 || p > 3) continue;
        auto holder = std::make_unique<VBitmapSprite>();
        holder->SetEnabled(false);
        const int32_t coins = pairoom::CoinCount(change.Change, PaiShiData->HallValue);
        for (int32_t i = 0; i < coins; ++i) {
            auto coin = std::make_unique<VBitmapSprite>();
            coin->SetSurface(GetSurface("JinBi"));
            const int32_t sx = SoundRandom(2) == 0 ? 1 : -1, sy = SoundRandom(2) == 0 ? 1 : -1;
            coin->SetPosition(SoundRandom(10) * sx, SoundRandom(10) * sy);
            holder->AddChild(std::move(coin));
        }
        flights->AddListener(MakeAction<TMoveAction>(background, std::move(holder), kCoinOrigins[p].X,
                                                     kCoinOrigins[p].Y, kCoinOrigins[target].X, kCoinOrigins[target].Y,
                                                     800, true));
    }
    head->AddListener(std::move(flights));
    ActionThen(*head, Pause(800));
    ActionThen(*head, Pause(1200));
    return head;
}

// One fee bubble per position, each its own side action; the main action is an 800 ms pause.
void TPaiRoomProcess::ShowServiceFee(int64_t fee) {
    if (!Form) return;
    for (int32_t p = 0; p < 4; ++p)
        if (VPopupSprite* popup = Form->ShowFeePopup(p, fee)) AddSideAction(popup->CreateShowHideAction());
    RunAction(Pause(800));
}

// The deuce runs as the main action for 2 s, and a continue button with the table's timeout ends
// the screen when clicked.
void TPaiRoomProcess::ShowNoWinner() {
    if (!Form) return;
    PlayNoWinnerVoice();
    RunAction(Form->ScoreBoard()->ShowDeuce(2000));
    auto button = VContinuePlaySprite::Create<VZMContinuePlaySprite>(GetGameBase(), PaiShiData->ContinueTimeout);
    button->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::ContinueClick>(this);
    continueButton_ = AddSprite(std::move(button));
    if (ReplayControls != nullptr) ReplayControls->BringToFront();
}

void TPaiRoomProcess::ContinueClick(AbstractSprite*) { Finish(); }

// ---- Show-card flow, quick talk --------------------------------------------------------------

void TPaiRoomProcess::ShowLiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) {
    if (!Form) return;
    VLPSelectSprite* selector = Form->LPSelect();
    selector->SetOnChoice(TLPChoiceEvent::Of<&TPaiRoomProcess::SelectorChoice>(this));
    selector->SetState(mode);
    VLPCountDownSprite* countdown = selector->GetCountDown();
    if (countdown == nullptr) return;
    const std::optional<int32_t> seconds = pairoom::ShowCardSecondsLeft(timeLimit, tick, Now());
    if (!seconds) {
        // No time at all: nothing starts, and no countdown stands there at "00".
        countdown->Stop();
    } else if (*seconds <= 0) {
        // Under a second: a count started at 0 would never time out; the choice ends as its
        // time-out ends it.
        selector->SetState(0);
    } else {
        countdown->Start(*seconds, kCountdownWarning, 2, 1000);
    }
}

// The mode argument is ignored; this always opens the selector in state 8.
void TPaiRoomProcess::ShowLiangPaiSelect(int32_t, uint32_t tick, int64_t timeLimit) {
    ShowLiangPaiQuestionSelect(8, tick, timeLimit);
}

void TPaiRoomProcess::SelectorChoice(int32_t choice, AbstractSprite*) { LiangPaiChoice(choice); }

// Kinds outside 1..3 do nothing; kind 1 plays the asking voice and kinds 2 and 3 the answer voice,
// told whether the kind is 2.
void TPaiRoomProcess::ShowLiangPaiQuestion(int32_t seat, int32_t kind) {
    if (!Form || kind < 1 || kind > 3) return;
    const TPlayer* player = SeatPlayer(seat);
    if (IsSoundAllowed() && player != nullptr)
        if (TSoundManager* sounds = Sounds()) {
            if (kind == 1)
                sounds->PlayLiangPaiAskVoice(player->GetSex(), player->GetSoundFolder());
            else
                sounds->PlayLiangPaiAnswerVoice(player->GetSex(), kind == 2, player->GetSoundFolder());
        }
    if (VPopupSprite* popup = Form->ShowLiangPaiPopup(Position(seat), kind))
        AddSideAction(popup->CreateShowHideAction());
}

// The kind 9 bubble runs as the main action; for the own seat or the partner it ends by showing
// the panel's flag.
void TPaiRoomProcess::ShowLiangPaiAnswer(int32_t seat) {
    if (!Form) return;
    const int32_t p = Position(seat);
    VPopupSprite* popup = Form->ShowLiangPaiPopup(p, 9);
    if (IsSoundAllowed())
        if (const TPlayer* player = SeatPlayer(seat))
            if (TSoundManager* sounds = Sounds())
                sounds->PlayLiangPaiShowVoice(player->GetSex(), player->GetSoundFolder());
    if (popup == nullptr) return;
    TActionPtr pop = popup->CreateShowHideAction();
    if (p == 0 || p == 2)
        ActionThen(*pop, Step([this, p] {
            if (VRoomPlayerInfoSprite* panel = Form->SeatPanel(p))
                if (VBitmapSprite* flag = panel->GetLiangPaiFlag()) flag->SetVisible(true);
        }));
    RunAction(std::move(pop));
}

// Question and answer bubbles run as self-freeing side actions, so several can show at once.
void TPaiRoomProcess::ShowPopQuestion(int32_t seat, int32_t question) {
    if (!Form) return;
    if (IsSoundAllowed())
        if (const TPlayer* player = SeatPlayer(seat))
            if (TSoundManager* sounds = Sounds())
                sounds->PlayQuestionVoice(player->GetSex(), player->GetSoundFolder(), question);
    if (VPopupSprite* popup = Form->ShowQuestionPopup(Position(seat), question))
        AddSideAction(popup->CreateShowHideAction());
}

void TPaiRoomProcess::ShowPopAnswer(int32_t seat, int32_t answer) {
    if (!Form) return;
    if (IsSoundAllowed())
        if (const TPlayer* player = SeatPlayer(seat))
            if (TSoundManager* sounds = Sounds())
                sounds->PlayAnswerVoice(player->GetSex(), player->GetSoundFolder(), answer);
    if (VPopupSprite* popup = Form->ShowAnswerPopup(Position(seat), answer))
        AddSideAction(popup->CreateShowHideAction());
}

void TPaiRoomProcess::QuickButtonPressed(VPaiRoomForm*, AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlaySkip();
}

void TPaiRoomProcess::QuickItemHover(AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton2();
}

// ---- Extras ------------------------------------------------------------------------------------

void TPaiRoomProcess::ShowMissionPanel() {
    TNewPlayerMissionData* mission = PaiShiData->MissionData;
    if (mission == nullptr) return;
    if (MissionButton == nullptr) {
        auto button = std::make_unique<VLeadTask_BtnEvolve>(GetGameBase());
        button->SetPosition(kMissionButtonPlace.X, kMissionButtonPlace.Y);
        button->OnClick = TSpriteNotifyEvent::Of<&TPaiRoomProcess::MissionButtonClick>(this);
        button->OnMouseEnter = TSpriteNotifyEvent::Of<&TPaiRoomProcess::MissionButtonEnter>(this);
        button->OnMouseLeave = TSpriteNotifyEvent::Of<&TPaiRoomProcess::MissionButtonLeave>(this);
        button->SetVisible(!ReplayPlaying());
        MissionButton = AddSprite(std::move(button));
    }
    const TNPMTaskData& task = mission->CurrentTask;
    MissionButton->SetTimeLeft(int64_t(task.Remaining) + task.Stamp - int64_t(Now()));
    if (MissionPanel == nullptr) {
        auto panel = std::make_unique<VLeadTask_Evolve>(GetGameBase(), kMissionPanelSlideMs, kMissionPanelDistance);
        panel->SetPosition(kMissionPanelPlace.X, kMissionPanelPlace.Y);
        panel->SetVisible(!ReplayPlaying());
        panel->SetOnButtonClick(TSpriteNotifyEvent::Of<&TPaiRoomProcess::MissionPanelSound>(this));
        MissionPanel = AddSprite(std::move(panel));
    }
    RefreshMissionPanel();
}

void TPaiRoomProcess::RefreshMissionPanel() {
    if (MissionPanel == nullptr || PaiShiData->MissionData == nullptr) return;
    const TNPMTaskData& task = PaiShiData->MissionData->CurrentTask;
    MissionPanel->SetConditionText(task.Condition);
    MissionPanel->SetProgressText(task.Progress);
    MissionPanel->SetPrizeText(task.PrizeText);
}

void TPaiRoomProcess::MissionButtonClick(AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayTaskFrame();
    // Without a panel only the sound plays.
    if (MissionPanel == nullptr) return;
    // The panel's own state: it is made open, and its own button closes it.
    if (MissionPanel->IsShown())
        MissionPanel->Hide();
    else
        MissionPanel->Show();
}

void TPaiRoomProcess::MissionButtonEnter(AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton2();
    if (DocCommands != nullptr) DocCommands->ChangeCursor(1);
}

void TPaiRoomProcess::MissionButtonLeave(AbstractSprite*) {
    if (DocCommands != nullptr) DocCommands->ChangeCursor(0);
}

void TPaiRoomProcess::MissionPanelSound(AbstractSprite*) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayTaskFrame();
}

// A gained point plays its sound and shows the sign with timings of 800, 1500 and 800 ms, released
// at the end while alive; the button's time left is recomputed from the new stamp and remaining
// time.
void TPaiRoomProcess::ShowMissionEvolve(uint32_t stamp, int32_t remaining, bool pointGained) {
    RefreshMissionPanel();
    if (pointGained) {
        if (IsSoundAllowed())
            if (TSoundManager* sounds = Sounds()) sounds->PlayGetPoint();
        VShowHideSprite* sign = MakeGainPointSign();
        const std::weak_ptr<void> life = sign->Alive();
        TActionPtr fade = sign->CreateShowHideAction(800, 1500, 800);
        ActionThen(*fade, Step([sign, life] {
            if (!life.expired()) sign->Release();
        }));
        AddSideAction(std::move(fade));
    }
    if (MissionButton != nullptr) MissionButton->SetTimeLeft(int64_t(stamp) + remaining - int64_t(Now()));
}

// A 160 x 50 picture with the number 1 drawn at 52, 11, placed at 320, 370 on the screen.
VShowHideSprite* TPaiRoomProcess::MakeGainPointSign() {
    auto picture = std::make_unique<VBitmapSprite>();
    picture->SetSurface(GetSurface("MissionGainPoint"));
    picture->SetWidth(160);
    picture->SetHeight(50);
    picture->SetEnabled(false);
    auto number = std::make_unique<VBmpNumberSprite>(GetClip("MissionGainPointNum"), 1);
    number->SetPosition(52, 11);
    number->SetWidth(57);
    number->SetHeight(30);
    number->SetDigitAdvance(20);
    number->SetShowPlus(false);
    number->SetAlignment(2);
    picture->AddChild(std::move(number));
    auto sign = std::make_unique<VShowHideSprite>(std::move(picture));
    sign->SetPosition(320, 370);
    return AddSprite(std::move(sign));
}

// The banner starts at 380, 350 on the background. A failed mission also hides its button and
// panel.
void TPaiRoomProcess::ShowMissionResult(bool success) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayTaskResult(success);
    if (Form)
        if (AbstractSprite* background = Form->Background()) {
            auto banner = std::make_unique<TTaskStateSprite>(GetClip(success ? "TaskSucc" : "TaskFail"), true,
                                                             GetClip("TaskSuccBgLight"));
            background->AddChild(std::move(banner))->Start(380, 350);
        }
    if (success) return;
    if (MissionButton != nullptr) MissionButton->SetVisible(false);
    if (MissionPanel != nullptr) MissionPanel->SetVisible(false);
}

// The own seat with mission data uses the mission's effect instead of the player's. The effect
// picture shows while its code is set and time is left: start 1000, duration 5000 and now 5500
// leave 500 ms; otherwise the avatar is shown.
void TPaiRoomProcess::ShowVisualizeEffect(int32_t seat) {
    if (!Form) return;
    const TPlayer* player = SeatPlayer(seat);
    VRoomPlayerInfoSprite* panel = Form->SeatPanel(Position(seat));
    if (player == nullptr || panel == nullptr) return;
    const TVisualizeEffectData* effect = &player->VisualizeEffect;
    if (seat == OwnSeat() && PaiShiData->MissionData != nullptr) effect = &PaiShiData->MissionData->OwnEffect;
    const int64_t left = int64_t(effect->StartTick) + effect->Duration - int64_t(Now());
    if (!effect->EffectCode.empty() && left > 0)
        panel->SetPropPortrait(pairoom::EffectPictureName(effect->EffectCode));
    else
        panel->SetVisualize(player->GetAvatar());
}

// Only an invite addressed to the own seat asks; the reply carries the answer with the invite's
// names.
void TPaiRoomProcess::ShowConsortiaInvite(const std::string& inviter, const std::string& guild,
                                          const std::string& invitee, const std::string& text) {
    const int32_t seat = PaiShiData->SeatOf(invitee);
    if (seat < 0 || seat != OwnSeat()) return;
    const std::string box = "{\\\\style=\\c$98E1FF}" + EscapeMarkup(text) + " {\\\\style=\\c$7C89ED}" +
                            EscapeMarkup(inviter) + "{\\\\style=\\c$D3D5E1}邀请你加入{\\\\style=\\c$FB85FD}" +
                            EscapeMarkup(guild) + "{\\\\style=\\c$D3D5E1}公会，同意吗？";
    const std::weak_ptr<void> alive = Alive();
    const bool ok = ShowConfirmBox(box);
    // The box's loop may have ended this screen.
    if (alive.expired() || DocCommands == nullptr) return;
    DocCommands->SendConsortiaReplyInvite(inviter, guild, invitee, ok);
}

// ---- The player's actions --------------------------------------------------------------------

void TPaiRoomProcess::StartClick() {
    if (DocCommands == nullptr) return;
    DocCommands->QijuStart(PaiShiData->RoomId, OwnSeat());
}

void TPaiRoomProcess::LeaveTable() {
    if (DocCommands == nullptr) return;
    DocCommands->QijuPlayerOut(PaiShiData->RoomId, PaiShiData->MyName, OwnSeat());
}

void TPaiRoomProcess::PassClick() {
    if (DocCommands == nullptr) return;
    // The own seat is both the acting seat and the seat passing.
    DocCommands->SendPass(PaiShiData->RoomId, OwnSeat(), OwnSeat(), PaiShiData->RoundText);
}

void TPaiRoomProcess::PartnerPassClick() {
    if (DocCommands == nullptr) return;
    // The acting seat is the own seat; the seat passing is the partner's, at position 2.
    DocCommands->SendPass(PaiShiData->RoomId, OwnSeat(), PaiShiData->SeatAtPosition(2), PaiShiData->RoundText);
}

// Legality is checked again at click time, so a stale click with an illegal selection sends
// nothing.
void TPaiRoomProcess::PlayClick() {
    if (DocCommands == nullptr || !Form) return;
    VMorvekHandCardSprite* hand = Form->OwnHand();
    if (hand == nullptr || !hand->IsSelectionLegal()) return;
    DocCommands->SendPlayCards(PaiShiData->RoomId, OwnSeat(), OwnSeat(), PaiShiData->RoundText,
                               hand->GetSelectedCards());
}

void TPaiRoomProcess::PartnerPlayClick() {
    if (DocCommands == nullptr || !Form) return;
    VMorvekHandCardSprite* hand = Form->PartnerHand();
    if (hand == nullptr || !hand->IsSelectionLegal()) return;
    DocCommands->SendPlayCards(PaiShiData->RoomId, OwnSeat(), PaiShiData->SeatAtPosition(2), PaiShiData->RoundText,
                               hand->GetSelectedCards());
}

void TPaiRoomProcess::QuestionChosen(int32_t item) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton4();
    // The item narrows to 8 bits; the panel fades out whether or not the message went.
    if (DocCommands != nullptr) DocCommands->SendPopQuestionSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(item));
    if (Form)
        if (VShortCut_Question* panel = Form->QuestionPanel()) panel->FadeOut();
}

void TPaiRoomProcess::AnswerChosen(int32_t item) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton4();
    if (DocCommands != nullptr) DocCommands->SendPopAnswerSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(item));
    if (Form)
        if (VShortCut_Answer* panel = Form->AnswerPanel()) panel->FadeOut();
}

// Choices 1..3 answer the question; 6 and 7 send show-card 1 and 0; any other choice sends
// nothing.
void TPaiRoomProcess::LiangPaiChoice(int32_t choice) {
    if (DocCommands == nullptr) return;
    if (choice >= 1 && choice <= 3)
        DocCommands->SendLiangPaiQuestionSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(choice));
    else if (choice == 6)
        DocCommands->SendLiangPaiSelect(PaiShiData->RoomId, OwnSeat(), 1);
    else if (choice == 7)
        DocCommands->SendLiangPaiSelect(PaiShiData->RoomId, OwnSeat(), 0);
}

// Hands are emptied and the big buttons removed at once; the chain plays the win or lose sound,
// waits a second and then posts the settlement message, so the settlement starts from the message
// loop rather than inside this action's functor.
void TPaiRoomProcess::FinishGame() {
    if (Form) {
        for (int32_t p = 0; p < TPaiShiData::kSeatCount; ++p)
            if (VHandCardSprite* hand = Form->Hand(p)) hand->Clear();
        Form->RemovePlayButton();
        Form->RemovePassButton();
    }
    TActionPtr head = Pause(100);
    ActionThen(*head, SoundStep([this](TSoundManager& sounds) {
        if (PaiShiData->OwnTeamWins != 0)
            sounds.PlayVictory();
        else
            sounds.PlayLose();
    }));
    ActionThen(*head, Pause(1000));
    const int32_t timeout = PaiShiData->ContinueTimeout;
    // The timeout goes through 32 bits unsigned, so -1 is posted as 0xFFFFFFFF and read back as
    // -1.
    ActionThen(*head, Step([this, timeout] { PostMessage(WMShowSettlement, uintptr_t(uint32_t(timeout)), 0); }));
    RunAction(std::move(head));
}

// Only one settlement is made; a repeated message is ignored. It takes the sound permission as it
// is at this moment.
void TPaiRoomProcess::WMShowSettlementMessage(int32_t continueTimeout) {
    if (BalanceProcess) return;
    BalanceProcess = std::make_unique<TBalanceProcess>(GetOwner(), GetScreen(), PaiShiData, IsSoundAllowed(),
                                                       continueTimeout, GetScreen()->GetClock());
    // The settlement's end is this screen's end: the document builds the next table.
    BalanceProcess->SetOnFinish(TProcessFinishEvent::Of<&TPaiRoomProcess::BalanceFinished>(this));
    BalanceProcess->Start();
}

void TPaiRoomProcess::BalanceFinished(TProcessCtrl*) { Finish(); }

// The factory gives nothing when the screen or the table data is null.
TPaiRoomScreenFactory PaiRoomScreenFactory() {
    return [](VObject* owner, AbstractScreen* screen, TPaiShiData* data,
              TTestDelay* probe) -> std::unique_ptr<IPaiRoomScreen> {
        if (screen == nullptr || data == nullptr) return nullptr;
        return std::make_unique<TPaiRoomProcess>(owner, screen, data, probe);
    };
}

}  // namespace morvek
