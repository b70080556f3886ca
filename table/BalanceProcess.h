#pragma once

// The settlement after a game, on the table's screen: the winners' panels slide in at the top and
// the losers' at the bottom, a score board or the double-win banner from the right, the winners'
// money counts up with the coin sound, experience and grade steps play for each winner, and the
// continue button ends the screen.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "net/GameProcess.h"
#include "platform/Clock.h"
#include "sprites/Actions.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

class TPaiShiData;
class TPlayer;
class VPlayerInfoBaseSprite;
class VContinuePlaySprite;

// Counts a money number from 0 to the change: slowly at first, faster towards the end. A second
// number, when given, rises by the same steps.
class VChangeMoneyAnimation : public AbstractAnimation {
public:
    // Total may be null. A reference of 0 or less (a table without a bet) counts in no time. The
    // count lasts at most MaxMs (the curve is the same, only faster).
    VChangeMoneyAnimation(VBmpNumberSprite* Number, VBmpNumberSprite* Total, int64_t Change, double Reference,
                          double MaxMs = double(std::numeric_limits<int32_t>::max()));

    // 500 ms x (|Change| / Reference / 2.5) ^ log10(5), rounded to whole ms, within 0..MaxMs.
    int32_t Duration() const;
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int64_t GetShown() const { return shown_; }
    int64_t GetChange() const { return change_; }
    VBmpNumberSprite* GetNumber() const { return number_; }

private:
    double duration_;
    int64_t change_;
    VBmpNumberSprite* number_;
    VBmpNumberSprite* total_;
    double reference_;
    int64_t elapsed_ = 0;
    int64_t shown_ = 0;
};

class TBalanceProcess : public TGameProcess {
public:
    static constexpr int32_t kSeats = 4;

    // Loads "Balance.xml" with the prop and associator sets on the shared screen. The table data
    // is borrowed and must outlive the process; the clock times the portrait effects.
    TBalanceProcess(VObject* Owner, AbstractScreen* Screen, TPaiShiData* TableData, bool SoundOn, int32_t Value,
                    const platform::Clock& Clock = platform::SystemClock());
    // Cancels the running settlement before the sprites go.
    ~TBalanceProcess() override;

    // Show once.
    void Start() override { Show(); }
    // The background with the result, bet and revenue, the panels and the settlement, started.
    // Later calls do nothing.
    void Show();
    // The first call finishes the process; later ones do nothing.
    void ContinueClick(AbstractSprite* Sender);

    VBitmapSprite* GetBackground() const { return Background; }
    VBitmapSprite* GetResultBackground() const { return ResultBackground; }
    VBmpNumberSprite* GetBetNumber() const { return BetNumber; }
    VBmpNumberSprite* GetRevenueNumber() const { return RevenueNumber; }
    VPlayerInfoBaseSprite* GetPanel(int32_t Seat) const { return Panels[size_t(Seat)]; }
    VBmpNumberSprite* GetNumber(int32_t Seat) const { return Numbers[size_t(Seat)]; }
    VBitmapSprite* GetScoreBoard() const { return ScoreBoard; }
    VBmpNumberSprite* GetScoreNumber(int32_t Index) const { return ScoreNumbers[size_t(Index)]; }
    VBitmapSprite* GetDoubleWin() const { return DoubleWin; }
    VContinuePlaySprite* GetContinue() const { return Continue; }
    int32_t GetLongestDuration() const { return LongestDuration; }
    TAction* GetAction() const { return Action.get(); }
    int32_t GetValue() const { return Value; }
    bool GetContinueClicked() const { return ContinueClicked; }

protected:
    // The four seats' panels and numbers, off-screen to the left.
    void BuildPlayerPanels();
    TActionPtr BuildSettlementAction();
    // The experience and grade steps of one seat; null when it has none.
    TActionPtr BuildGradeSteps(int32_t Seat);
    TActionPtr BuildExperienceStep(int32_t Seat, int32_t Index);

private:
    void BuildScoreBoard();
    void ShowPortrait(int32_t Seat, VPlayerInfoBaseSprite& Panel);
    VBmpNumberSprite* AddNumber(AbstractSprite& Owner, const char* Clip, int32_t X, int32_t Y, int32_t Width,
                                int32_t Height, int32_t Advance, uint8_t Alignment, int64_t Value);
    VBitmapSprite* AddPicture(AbstractSprite& Owner, const char* Name, int32_t X, int32_t Y);
    TActionPtr Wait(int64_t Ms);
    TPlayer& Seat(int32_t Index) const;
    bool OwnTeam(int32_t Seat) const;
    bool Winner(int32_t Seat) const;
    // Adds the seats' changes to their panels' money.
    void ApplyMoney();
    void ShowContinue();

    VBitmapSprite* Background = nullptr;
    TPaiShiData* TableData;
    bool SoundOn;
    int32_t Value;
    TActionPtr Action;
    VBitmapSprite* ResultBackground = nullptr;
    VBitmapSprite* BetLabel = nullptr;
    VBmpNumberSprite* BetNumber = nullptr;
    std::array<VPlayerInfoBaseSprite*, kSeats> Panels{};
    std::array<VBmpNumberSprite*, kSeats> Numbers{};
    // Made with the settlement, handed to their numbers when the count starts.
    std::vector<std::unique_ptr<VChangeMoneyAnimation>> MoneyAnimations;
    int32_t LongestDuration = 0;
    VBitmapSprite* RevenuePicture = nullptr;
    VBmpNumberSprite* RevenueNumber = nullptr;
    VBitmapSprite* ScoreBoard = nullptr;
    VBitmapSprite* Colon = nullptr;
    std::array<VBmpNumberSprite*, 2> ScoreNumbers{};
    VBitmapSprite* DoubleWin = nullptr;
    VContinuePlaySprite* Continue = nullptr;
    bool ContinueClicked = false;

    const platform::Clock& clock_;
    bool shown_ = false;
};

}  // namespace morvek
