#include "table/PaiRoomProcess.h"

#include <algorithm>
#include <limits>

#include "foundation/Method.h"
#include "platform/TextCase.h"
#include "platform/Window.h"
#include "sprites/Animations.h"
#include "sprites/MemoSprite.h"
#include "sprites/ScreenInter.h"
#include "sprites/q_Impl.h"
#include "table/CardType.h"
#include "table/SoundManager.h"
#include "table/WorkBox.h"

namespace morvek {

namespace pairoom {

namespace {

int32_t ClampToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string PlayerName(const std::string& name) {
    const std::string escaped = EscapeMarkup(name);
    return "{\\\\playername=" + escaped + "}" + escaped + "{//}";
}

}  // namespace

std::optional<int32_t> CountdownSecondsLeft(int64_t length, uint32_t startTick, uint32_t now) {
    const int64_t elapsed = int64_t(uint32_t(now - startTick));
    if (elapsed >= length) return std::nullopt;
    return ClampToInt32((length - elapsed) / 1000);
}

std::optional<int32_t> ShowCardSecondsLeft(int64_t limit, uint32_t startTick, uint32_t now) {
    const int64_t elapsed = int64_t(uint32_t(now - startTick));
    // elapsed + 500 cannot overflow: elapsed is below 2^32.
    if (limit <= elapsed + 500) return std::nullopt;
    return ClampToInt32((limit - elapsed) / 1000);
}

int32_t CoinCount(int64_t amount, int32_t bet) {
    if (bet <= 0) return 1;
    __int128 magnitude = amount;
    if (magnitude < 0) magnitude = -magnitude;
    const __int128 coins = magnitude * 10 / (__int128(3) * bet);
    return coins > kMaxCoinsPerHolder ? kMaxCoinsPerHolder : int32_t(coins);
}

bool IsPointCard(uint8_t card) {
    const int32_t rank = CardRank(card);
    return card >= 1 && card <= 52 && (rank == 5 || rank == 10 || rank == 13);
}

int32_t PointTally(const TCardNoArray& cards) {
    int32_t tally = 0;
    for (uint8_t card : cards) {
        if (!IsPointCard(card)) continue;
        tally += CardRank(card) == 5 ? 5 : 10;
    }
    return tally;
}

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

std::string MissionChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                            int32_t kind) {
    std::string line;
    if (sender.empty() && receiver.empty()) {
        line.clear();
    } else if (receiver.empty()) {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerName(sender) + "{\\\\style=\\c$eaff00}说：";
    } else if (receiver != sender) {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerName(sender) + "{\\\\style=\\c$eaff00}对{\\\\style=\\c$A591FC}" +
               PlayerName(receiver) + "{\\\\style=\\c$eaff00}说：";
    } else {
        line = "{\\\\style=\\c$FE8FD6}" + PlayerName(sender) + "{\\\\style=\\c$eaff00}自言自语：";
    }
    const std::string body = EscapeMarkup(text);
    switch (kind) {
        case 1: return line + "{\\\\style=\\c$0000ff}" + body;
        case 2: return "{\\\\style=\\c$FFFF00}【公会】 {//}" + line + body;
        case 3: return "{\\\\style=\\c$FF00FF}【队伍】 {//}" + line + body;
        default: return line + "{\\\\style=\\c$8CFFAC}" + body;
    }
}

std::string EffectPictureName(const std::string& effect) {
    const size_t cut = effect.find('_');
    return cut == std::string::npos ? std::string() : effect.substr(cut + 1);
}

int32_t GatherStepMs(int32_t totalMs) { return totalMs / 19; }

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

void VActionGraveSprite::Keep(TActionPtr action) {
    if (action) kept_.push_back(std::move(action));
}

void VActionGraveSprite::Update(int32_t) {
    // Each is freed outside its own calls; a functor still busy defers its own delete.
    std::vector<TActionPtr> gone;
    gone.swap(kept_);
}

namespace {

// A sprite that draws nothing: the clock of the screen's pauses.
class VPacerSprite final : public AbstractSprite {
public:
    VPacerSprite() {
        SetVisible(false);
        SetEnabled(false);
    }
};

}  // namespace

TPaiRoomProcess::TPaiRoomProcess(VObject* mainForm, AbstractScreen* screen, TPaiShiData* data, TTestDelay* probe)
    : TGameProcess(mainForm, screen), PaiShiData(data), DelayProbe(probe) {
    Active = 1;
    SideActions = std::make_unique<TAutoFreeActionManager>();
    grave_ = AddSprite(std::make_unique<VActionGraveSprite>());
    grave_->SetVisible(false);
    pacer_ = AddSprite(std::make_unique<VPacerSprite>());
}

TPaiRoomProcess::~TPaiRoomProcess() { StopActions(); }

void TPaiRoomProcess::StopActions() {
    // Their end functors give back the locks while the rest of the screen still lives.
    SideActions.reset();
    if (SideAction) SideAction->Cancel();
    SideAction.reset();
    while (MainAction) {
        TActionPtr running = std::move(MainAction);
        running->Cancel();
    }
}

void TPaiRoomProcess::Start() { RefreshSeats(); }

void TPaiRoomProcess::Finish() {
    TProcessCtrl::Finish();
    if (finishEvent_) finishEvent_(this);
}

void TPaiRoomProcess::WndProc(platform::Message& message) {
    if (message.Msg == WMStopMainAction) {
        message.Result = 0;
        RunAction(nullptr);
        return;
    }
    if (message.Msg == WMShowSettlement) {
        message.Result = 0;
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
    IPaiRoomListener* locked = nullptr;
    if (action && DocCommands != nullptr) {
        DocCommands->GenericLock();
        locked = DocCommands;
        ++heldLocks_;
    }
    // The replaced action ends here (its functors give its lock back); a functor of it may start
    // another main action, which is replaced the same way.
    while (MainAction) {
        TActionPtr replaced = std::move(MainAction);
        replaced->Cancel();
        if (grave_ != nullptr) grave_->Keep(std::move(replaced));
    }
    if (!action) return;
    const std::weak_ptr<void> alive = Alive();
    action->AddFunctor(MakeAction<TPointersParamsFunctor>([this, alive, locked] {
        if (!alive.expired()) MainActionEnded(locked);
    }));
    MainAction = std::move(action);
    TAction* started = MainAction.get();
    if (Active != 0)
        started->Execute();
    else
        started->Cancel();
}

void TPaiRoomProcess::MainActionEnded(IPaiRoomListener* locked) {
    if (locked == nullptr) return;
    --heldLocks_;
    locked->GenericUnlock();
}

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

TAction* TPaiRoomProcess::AddSideAction(TActionPtr action) {
    if (!action || !SideActions) return nullptr;
    return SideActions->Add(std::move(action), Active != 0);
}

TActionPtr TPaiRoomProcess::Pause(int32_t ms) {
    return MakeAction<TAnimationAction>(pacer_, std::make_unique<VSleepAnimation>(std::max(ms, 0)));
}

TActionPtr TPaiRoomProcess::Step(std::function<void()> call) {
    // A pause of nothing, whose end runs the call: it can start a chain and be chained.
    TActionPtr step = MakeAction<TAbstractAction>();
    step->AddFunctor(MakeAction<TPointersParamsFunctor>(std::move(call)));
    return step;
}

TActionPtr TPaiRoomProcess::SoundStep(std::function<void(TSoundManager&)> call) {
    return Step([this, call = std::move(call)] {
        if (IsSoundAllowed())
            if (TSoundManager* sounds = Sounds()) call(*sounds);
    });
}

// ---- Helpers ---------------------------------------------------------------------------------

TSoundManager* TPaiRoomProcess::Sounds() const { return GetSoundManager(); }

uint32_t TPaiRoomProcess::Now() const { return GetScreen() != nullptr ? GetScreen()->GetClock().TickCount() : 0; }

bool TPaiRoomProcess::IsSpectator() const { return PaiShiData->IsSpectator(); }

bool TPaiRoomProcess::IsSeated() const {
    const int32_t seat = OwnSeat();
    return seat >= 0 && seat < TPaiShiData::kSeatCount;
}

TPlayer* TPaiRoomProcess::SeatPlayer(int32_t seat) const {
    if (seat < 0 || seat >= PaiShiData->PlayerCount()) return nullptr;
    return &PaiShiData->Players(seat);
}

platform::Window* TPaiRoomProcess::HostWindow() const {
    if (GetScreen() == nullptr || GetScreen()->GetPaintControl() == nullptr) return nullptr;
    return &GetScreen()->GetPaintControl()->GetWindow();
}

VWorkBox* TPaiRoomProcess::WorkBox() const { return nullptr; }

bool TPaiRoomProcess::IsSoundAllowed() const {
    if (Active == 0) return false;
    if (const VWorkBox* box = WorkBox()) return !box->IsSoundOff();
    const TSoundManager* sounds = Sounds();
    return sounds != nullptr && !sounds->IsSoundOff();
}

void TPaiRoomProcess::FlashWindow() {
    platform::Window* window = HostWindow();
    if (window == nullptr || window->Focused()) return;
    window->Flash();
}

// ---- Chat ------------------------------------------------------------------------------------

uint32_t& TPaiRoomProcess::LastKeywordVoiceTick() {
    static uint32_t tick = 0;
    return tick;
}

void TPaiRoomProcess::ShowChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                                   int32_t kind) {
    if (ChatHistoryShown != 0) {
        if (VWorkBox* box = WorkBox()) box->AddChatLine(sender, receiver, text, kind);
        PlayChatKeywordVoice(sender, receiver, text, kind);
        missionChatLines_.push_back(pairoom::MissionChatLine(sender, receiver, text, kind));
    } else {
        ShowChatHistory();
    }
    if (!receiver.empty() && receiver == PaiShiData->MyName) FlashWindow();
}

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

void TPaiRoomProcess::FillChatTargets() {
    VWorkBox* box = WorkBox();
    if (box == nullptr) return;
    box->ClearTargetNames();
    const std::string& own = PaiShiData->MyName;
    box->AddTargetName(own);
    const TFriendList* friends = PaiShiData->FriendList;
    auto isFriend = [&](const std::string& name) {
        if (friends == nullptr) return false;
        return std::find(friends->Friends.begin(), friends->Friends.end(), name) != friends->Friends.end() ||
               std::find(friends->Managers.begin(), friends->Managers.end(), name) != friends->Managers.end();
    };
    if (friends != nullptr) {
        for (const std::string& name : friends->Managers) box->AddFriendTargetName(name);
        for (const std::string& name : friends->Friends) box->AddFriendTargetName(name);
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

void TPaiRoomProcess::PlayChatKeywordVoice(const std::string& sender, const std::string& receiver,
                                           const std::string& text, int32_t kind) {
    if (!IsSoundAllowed() || kind != 0 || sender.empty() || sender == receiver) return;
    const int32_t seat = PaiShiData->SeatOf(sender);
    if (seat < 0 || seat >= TPaiShiData::kSeatCount) return;
    if (!receiver.empty() && PaiShiData->SeatOf(receiver) < 0) return;
    uint32_t& last = LastKeywordVoiceTick();
    const uint32_t now = Now();
    // Never played before counts as due.
    if (last != 0 && uint32_t(now - last) <= 60000) return;
    if (platform::LowerAsciiGbk(text).find("vx") == std::string::npos) return;
    last = now;
    const TPlayer& player = PaiShiData->Players(seat);
    if (TSoundManager* sounds = Sounds()) sounds->PlayChatKeywordVoice(player.GetSex(), player.GetSoundFolder());
}

void TPaiRoomProcess::MaybePlaySmallTalk() {
    if (SoundRandom(100) != 0) return;
    const int32_t seat = SoundRandom(4);
    if (!IsSoundAllowed()) return;
    const uint32_t now = Now();
    if (LastSmallTalkTick != 0 && uint32_t(now - LastSmallTalkTick) < 3000) return;
    LastSmallTalkTick = now;
    const TPlayer* player = SeatPlayer(seat);
    if (player == nullptr || player->GetName().empty()) return;
    if (player->Disconnected != 0 || player->RanAway != 0 || player->Left != 0) return;
    if (TSoundManager* sounds = Sounds()) sounds->PlaySmallTalkVoice(player->GetSex(), player->GetSoundFolder());
}

// ---- Seats and the wait view -----------------------------------------------------------------

void TPaiRoomProcess::RefreshSeats() {}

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

void TPaiRoomProcess::GameStarted() {
    if (!IsSpectator()) ServerReplaceChanged(OwnSeat(), false);
    if (TSoundManager* sounds = GetSoundManager()) sounds->StopAll();
    if (TSoundManager* music = GetMusicManager()) music->StopAll();
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayGameStart();
    if (!IsSpectator()) FlashWindow();
}

void TPaiRoomProcess::PlayerReady(int32_t) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlaySomeoneStart();
}

void TPaiRoomProcess::ShowCountdowns(bool flag, int32_t length, uint32_t startTick) {
    if (!flag) return;
    for (int32_t seat = 0; seat < PaiShiData->PlayerCount(); ++seat)
        if (PaiShiData->Players(seat).Ready == 0) StartCountdown(seat, length, startTick);
}

void TPaiRoomProcess::StartCountdown(int32_t, int32_t, uint32_t) {}

void TPaiRoomProcess::ServerReplaceChanged(int32_t seat, bool flag) {
    if (seat != OwnSeat()) return;
    if (flag && !IsSpectator()) FlashWindow();
}

void TPaiRoomProcess::TurnChanged(int32_t seat) {
    MaybePlaySmallTalk();
    if (seat == OwnSeat() && IsSeated()) FlashWindow();
    RunAction(Pause(1));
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
    DocCommands->SendPass(PaiShiData->RoomId, OwnSeat(), OwnSeat(), PaiShiData->RoundText);
}

void TPaiRoomProcess::PartnerPassClick() {
    if (DocCommands == nullptr) return;
    DocCommands->SendPass(PaiShiData->RoomId, OwnSeat(), PaiShiData->SeatAtPosition(2), PaiShiData->RoundText);
}

void TPaiRoomProcess::PlayClick() {}

void TPaiRoomProcess::PartnerPlayClick() {}

void TPaiRoomProcess::QuestionChosen(int32_t item) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton4();
    if (DocCommands != nullptr) DocCommands->SendPopQuestionSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(item));
}

void TPaiRoomProcess::AnswerChosen(int32_t item) {
    if (IsSoundAllowed())
        if (TSoundManager* sounds = Sounds()) sounds->PlayButton4();
    if (DocCommands != nullptr) DocCommands->SendPopAnswerSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(item));
}

void TPaiRoomProcess::LiangPaiChoice(int32_t choice) {
    if (DocCommands == nullptr) return;
    if (choice >= 1 && choice <= 3)
        DocCommands->SendLiangPaiQuestionSelect(PaiShiData->RoomId, OwnSeat(), uint8_t(choice));
    else if (choice == 6)
        DocCommands->SendLiangPaiSelect(PaiShiData->RoomId, OwnSeat(), 1);
    else if (choice == 7)
        DocCommands->SendLiangPaiSelect(PaiShiData->RoomId, OwnSeat(), 0);
}

// ---- Game events -----------------------------------------------------------------------------

void TPaiRoomProcess::ShowDeal() {}
void TPaiRoomProcess::ShowDun(int32_t, int32_t, const TCardNoArray&) {}
void TPaiRoomProcess::ShowMoneyChanges(const TXiaYuDataArray&) {}
void TPaiRoomProcess::EnableTurn(int32_t, int32_t, bool, const TJustHitSetArray&) {}
void TPaiRoomProcess::ShowPlayedCards(int32_t, const TCardNoArray&) {}
void TPaiRoomProcess::ShowPass(int32_t) {}
void TPaiRoomProcess::ClearPlayedCards() {}
void TPaiRoomProcess::ShowAchievement(int32_t, int32_t, bool) {}
void TPaiRoomProcess::ShowCardCountHint(int32_t, int32_t, int32_t) {}
void TPaiRoomProcess::ShowPoints(int32_t) {}
void TPaiRoomProcess::ShowLiangPaiQuestionSelect(int32_t, uint32_t, int64_t) {}
void TPaiRoomProcess::ShowLiangPaiQuestion(int32_t, int32_t) {}
void TPaiRoomProcess::ShowLiangPaiSelect(int32_t, uint32_t, int64_t) {}
void TPaiRoomProcess::ShowLiangPaiAnswer(int32_t) {}
void TPaiRoomProcess::ShowPopQuestion(int32_t, int32_t) {}
void TPaiRoomProcess::ShowPopAnswer(int32_t, int32_t) {}
void TPaiRoomProcess::ShowHandCards(int32_t, bool, const TCardNoArray&) {}
void TPaiRoomProcess::ShowRoundResult(int32_t, bool, bool, const TIntegerArray&) {}
void TPaiRoomProcess::ShowNoWinner() {}
void TPaiRoomProcess::ShowServiceFee(int64_t) {}
void TPaiRoomProcess::ShowMissionPanel() {}
void TPaiRoomProcess::ShowMissionEvolve(uint32_t, int32_t, bool) {}
void TPaiRoomProcess::ShowMissionResult(bool) {}
void TPaiRoomProcess::ShowVisualizeEffect(int32_t) {}
void TPaiRoomProcess::ShowConsortiaInvite(const std::string&, const std::string&, const std::string&,
                                          const std::string&) {}

void TPaiRoomProcess::FinishGame() {
    TActionPtr head = Pause(100);
    ActionThen(*head, SoundStep([this](TSoundManager& sounds) {
        if (PaiShiData->OwnTeamWins != 0)
            sounds.PlayVictory();
        else
            sounds.PlayLose();
    }));
    ActionThen(*head, Pause(1000));
    const int32_t timeout = PaiShiData->ContinueTimeout;
    ActionThen(*head, Step([this, timeout] { PostMessage(WMShowSettlement, uintptr_t(uint32_t(timeout)), 0); }));
    RunAction(std::move(head));
}

void TPaiRoomProcess::WMShowSettlementMessage(int32_t) {
    // The settlement screen ends the table screen when it closes.
    Finish();
}

TPaiRoomScreenFactory PaiRoomScreenFactory() {
    return [](VObject* owner, AbstractScreen* screen, TPaiShiData* data,
              TTestDelay* probe) -> std::unique_ptr<IPaiRoomScreen> {
        if (screen == nullptr || data == nullptr) return nullptr;
        return std::make_unique<TPaiRoomProcess>(owner, screen, data, probe);
    };
}

}  // namespace morvek
