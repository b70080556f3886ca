#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/GameProcess.h"
#include "net/InRoomDoc_Base.h"
#include "platform/Rect.h"
#include "sprites/Actions.h"
#include "sprites/ControlSprites.h"
#include "sprites/ShortCutEngine.h"
#include "table/InRoomType.h"
#include "table/PaiRoomScreen.h"
#include "table/PlayerInfoSprite.h"

namespace morvek {

class VWorkBox;
class TSoundManager;
class VPaiRoomForm;
class VCardSprite;
class VBitmapSprite;
class VBmpNumberSprite;
class VShowHideSprite;
class VStrMotiveFrame;
class VContinuePlaySprite;
class TBalanceProcess;
class VReplayControlSprite;
class VLeadTask_BtnEvolve;
class VLeadTask_Evolve;
namespace platform {
class Clock;
class Window;
}  // namespace platform

// The table screen posts this to itself to open the settlement after the last round's animation;
// its first parameter is the continue time-out in ms.
constexpr uint32_t WMShowSettlement = 0xA055;
// Stops the main action.
constexpr uint32_t WMStopMainAction = 0xA05E;

// A server amount could ask for billions of coin pictures: one holder never shows more.
constexpr int32_t kMaxCoinsPerHolder = 100;

// The pieces of the table screen that are plain arithmetic or text, kept apart so that they can be
// checked without a screen.
namespace pairoom {

// The seconds a countdown of `length` ms, started at `startTick`, still has at `now`; none when it
// has run out. The tick wraps, so the elapsed time is taken in 32 bits; the result fits an int32.
std::optional<int32_t> CountdownSecondsLeft(int64_t length, uint32_t startTick, uint32_t now);
// The show-card selector's countdown: it starts only when more than half a second is left.
std::optional<int32_t> ShowCardSecondsLeft(int64_t limit, uint32_t startTick, uint32_t now);
// Coins flying for one losing seat: |amount| x 10 div (3 x bet), one for a table without bet, at
// most kMaxCoinsPerHolder.
int32_t CoinCount(int64_t amount, int32_t bet);
// 5 for each 5, 10 for each 10 or king.
bool IsPointCard(uint8_t card);
int32_t PointTally(const TCardNoArray& cards);
// Tallies show only for a result without double win in which a seat came first and one second.
bool PointTallyShown(const TPaiShiData& table);
// The chat line as the mission panel shows it; sender, receiver and text are escaped.
std::string MissionChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                            int32_t kind);
// The prop picture of a portrait effect: the text behind its first "_", empty without one.
std::string EffectPictureName(const std::string& effect);
// The pause between two gathering steps of the hand.
int32_t GatherStepMs(int32_t totalMs);
// The finishing places of the four seats: the seat that gets place flag 3 when its cards show (the
// first seat still holding cards while the three others finished), or -1.
int32_t LastPlaceSeat(const TPaiShiData& table);

}  // namespace pairoom

// Frees the actions handed to it at its next engine tick: an action being replaced may still be
// inside one of its own calls, so it is never freed where it is cancelled.
class VActionGraveSprite : public AbstractSprite {
public:
    void Keep(TActionPtr action);
    int32_t Count() const { return int32_t(kept_.size()); }
    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return kept_.empty() ? kUpdateNeverDue : 0; }

private:
    std::vector<TActionPtr> kept_;
};

// The card table a player sees and plays on: each event of the table document becomes sounds,
// signs and timed animations. Everything that takes time runs as the main action, which holds the
// dispatcher's generic lock until it ends, so the next game message waits for the last one.
class TPaiRoomProcess : public TGameProcess, public IPaiRoomScreen {
public:
    TPaiRoomProcess(VObject* mainForm, AbstractScreen* screen, TPaiShiData* data, TTestDelay* probe);
    ~TPaiRoomProcess() override;

    // IPaiRoomScreen
    IPaiRoomProcess_Base* PlayView() override { return &playView_; }
    IRoomWaitProcess_Base* WaitView() override { return &waitView_; }
    void SetFinishEvent(TPaiRoomFinishEvent event) override { finishEvent_ = event; }
    void Start() override;
    void SetDocInterface(IPaiRoomListener* listener) override { DocCommands = listener; }
    void ShowDeal() override;
    void ShowDun(int32_t seat, int32_t count, const TCardNoArray& cards) override;
    void ShowMoneyChanges(const TXiaYuDataArray& changes) override;
    void EnableTurn(int32_t decidingSeat, int32_t ownerSeat, bool mustPlay, const TJustHitSetArray& allowed) override;
    void ShowPlayedCards(int32_t seat, const TCardNoArray& cards) override;
    void ShowPass(int32_t seat) override;
    void ClearPlayedCards() override;
    void ShowAchievement(int32_t seat, int32_t value, bool grew) override;
    void ShowCardCountHint(int32_t seat, int32_t kind, int32_t value) override;
    void ShowPoints(int32_t points) override;
    void ShowLiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) override;
    void ShowLiangPaiQuestion(int32_t seat, int32_t kind) override;
    void ShowLiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) override;
    void ShowLiangPaiAnswer(int32_t seat) override;
    void ShowPopQuestion(int32_t seat, int32_t question) override;
    void ShowPopAnswer(int32_t seat, int32_t answer) override;
    void ShowHandCards(int32_t seat, bool show, const TCardNoArray& cards) override;
    void ShowRoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) override;
    void ShowNoWinner() override;
    void ShowServiceFee(int64_t fee) override;
    void ShowMissionPanel() override;
    void ShowMissionEvolve(uint32_t stamp, int32_t remaining, bool pointGained) override;
    void ShowMissionResult(bool success) override;
    void ShowVisualizeEffect(int32_t seat) override;
    void ShowConsortiaInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                             const std::string& text) override;
    void RefreshSeats() override;
    void FinishGame() override;
    bool RoundEndShown() const override { return BalanceProcess != nullptr || continueButton_ != nullptr; }

    // The ending of this screen, as its settlement or continue button ends it.
    void Finish() override;

    // The animation runner: a given action takes the generic lock (when the document's commands
    // are set) and becomes the main action; the running one is cancelled. None only stops it.
    void RunAction(TActionPtr action);
    // The score board's one action beside the main one; the previous one is cancelled.
    void SetSideAction(TActionPtr action);
    // A short independent action (pops, money numbers); runs only while the screen is active.
    TAction* AddSideAction(TActionPtr action);

    // A pause on the screen's own pacing sprite.
    TActionPtr Pause(int32_t ms);
    // A functor as an action step.
    TActionPtr Step(std::function<void()> call);
    // A sound step: plays only when sound is allowed at that moment.
    TActionPtr SoundStep(std::function<void(TSoundManager&)> call);

    // Every operation of the table's sprites goes through the form, made at Start.
    VPaiRoomForm* GetForm() const { return Form.get(); }
    VBitmapSprite* PassSign(int32_t position);
    void ShowPassSign(int32_t position);
    void HidePassSigns();
    AbstractSprite* HoverArea(int32_t position) const {
        return position >= 1 && position <= 3 ? hoverAreas_[size_t(position)] : nullptr;
    }
    VContinuePlaySprite* ContinueButton() const { return continueButton_; }
    VLeadTask_BtnEvolve* GetMissionButton() const { return MissionButton; }
    VReplayControlSprite* GetReplayControls() const { return ReplayControls; }
    VLeadTask_Evolve* GetMissionPanel() const { return MissionPanel; }
    TBalanceProcess* GetBalanceProcess() const { return BalanceProcess.get(); }
    VStrMotiveFrame* GetNetSpeedSign() const { return NetSpeedSign; }
    // The card on the table that marks the holder of the marked card during the deal.
    AbstractSprite* MarkedCardOnTable() const { return markedOnTableLife_.expired() ? nullptr : markedOnTable_; }

    // The views' operations.
    void ShowChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int32_t kind);
    void PlayStateVoice(int32_t seat);
    void TurnChanged(int32_t seat);
    void StartCountdown(int32_t seat, int32_t length, uint32_t startTick);
    void ServerReplaceChanged(int32_t seat, bool flag);
    void PlayerReady(int32_t seat);
    void ShowCountdowns(bool flag, int32_t length, uint32_t startTick);
    void GameStarted();
    void ShowChatHistory();
    void FillChatTargets();
    void PlayChatKeywordVoice(const std::string& sender, const std::string& receiver, const std::string& text,
                              int32_t kind);
    void MaybePlaySmallTalk();
    void FlashWindow();
    bool IsSoundAllowed() const;
    void HideTurnButtons();
    void SelectionChanged();
    void PartnerSelectionChanged();
    TActionPtr GatherHand(int32_t totalMs);
    TActionPtr ShowSeatCards(int32_t seat);
    TActionPtr ShowBaseCards();
    TActionPtr ShowCoins(const TXiaYuDataArray& changes);
    TActionPtr QueueCardsVoice(int32_t seat, const TCardNoArray& cards, int32_t count);
    void PlayPlaySound(int32_t position, int32_t count);
    void PlayResultVoice();
    void PlayNoWinnerVoice();
    void CreateHoverArea(int32_t position);
    void RemoveHoverArea(int32_t position);

    // The player's actions.
    void StartClick();
    void LeaveTable();
    void PassClick();
    void PartnerPassClick();
    void PlayClick();
    void PartnerPlayClick();
    void QuestionChosen(int32_t item);
    void AnswerChosen(int32_t item);
    void LiangPaiChoice(int32_t choice);

    // What tests and the program's own checks read.
    bool GetActive() const { return Active != 0; }
    IPaiRoomListener* GetDocCommands() const { return DocCommands; }
    TAction* GetMainAction() const { return MainAction.get(); }
    TAction* GetSideAction() const { return SideAction.get(); }
    // Generic locks this screen has taken and not yet given back.
    int32_t HeldLocks() const { return heldLocks_; }
    bool ChatHistoryWasShown() const { return ChatHistoryShown != 0; }
    TChannelChatCallback GetChatChannelHandler() const { return ChatChannelHandler; }
    TPaiShiData& Table() const { return *PaiShiData; }
    // The chat lines the mission panel was given, as markup.
    const std::vector<std::string>& MissionChatLines() const { return missionChatLines_; }
    // The place of the keyword voice's shared tick; tests reset it.
    static uint32_t& LastKeywordVoiceTick();

protected:
    void WndProc(platform::Message& message) override;

    TSoundManager* Sounds() const;
    uint32_t Now() const;
    bool IsSpectator() const;
    bool IsSeated() const;
    int32_t OwnSeat() const { return PaiShiData->MySeat(); }
    int32_t Position(int32_t seat) const { return PaiShiData->ViewPosition(seat); }
    TPlayer* SeatPlayer(int32_t seat) const;
    platform::Window* HostWindow() const;
    VWorkBox* WorkBox() const;

    TPaiShiData* PaiShiData;
    std::unique_ptr<VPaiRoomForm> Form;
    std::unique_ptr<TBalanceProcess> BalanceProcess;
    uint8_t ChatHistoryShown = 0;
    uint8_t Active = 1;
    IPaiRoomListener* DocCommands = nullptr;
    std::unique_ptr<TAutoFreeActionManager> SideActions;
    TChannelChatCallback ChatChannelHandler;
    TTestDelay* DelayProbe;
    VStrMotiveFrame* NetSpeedSign = nullptr;
    VReplayControlSprite* ReplayControls = nullptr;
    VLeadTask_BtnEvolve* MissionButton = nullptr;
    VLeadTask_Evolve* MissionPanel = nullptr;
    TActionPtr SideAction;
    TActionPtr MainAction;
    uint32_t LastSmallTalkTick = 0;

private:
    // The play view's slots, by name.
    class TPlayView final : public IPaiRoomProcess_Base {
    public:
        explicit TPlayView(TPaiRoomProcess& owner) : owner_(owner) {}
        void Redraw() override { owner_.RefreshSeats(); }
        void GameIdChanged() override {}
        void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                      bool) override {
            owner_.ShowChatLine(from, to, text, kind);
        }
        void SeatFlagsChanged(int32_t seat) override { owner_.PlayStateVoice(seat); }
        void SeatReturned(int32_t) override { owner_.RefreshSeats(); }
        void ActivePlayer(int32_t seat) override { owner_.TurnChanged(seat); }
        void SetActive(bool active) override { owner_.Active = active ? 1 : 0; }
        void SetCallbacks(const TPlayViewCallbacks& callbacks) override {
            owner_.ChatChannelHandler = callbacks.ChannelChat;
        }
        void Countdown(int32_t seat, int32_t time, uint32_t tick, bool) override {
            owner_.StartCountdown(seat, time, tick);
        }
        void ServerReplace(int32_t seat, bool flag) override { owner_.ServerReplaceChanged(seat, flag); }

    private:
        TPaiRoomProcess& owner_;
    };

    // The wait view's slots; its callbacks set nothing.
    class TWaitView final : public IRoomWaitProcess_Base {
    public:
        explicit TWaitView(TPaiRoomProcess& owner) : owner_(owner) {}
        void Redraw() override { owner_.RefreshSeats(); }
        void GameIdChanged() override {}
        void ChatLine(const std::string& from, const std::string& to, const std::string& text, int32_t kind,
                      bool) override {
            owner_.ShowChatLine(from, to, text, kind);
        }
        void SeatStarted(int32_t seat) override { owner_.PlayerReady(seat); }
        void WaitForStart(bool flag, int32_t value, uint32_t tick) override {
            owner_.ShowCountdowns(flag, value, tick);
        }
        void SetCallbacks(const TWaitViewCallbacks&) override {}
        void SeatCountdown(int32_t seat, int32_t time, uint32_t tick, bool) override {
            owner_.StartCountdown(seat, time, tick);
        }
        void GameBegun() override { owner_.GameStarted(); }

    private:
        TPaiRoomProcess& owner_;
    };

    static constexpr int32_t kCountdownWarning = 5;
    // The partner's play hint shows this many seconds into the turn.
    static constexpr int32_t kPlayHintMark = 7;
    static constexpr int32_t kMarkedCardWidth = 57;
    static constexpr int32_t kMarkedCardHeight = 74;
    static constexpr int32_t kDealCards = 39;
    static constexpr int32_t kGatherMs = 190;
    static constexpr int32_t kCardWidth = 71;
    static constexpr uint32_t kPointCardTint = 0xFFC0C0;
    static constexpr int32_t kNetSpeedFrameMs = 200;
    static constexpr TPoint kNetSpeedPlace{2, 35};
    static constexpr int32_t kDelayProbeMs = 5000;
    static constexpr int32_t kDelayLimitMs = 8000;
    static constexpr TPoint kPassSignPlaces[4] = {{317, 498}, {632, 170}, {361, 83}, {122, 170}};
    static constexpr TRect kHoverAreas[4] = {{0, 0, 0, 0}, {766, 78, 804, 256}, {278, -2, 513, 28}, {-4, 78, 34, 256}};
    // Relative to the seat's panel.
    static constexpr TPoint kMoneyPlaces[4] = {{55, -17}, {-84, 130}, {55, 95}, {84, 130}};
    static constexpr TPoint kMissionButtonPlace{2, 397};
    static constexpr TPoint kMissionPanelPlace{0, 481};
    static constexpr int32_t kMissionPanelSlideMs = 250;
    static constexpr int32_t kMissionPanelDistance = 307;
    static constexpr TPoint kCoinOrigins[4] = {{474, 464}, {664, 178}, {361, 80}, {90, 178}};

    // The invisible sprite over a side or the top seat that opens its panel while hovered.
    class VHoverAreaSprite final : public AbstractSprite {
    public:
        TPaiRoomProcess* Owner = nullptr;
        int32_t Position = 0;
        void SetBounds(const TRect& rect);
        void MouseEnter() override;
        void MouseLeave() override;
    };

    void MainActionEnded(IPaiRoomListener* locked);
    VButtonSprite* MakeStartButton();
    void StartButtonClick(AbstractSprite* sender);
    void PlayAlarm(AbstractSprite* sender);
    void ServerReplaceCancel(AbstractSprite* sender);
    void SetHandFaces();
    bool ReplayPlaying() const;
    void PartnerMark(AbstractSprite* sender, int32_t value);
    void HandSelectionChanged(AbstractSprite* sender, VCardSprite* card);
    void PartnerHandSelectionChanged(AbstractSprite* sender, VCardSprite* card);
    void HandPlay(AbstractSprite* sender);
    void PartnerHandPlay(AbstractSprite* sender);
    void PlayButtonClick(AbstractSprite* sender);
    void PassButtonClick(AbstractSprite* sender);
    void PartnerPlayButtonClick(AbstractSprite* sender);
    void PartnerPassButtonClick(AbstractSprite* sender);
    void ClearPartnerMark();
    static TCardNoArray ShownFaces(const TCardNoArray& cards);
    void MovePartnerPassSign(int32_t x, int32_t y);
    void HoverChanged(int32_t position, bool inside);
    std::unique_ptr<VBmpNumberSprite> MakePointsNumber(int64_t value);
    std::unique_ptr<VShowHideSprite> MakeMoneyNumber(int64_t amount);
    void ContinueClick(AbstractSprite* sender);
    void SelectorChoice(int32_t choice, AbstractSprite* button);
    void QuickButtonPressed(VPaiRoomForm* form, AbstractSprite* button);
    void QuickItemHover(AbstractSprite* item);
    void WMShowSettlementMessage(int32_t continueTimeout);
    void BalanceFinished(TProcessCtrl* sender);
    void ShowReplayControls();
    void SetReplayPaused(bool paused);
    void FreezeCountdowns(bool frozen);
    void ReplaySlower(void* target, TShortCut shortCut);
    void ReplayFaster(void* target, TShortCut shortCut);
    void RefreshMissionPanel();
    void MissionButtonClick(AbstractSprite* sender);
    void MissionButtonEnter(AbstractSprite* sender);
    void MissionButtonLeave(AbstractSprite* sender);
    void MissionPanelSound(AbstractSprite* sender);
    VShowHideSprite* MakeGainPointSign();
    void StopActions();

    TPlayView playView_{*this};
    TWaitView waitView_{*this};
    TPaiRoomFinishEvent finishEvent_;
    VActionGraveSprite* grave_ = nullptr;
    AbstractSprite* pacer_ = nullptr;
    int32_t heldLocks_ = 0;
    std::vector<std::string> missionChatLines_;
    std::array<VBitmapSprite*, 4> passSigns_{};
    std::array<std::weak_ptr<void>, 4> passSignLives_;
    std::array<VHoverAreaSprite*, 4> hoverAreas_{};
    AbstractSprite* markedShow_ = nullptr;
    AbstractSprite* markedOnTable_ = nullptr;
    std::weak_ptr<void> markedOnTableLife_;
    VContinuePlaySprite* continueButton_ = nullptr;
    bool scoreStarted_ = false;
    bool replayPaused_ = false;
    bool replayHookSet_ = false;  // this screen gave the replay server its refresh handler
};

// The program's table screen factory.
TPaiRoomScreenFactory PaiRoomScreenFactory();

}  // namespace morvek
