/*
 * Shows the end-of-round settlement screen: a backdrop, the bet and revenue numbers, one panel per
 * seat, then a timed chain that slides the panels and a score board or banner in, reveals and
 * counts up the winnings, applies the new money, plays each experience and grade step, and finally
 * offers a continue button. Show builds the sprites and then asks BuildSettlementAction for the
 * chain, which is made of Sequence (steps one after another) and Together (a TGroupAction that
 * ends with its last member). BuildPlayerPanels fills the seat-indexed Panels and Numbers arrays
 * that later steps read, and MoneyAnimations holds the count animations between building the chain
 * and starting them. VChangeMoneyAnimation moves a number toward a change along an easing curve
 * whose length grows with the change relative to the bet.
 */
#include "table/BalanceProcess.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "foundation/Exception.h"
#include "net/NewPlayerMissionData.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "sprites/Animations.h"
#include "sprites/GameBase.h"
#include "sprites/LightFlash.h"
#include "sprites/PopupSprites.h"
#include "table/CallAction.h"
#include "table/InRoomType.h"
#include "table/PlayerInfoSprite.h"
#include "table/ReplayControlSprite.h"
#include "table/SoundManager.h"

namespace morvek {

namespace {

// Horizontal slide distance: panels move by +kSlide and the board by -kSlide, each over kSlideMs,
// so a first winner panel placed at x = -645 ends at 155.
constexpr int32_t kSlide = 800;
constexpr int32_t kSlideMs = 400;
constexpr int32_t kStartWaitMs = 400;
constexpr int32_t kNumbersWaitMs = 1200;
constexpr int32_t kContinueWaitMs = 1000;
// The longest money count: a win of many bets would otherwise hold the table (and loop the coin
// sound) for minutes, hours against a bet of one; ten bets count for about 6.6 s.
constexpr int32_t kMaxMoneyCountMs = 10000;
constexpr int32_t kAfterExperienceMs = 700;
// One flash lasts kFlashMs, and BuildGradeSteps waits that long after adding it, so the next entry
// starts once the flash has ended.
constexpr int32_t kFlashMs = 4000;
constexpr int32_t kFlashPeriodMs = 1000;
constexpr double kFlashEmission = 0.65;
constexpr TPoint kFlashAt = {24, 7};
constexpr int32_t kFlashWidth = 129;
constexpr int32_t kFlashHeight = 164;
constexpr TPoint kExperienceAt = {38, 193};
constexpr int32_t kExperienceFadeInMs = 100;
constexpr int32_t kExperienceHoldMs = 1000;
constexpr int32_t kExperienceFadeOutMs = 200;
constexpr int32_t kAfterExperienceFadeMs = 500;
// Alignment values passed to VBmpNumberSprite::SetAlignment.
constexpr uint8_t kLeft = 0;
constexpr uint8_t kCentre = 2;

// A wait of the settlement: a late frame counts for kMaxCountedFrameMs at most, so that a stall
// does not skip what the wait is for.
class TSettlementWait : public VSleepAnimation {
public:
    using VSleepAnimation::VSleepAnimation;
    // Only the elapsed time is changed; the base class still decides when the wait ends.
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override {
        return VSleepAnimation::Step(Sprite, CountedFrameMs(ElapsedMs));
    }
};

// A count of the settlement: a late frame advances it as a frame does, so that it is seen counting
// to its end.
class TSettlementCount : public VChangeMoneyAnimation {
public:
    using VChangeMoneyAnimation::VChangeMoneyAnimation;
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override {
        return VChangeMoneyAnimation::Step(Sprite, CountedFrameMs(ElapsedMs));
    }
};

// Durations of any size become waits a sleep can hold.
int32_t ClampMs(int64_t Ms) { return int32_t(std::clamp<int64_t>(Ms, 0, std::numeric_limits<int32_t>::max())); }

// Starts its members together and finishes once every one of them (each to the end of its own
// chain) has finished. Cancelled, it cancels them without finishing itself.
class TGroupAction : public TAbstractAction {
public:
    // Null members are dropped, so Execute and Cancel never touch a null action.
    void Add(TActionPtr Member) {
        if (Member) members_.push_back(std::move(Member));
    }
    // The keep-alive holds the group while members run, and a second Execute is ignored. Listeners
    // are added before any member runs, so a member that finishes inside its own Execute is still
    // counted.
    void Execute() override {
        const TKeepAlive keep(this);
        if (started_ || GetDone()) return;
        started_ = true;
        pending_ = members_.size();
        for (TActionPtr& member : members_)
            member->AddListener(MakeAction<TPointersParamsFunctor>([this] { MemberDone(); }));
        // An empty group finishes at once, so Together of nothing acts as a step with no delay.
        if (pending_ == 0) {
            Finish();
            return;
        }
        // A member may finish at once; the group finishes only with the last one.
        for (size_t i = 0; i < members_.size() && !stopped_; ++i) members_[i]->Execute();
    }
    // stopped_ is set before the members are cancelled, so the MemberDone calls their aborts
    // trigger are ignored and the group ends through Abort, never Finish.
    void Cancel() override {
        const TKeepAlive keep(this);
        // An aborted member runs its pending listeners: they must not count as finished.
        stopped_ = true;
        for (TActionPtr& member : members_) member->Cancel();
        Abort();
    }

private:
    // The zero check keeps a late listener from wrapping pending_ below zero or finishing the
    // group twice.
    void MemberDone() {
        if (stopped_ || pending_ == 0) return;
        if (--pending_ == 0) Finish();
    }

    std::vector<TActionPtr> members_;
    size_t pending_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

// The steps one after another; the first owns the rest. Null steps are left out.
TActionPtr Sequence(std::vector<TActionPtr> Steps) {
    // Every later non-null step is handed to ActionThen on the first step. A list that is empty or
    // all null gives a CallAction with no function, so callers always get an action to execute.
    TActionPtr first;
    for (TActionPtr& step : Steps) {
        if (!step) continue;
        if (!first)
            first = std::move(step);
        else
            ActionThen(*first, std::move(step));
    }
    return first ? std::move(first) : CallAction({});
}

// Null members are left out by Add; see TGroupAction for when the result finishes.
TActionPtr Together(std::vector<TActionPtr> Members) {
    auto group = MakeAction<TGroupAction>();
    for (TActionPtr& member : Members) group->Add(std::move(member));
    return group;
}

// The text behind the first "_"; empty without one.
std::string EffectPicture(const std::string& Code) {
    // For example "Prop_Crown" gives "Crown" and "A_B_C" gives "B_C".
    const size_t at = Code.find('_');
    return at == std::string::npos ? std::string() : Code.substr(at + 1);
}

}  // namespace

// ---- money count ----

VChangeMoneyAnimation::VChangeMoneyAnimation(VBmpNumberSprite* Number, VBmpNumberSprite* Total, int64_t Change,
                                             double Reference, double MaxMs)
    : duration_(0), change_(Change), number_(Number), total_(Total), reference_(Reference) {
    // Without a bet there is no pace to count at: the first step shows the change.
    if (Reference > 0 && std::isfinite(Reference)) {
        // The duration is 500 ms times (|change| / reference / 2.5) raised to log10(5), so ten
        // times the change counts five times longer. With reference 10, a change of 25 takes 500
        // ms and a change of 250 takes 2500 ms.
        const double magnitude = std::fabs(double(Change));
        duration_ = 500.0 * std::pow(magnitude / Reference / 2.5, std::log10(5.0));
        // A NaN or negative duration counts as none, and the first Step then shows the whole
        // change.
        if (std::isnan(duration_) || duration_ < 0) duration_ = 0;
        // The settlement waits at most this long for the count: it ends within that wait.
        duration_ = std::min({duration_, MaxMs, double(std::numeric_limits<int32_t>::max())});
    }
}

// Rounds to the nearest millisecond (6598.7 gives 6599) and stays within 0 to INT32_MAX.
int32_t VChangeMoneyAnimation::Duration() const {
    const double rounded = std::nearbyint(duration_);
    if (rounded >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(std::max(0.0, rounded));
}

// Only positive frame times add to elapsed_. Before the duration ends, the target is change * (1 -
// sqrt(1 - t^2)), which starts slowly and speeds up. For change 1000 at t = 0.5 that is about 134.
// Once the duration has passed, the target is the change itself.
bool VChangeMoneyAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    if (ElapsedMs > 0) elapsed_ += ElapsedMs;
    int64_t target = change_;
    if (duration_ > 0 && double(elapsed_) < duration_) {
        const double t = double(elapsed_) / duration_;
        const double curve = double(change_) * (1.0 - std::sqrt(1.0 - t * t));
        const double rounded = std::nearbyint(curve);
        // Past the change (or beyond 64 bits) the count ends on the change itself.
        // 2^63 itself does not fit: the curve's last doubles near the 64-bit end go to the change.
        if (std::fabs(rounded) <= std::fabs(double(change_)) && std::fabs(rounded) < 9223372036854775808.0) {
            target = int64_t(rounded);
            // Keeps the target between zero and the change, on the change's side, so the shown
            // value never overshoots.
            if ((change_ >= 0 && (target < 0 || target > change_)) || (change_ < 0 && (target > 0 || target < change_)))
                target = change_;
        }
    }
    // The total moves by the same step as the number. A step that would overflow the total leaves
    // it unchanged for that step, and true is returned once the shown value equals the change.
    const int64_t difference = target - shown_;
    shown_ = target;
    if (number_ != nullptr) number_->SetValue(shown_);
    if (total_ != nullptr && difference != 0) {
        int64_t sum = 0;
        if (!__builtin_add_overflow(total_->GetValue(), difference, &sum)) total_->SetValue(sum);
    }
    return shown_ == change_;
}

// ---- settlement ----

TBalanceProcess::TBalanceProcess(VObject* Owner, AbstractScreen* Screen, TPaiShiData* TableData, bool SoundOn,
                                 int32_t Value, const platform::Clock& Clock)
    : TGameProcess(Owner, Screen), TableData(TableData), SoundOn(SoundOn), Value(Value), clock_(Clock) {
    // The descriptions lie in the program folder, wherever the program was started from.
    const std::string& folder = platform::Paths::ProgramFolder();
    LoadUI(folder + "Balance.xml");
    GameBase->LoadXml(folder + "Pic\\Prop\\Prop.xml");
    GameBase->LoadXml(folder + "Pic\\Associator\\Associator.xml");
}

// The chain is cancelled before it is freed, so no pending step runs against the sprites
// ClearSprites removes.
TBalanceProcess::~TBalanceProcess() {
    if (Action) {
        Action->Cancel();
        FreeAction(Action);
    }
    // The sprites the uncounted animations point at go with the screen; the animations first.
    MoneyAnimations.clear();
    ClearSprites();
}

// Index is a seat index into the table data's players.
TPlayer& TBalanceProcess::Seat(int32_t Index) const { return TableData->Players(Index); }

// A seat is on the own team when its view position is 0 or 2.
bool TBalanceProcess::OwnTeam(int32_t Seat) const {
    const int32_t position = TableData->ViewPosition(Seat);
    return position == 0 || position == 2;
}

// An own-team seat wins exactly when OwnTeamWins is nonzero, and an other-team seat exactly when
// it is zero.
bool TBalanceProcess::Winner(int32_t Seat) const { return OwnTeam(Seat) == (TableData->OwnTeamWins != 0); }

// A missing surface, or one whose GetSurface throws, gives an empty bitmap sprite instead of an
// error, so later positioning and AutoSize still run.
VBitmapSprite* TBalanceProcess::AddPicture(AbstractSprite& Owner, const char* Name, int32_t X, int32_t Y) {
    AbstractSurface* picture = nullptr;
    if (GameBase->GetSurfaces().Exists(Name)) {
        try {
            picture = GetSurface(Name);
        } catch (const Exception&) {
        }
    }
    auto* sprite =
        Owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    sprite->SetPosition(X, Y);
    return sprite;
}

// The clip is null when no clip has that name or it is not a VBitmapClip. An Advance of zero or
// less keeps the sprite's own digit advance.
VBmpNumberSprite* TBalanceProcess::AddNumber(AbstractSprite& Owner, const char* Clip, int32_t X, int32_t Y,
                                             int32_t Width, int32_t Height, int32_t Advance, uint8_t Alignment,
                                             int64_t Amount) {
    auto* clip = dynamic_cast<VBitmapClip*>(GameBase->GetClips().Find(Clip));
    auto* number = Owner.AddChild(std::make_unique<VBmpNumberSprite>(clip, Amount));
    number->SetPosition(X, Y);
    number->SetWidth(Width);
    number->SetHeight(Height);
    number->SetAlignment(Alignment);
    if (Advance > 0) number->SetDigitAdvance(Advance);
    return number;
}

// Runs once and needs table data. The panels must be built before BuildSettlementAction, which
// reads Panels and Numbers, and the chain starts only after every sprite exists.
void TBalanceProcess::Show() {
    if (shown_ || TableData == nullptr) return;
    shown_ = true;
    AbstractSurface* backdrop = GameBase->GetSurfaces().Exists("BalanceBG") ? GetSurface("BalanceBG") : nullptr;
    Background = AddSprite(backdrop ? std::make_unique<VBitmapSprite>(backdrop) : std::make_unique<VBitmapSprite>());
    ResultBackground = AddPicture(*Background, TableData->OwnTeamWins ? "BlueWinBG" : "RedWinBG", 0, 0);
    ResultBackground->AutoSize();
    BetLabel = AddPicture(*Background, "BetLabel", 4, 6);
    BetLabel->AutoSize();
    BetNumber = AddNumber(*Background, "BetNumber", 62, 8, 126, 24, 18, kLeft, TableData->HallValue);
    RevenuePicture = AddPicture(*Background, "Revenue", 20, 576);
    RevenuePicture->AutoSize();
    RevenueNumber = AddNumber(*Background, "RevenueNumber", 87, 578, 100, 12, 8, kLeft, TableData->GetMoneyRef());
    BuildPlayerPanels();
    Action = BuildSettlementAction();
    Action->Execute();
}

// The effect picture shows only when the effect has a code and has not expired at the clock's
// current tick; otherwise the avatar shows.
void TBalanceProcess::ShowPortrait(int32_t SeatIndex, VPlayerInfoBaseSprite& Panel) {
    TPlayer& player = Seat(SeatIndex);
    // As at the table: the own seat's effect is the mission record's.
    const TVisualizeEffectData& effect = SeatIndex == TableData->MySeat() && TableData->MissionData != nullptr
                                             ? TableData->MissionData->OwnEffect
                                             : player.VisualizeEffect;
    if (!effect.EffectCode.empty() && !TimedItemExpired(effect.Duration, effect.StartTick, clock_.TickCount()))
        Panel.SetPropPortrait(EffectPicture(effect.EffectCode));
    else
        Panel.SetVisualize(player.GetAvatar());
}

// Stops at PlayerCount. Winners go in a top row at x = 325*i - 645 (-645, -320, ...) and losers in
// a bottom row at 360*i - 675, left of view until the slide. A winner's number starts at 0 and is
// counted up later, with a plus only for a positive result. A loser's number shows RoundMoney at
// once, always with a plus. All numbers stay hidden until the reveal step.
void TBalanceProcess::BuildPlayerPanels() {
    int32_t winners = 0, losers = 0;
    for (int32_t seat = 0; seat < kSeats; ++seat) {
        if (seat >= TableData->PlayerCount()) break;
        TPlayer& player = Seat(seat);
        const bool ownTeam = OwnTeam(seat);
        const bool ownSeat = TableData->ViewPosition(seat) == 0;
        VPlayerInfoBaseSprite* panel = nullptr;
        VBmpNumberSprite* number = nullptr;
        if (Winner(seat)) {
            panel = Background->AddChild(MakePlayerInfo<VWinnerPlayerInfoSprite>(*GameBase, ownTeam, ownSeat));
            panel->SetPosition(325 * winners++ - 645, 25);
            number = AddNumber(*panel, "WinnerNumber", 0, 280, 182, 0, 0, kCentre, 0);
            number->SetShowPlus(player.RoundMoney > 0);
        } else {
            auto* loser =
                Background->AddChild(MakePlayerInfo<VBalanceSmallPlayerInfoSprite>(*GameBase, ownTeam, ownSeat));
            loser->SetShadowHidden(true);
            panel = loser;
            panel->SetPosition(360 * losers++ - 675, 455);
            number = AddNumber(*panel, "FailerNumber", 0, 105, 220, 0, 0, kCentre, player.RoundMoney);
            number->SetShowPlus(true);
        }
        // The clip's frame height replaces the zero height given to AddNumber; without such a clip
        // that zero stays.
        if (VBitmapClip* clip =
                dynamic_cast<VBitmapClip*>(GameBase->GetClips().Find(Winner(seat) ? "WinnerNumber" : "FailerNumber")))
            number->SetHeight(clip->GetFrameHeight());
        number->SetVisible(false);
        panel->SetNickName(player.GetName());
        panel->SetAssociator(player.Associator != 0);
        panel->SetTitleText(player.GetText());
        panel->SetGrade(player.GetGrade().Grade);
        panel->SetExperienceMax(player.GetGrade().Level);
        panel->SetExperience(player.GetGrade().Experience);
        panel->SetMoney(player.GetMoney());
        ShowPortrait(seat, *panel);
        panel->SetConsortiaName(player.GetConsortia().Name);
        panel->SetConsortiaGrade(int32_t(player.GetConsortia().Values[0]));
        Panels[size_t(seat)] = panel;
        Numbers[size_t(seat)] = number;
    }
}

// Built only when ResultFlag is zero, at x = 1028, which the slide of -800 brings to 228.
void TBalanceProcess::BuildScoreBoard() {
    ScoreBoard = AddPicture(*Background, "ScoresBG", 1028, 350);
    ScoreBoard->AutoSize();
    Colon = AddPicture(*ScoreBoard, "Colon", 156, 30);
    Colon->AutoSize();
    const bool won = TableData->OwnTeamWins != 0;
    // The winner's score on the left: blue is always the own team.
    ScoreNumbers[0] = AddNumber(*ScoreBoard, won ? "BlueScoreNumber" : "RedScoreNumber", 18, 30, 144, 47, 34, kCentre,
                                won ? TableData->OwnTeamScore : TableData->OtherTeamScore);
    ScoreNumbers[1] = AddNumber(*ScoreBoard, won ? "RedScoreNumber" : "BlueScoreNumber", 181, 30, 144, 47, 34, kCentre,
                                won ? TableData->OtherTeamScore : TableData->OwnTeamScore);
}

// The wait runs as an animation on Background, its length clamped to 0 through INT32_MAX.
TActionPtr TBalanceProcess::Wait(int64_t Ms) {
    return MakeAction<TAnimationAction>(Background, std::make_unique<TSettlementWait>(ClampMs(Ms)));
}

// Steps in order: a start wait, the slides together, a wait, the number reveal, the counts with
// their wait, money and grade steps together, a wait, and the continue button. Background and the
// panels must already exist.
TActionPtr TBalanceProcess::BuildSettlementAction() {
    std::vector<TActionPtr> steps;
    steps.push_back(Wait(kStartWaitMs));

    // The panels and the board or banner slide in together with the camera sound.
    std::vector<TActionPtr> slides;
    slides.push_back(CallAction([this] {
        if (SoundOn) GetSoundManager()->PlayPhoto();
    }));
    for (VPlayerInfoBaseSprite* panel : Panels) {
        if (panel == nullptr) continue;
        slides.push_back(MakeAction<TAnimationAction>(
            panel, VSimpleMoveAnimation::CreateOffset(panel->GetBoundsRect(), kSlide, 0, kSlideMs)));
    }
    AbstractSprite* board = nullptr;
    // With a nonzero ResultFlag the DoubleWin banner slides in instead of the score board.
    if (TableData->ResultFlag != 0) {
        DoubleWin = AddPicture(*Background, "DoubleWin", 1080, 340);
        DoubleWin->AutoSize();
        board = DoubleWin;
    } else {
        BuildScoreBoard();
        board = ScoreBoard;
    }
    slides.push_back(MakeAction<TAnimationAction>(
        board, VSimpleMoveAnimation::CreateOffset(board->GetBoundsRect(), -kSlide, 0, kSlideMs)));
    steps.push_back(Together(std::move(slides)));

    steps.push_back(Wait(kNumbersWaitMs));
    steps.push_back(CallAction([this] {
        for (VBmpNumberSprite* number : Numbers)
            if (number != nullptr) number->SetVisible(true);
    }));

    // The counts are made now, so that the wait is known; they start all at once.
    const double reference = double(TableData->HallValue) / 10.0;
    // Counts are built now, so LongestDuration is known when the wait step below is added and when
    // the lambda plays the coin sound.
    LongestDuration = 0;
    for (int32_t seat = 0; seat < kSeats; ++seat) {
        if (Numbers[size_t(seat)] == nullptr || Seat(seat).RoundMoney <= 0) continue;
        std::unique_ptr<VChangeMoneyAnimation> count = std::make_unique<TSettlementCount>(
            Numbers[size_t(seat)], nullptr, Seat(seat).RoundMoney, reference, kMaxMoneyCountMs);
        LongestDuration = std::max(LongestDuration, count->Duration());
        MoneyAnimations.push_back(std::move(count));
    }
    // Each count moves onto its own number sprite, and the emptied vector is cleared, so this step
    // starts the counts once.
    steps.push_back(CallAction([this] {
        for (auto& count : MoneyAnimations) {
            VBmpNumberSprite* number = count->GetNumber();
            number->AddAnimation(std::move(count));
        }
        MoneyAnimations.clear();
        if (SoundOn && LongestDuration > 0) {
            GetSoundManager()->StopAll();
            GetSoundManager()->PlayMoney(LongestDuration);
        }
    }));
    // With no counts there is no money wait.
    if (LongestDuration > 0) steps.push_back(Wait(LongestDuration));

    // ApplyMoney runs alongside every seat's grade steps; a null grade chain is dropped by
    // Together.
    std::vector<TActionPtr> money;
    money.push_back(CallAction([this] { ApplyMoney(); }));
    for (int32_t seat = 0; seat < kSeats; ++seat)
        if (Panels[size_t(seat)] != nullptr && Seat(seat).RoundMoney > 0) money.push_back(BuildGradeSteps(seat));
    steps.push_back(Together(std::move(money)));

    steps.push_back(Wait(kContinueWaitMs));
    steps.push_back(CallAction([this] { ShowContinue(); }));
    return Sequence(std::move(steps));
}

// A sum that would leave 64 bits keeps the panel's old amount and writes a debug line.
void TBalanceProcess::ApplyMoney() {
    for (int32_t seat = 0; seat < kSeats; ++seat) {
        if (Panels[size_t(seat)] == nullptr) continue;
        const TPlayer& player = Seat(seat);
        int64_t sum = 0;
        if (__builtin_add_overflow(player.GetMoney(), player.RoundMoney, &sum)) {
            platform::DebugOutput("settlement: money + change of seat " + std::to_string(seat) +
                                  " leaves 64 bits; the old amount is kept");
            continue;
        }
        Panels[size_t(seat)]->SetMoney(sum);
    }
}

void TBalanceProcess::ShowContinue() {
    Continue = AddSprite(VContinuePlaySprite::Create(*GameBase, TableData->ContinueTimeout));
    Continue->OnClick = TSpriteNotifyEvent::Of<&TBalanceProcess::ContinueClick>(this);
}

// Gives null when the seat has no grade history. For each entry it adds an experience step and a
// wait. When the entry's grade is above the grade the player started with, it adds the advance
// sound, a flash on the panel and a flash-long wait. Every such entry flashes, not only the first
// one to rise.
TActionPtr TBalanceProcess::BuildGradeSteps(int32_t SeatIndex) {
    const TPlayer& player = Seat(SeatIndex);
    if (player.GradeHistory.empty()) return nullptr;
    VPlayerInfoBaseSprite* panel = Panels[size_t(SeatIndex)];
    const int32_t stored = player.GetGrade().Grade;
    std::vector<TActionPtr> steps;
    for (size_t j = 0; j < player.GradeHistory.size(); ++j) {
        steps.push_back(BuildExperienceStep(SeatIndex, int32_t(j)));
        steps.push_back(Wait(kAfterExperienceMs));
        if (player.GradeHistory[j].Grade <= stored) continue;
        steps.push_back(CallAction([this, panel] {
            if (SoundOn) {
                GetSoundManager()->StopAll();
                GetSoundManager()->PlayAdvance();
            }
            auto flash = std::make_unique<VRectLightFlashEffectSprite>(
                dynamic_cast<VBitmapClip*>(GameBase->GetClips().Find("FlashDiamond")),
                dynamic_cast<VBitmapClip*>(GameBase->GetClips().Find("LightFlash")), kFlashPeriodMs, kFlashMs,
                kFlashWidth, kFlashHeight, true);
            flash->SetEmissionRate(kFlashEmission);
            flash->SetWidth(kFlashWidth);
            flash->SetHeight(kFlashHeight);
            flash->SetPosition(kFlashAt.X, kFlashAt.Y);
            panel->AddChild(std::move(flash));
        }));
        steps.push_back(Wait(kFlashMs));
    }
    return Sequence(std::move(steps));
}

// When the entry's grade equals the stored one, gained is the rise over the previous experience,
// e.g. 300 to 450 gives 150. Otherwise it is the rest of the previous level plus the new
// experience, e.g. Level 1000 and Experience 900 before, 50 after, gives 100 + 50 = 150.
TActionPtr TBalanceProcess::BuildExperienceStep(int32_t SeatIndex, int32_t Index) {
    const TPlayer& player = Seat(SeatIndex);
    const TGradeInfo& stored = player.GetGrade();
    const TGradeInfo& entry = player.GradeHistory[size_t(Index)];
    const TGradeInfo& previous = Index == 0 ? stored : player.GradeHistory[size_t(Index) - 1];
    // In 64 bits: the servers' numbers may be any integers.
    const int64_t gained = entry.Grade == stored.Grade
                               ? int64_t(entry.Experience) - previous.Experience
                               : int64_t(entry.Experience) + (int64_t(previous.Level) - previous.Experience);
    VPlayerInfoBaseSprite* panel = Panels[size_t(SeatIndex)];

    // The number sits in a 100 by 30 holder that the show-hide wrapper owns and fades in, holds
    // and fades out at kExperienceAt on the panel.
    auto holder = std::make_unique<AbstractSprite>();
    holder->SetWidth(100);
    holder->SetHeight(30);
    VBmpNumberSprite* amount = AddNumber(*holder, "BlackMoneyNumber", 0, 3, 100, 12, 10, kCentre, gained);
    amount->SetShowPlus(true);
    auto* wrapper = panel->AddChild(std::make_unique<VShowHideSprite>(std::move(holder)));
    wrapper->SetPosition(kExperienceAt.X, kExperienceAt.Y);

    std::vector<TActionPtr> steps;
    // entry is copied into the step. The experience sound plays only for a positive gain.
    steps.push_back(CallAction([this, panel, entry, gained] {
        if (gained > 0 && SoundOn) {
            GetSoundManager()->StopAll();
            GetSoundManager()->PlayExperience();
        }
        panel->SetExperienceMax(entry.Level);
        panel->SetExperience(entry.Experience);
        panel->SetGrade(entry.Grade);
    }));
    steps.push_back(wrapper->CreateShowHideAction(kExperienceFadeInMs, kExperienceHoldMs, kExperienceFadeOutMs));
    steps.push_back(Wait(kAfterExperienceFadeMs));
    return Sequence(std::move(steps));
}

// Later clicks are ignored, so Finish runs once.
void TBalanceProcess::ContinueClick(AbstractSprite*) {
    if (ContinueClicked) return;
    ContinueClicked = true;
    Finish();
}

}  // namespace morvek
