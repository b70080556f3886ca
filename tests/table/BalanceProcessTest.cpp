#include "table/BalanceProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "graphics/q_Impl.h"
#include "net/NewPlayerMissionData.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "sprites/GameBase.h"
#include "sprites/LightFlash.h"
#include "sprites/PopupSprites.h"
#include "sprites/q_Impl.h"
#include "table/InRoomType.h"
#include "table/PlayerInfoSprite.h"
#include "table/ReplayControlSprite.h"
#include "table/SoundManager.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// ---- the count ----

TEST(ChangeMoneyAnimationTest, DurationGrowsWithTheChangeAgainstTheBet) {
    const struct {
        int64_t Change;
        int32_t Bet;
        int32_t Duration;
    } cases[] = {
        {250, 1000, 500},
        {1000, 1000, 1318},
        {10000, 1000, 6588},
        {-1000, 1000, 1318},  // magnitude counts
        {0, 1000, 0},
        {1000, 0, 0},
        {1000, -40, 0},                                                                 // no pace without a bet
        {std::numeric_limits<int64_t>::max(), 1, std::numeric_limits<int32_t>::max()},  // clamped
    };
    for (const auto& c : cases) {
        VChangeMoneyAnimation count(nullptr, nullptr, c.Change, c.Bet / 10.0);
        EXPECT_EQ(count.Duration(), c.Duration) << c.Change << " " << c.Bet;
    }
}

TEST(ChangeMoneyAnimationTest, CountsSlowlyThenFastAndEndsExactlyOnTheChange) {
    VBmpNumberSprite number(nullptr, 0);
    VBmpNumberSprite total(nullptr, 40);
    VChangeMoneyAnimation count(&number, &total, 1000, 100.0);  // 1318 ms
    ASSERT_EQ(count.Duration(), 1318);
    EXPECT_FALSE(count.Step(&number, 659));  // t = 0.5
    EXPECT_EQ(number.GetValue(), 134);       // round(1000 x (1 - sqrt(0.75)))
    EXPECT_EQ(total.GetValue(), 174);        // raised by the same steps
    EXPECT_FALSE(count.Step(&number, 400));
    EXPECT_TRUE(count.Step(&number, 300));
    EXPECT_EQ(number.GetValue(), 1000);
    EXPECT_EQ(total.GetValue(), 1040);

    // Beyond 32 bits, against a bet of one coin: whole to the last step.
    VBmpNumberSprite big(nullptr, 0);
    VChangeMoneyAnimation large(&big, nullptr, 5000000000, 0.1);
    int32_t steps = 0;
    while (!large.Step(&big, std::numeric_limits<int32_t>::max()) && steps < 4) ++steps;
    EXPECT_EQ(big.GetValue(), 5000000000);
    EXPECT_EQ(large.GetShown(), 5000000000);

    // At the 64-bit end, counted in steps.
    VBmpNumberSprite end(nullptr, 0);
    VChangeMoneyAnimation extreme(&end, nullptr, std::numeric_limits<int64_t>::max(), 1000.0);
    const int32_t quarter = extreme.Duration() / 4;
    for (int i = 0; i < 8 && !extreme.Step(&end, quarter); ++i) EXPECT_GE(end.GetValue(), 0);
    EXPECT_EQ(end.GetValue(), std::numeric_limits<int64_t>::max());

    // Without a bet the first step shows the change; a total at the 64-bit end keeps its value.
    VBmpNumberSprite atOnce(nullptr, 0);
    VBmpNumberSprite full(nullptr, std::numeric_limits<int64_t>::max() - 5);
    VChangeMoneyAnimation noBet(&atOnce, &full, 77, 0.0);
    EXPECT_TRUE(noBet.Step(&atOnce, 0));
    EXPECT_EQ(atOnce.GetValue(), 77);
    EXPECT_EQ(full.GetValue(), std::numeric_limits<int64_t>::max() - 5);
}

// ---- the settlement on the screen ----

struct FinishLog {
    int Finished = 0;
    void Finish(TProcessCtrl*) { ++Finished; }
};

struct SeatSetup {
    std::string Name;
    int64_t Money;
    int64_t Change;
    TGradeInfo Grade;
    std::vector<TGradeInfo> Steps;
};

// The stand-in set mounted as the program folder, the real sound manager over the recording
// player, the null window with its screen on a fake clock and a manual timer, and a table whose
// own seat is seat 0.
class BalanceProcessTest : public ::testing::Test {
protected:
    BalanceProcessTest() {
        InitLocalCfg();
        LoadSoundConfig();
        table_ = MakeTable<TPaiShiData>(clock);
        table_->SetMyName("own");
        table_->SetHallValue(1000);
        table_->SetMoneyRef(&revenue_);
        table_->ContinueTimeout = 8000;
        table_->SetOwnTeamWins(1);
        table_->SetOwnTeamScore(3);
        table_->SetOtherTeamScore(1);
        Seats({{"own", 5000, 250, {5, 100, 80, {}}, {{5, 100, 95, {}}, {6, 200, 10, {}}}},
               {"right", 7000, -600, {3, 100, 10, {}}, {}},
               {"partner", 9000, 1000, {2, 100, 10, {}}, {}},
               {"left", 8000, -650, {1, 100, 10, {}}, {}}});
    }
    ~BalanceProcessTest() override {
        process_.reset();
        FreeSoundManager();
        FreeSoundConfig();
        FreeLocalCfg();
    }

    void Seats(const std::vector<SeatSetup>& seats) {
        for (int32_t seat = 0; seat < int32_t(seats.size()); ++seat) {
            const SeatSetup& s = seats[size_t(seat)];
            TtagUser user;
            user.Name = s.Name;
            user.Money = s.Money;
            user.Grade = s.Grade;
            table_->SetSeatUser(seat, user);
            TPlayer& player = table_->Players(seat);
            player.SetRoundMoney(s.Change);
            player.GradeHistory = s.Steps;
        }
    }

    TBalanceProcess& Open(bool sound = true) {
        process_ = std::make_unique<TBalanceProcess>(nullptr, &screen, table_.get(), sound, 12345, clock);
        process_->SetOnFinish(TProcessFinishEvent::Of<&FinishLog::Finish>(&finish_));
        process_->Show();
        Frame(0);  // the first frame sets the screen's time
        return *process_;
    }
    // Frames of 20 ms until `ms` have passed since the settlement opened.
    void RunTo(int64_t ms) {
        while (now_ < ms) Frame(std::min<int64_t>(20, ms - now_));
    }
    void Frame(int64_t ms) {
        clock.Advance(uint64_t(ms));
        now_ += ms;
        screen.RunFrame();
        loop.ProcessMessages();
    }
    // What reached the player, by sound name (the file's stem), stops as "stop".
    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (const auto& call : brinkel_.Calls) {
            if (call.Export == "new" || call.Export == "delete") continue;
            if (call.Export == "stop_all") {
                out.push_back("stop");
                continue;
            }
            std::string stem = call.Path.substr(call.Path.find_last_of("\\/") + 1);
            stem = stem.substr(0, stem.find('.'));
            if (call.Ms > 0) stem += " " + std::to_string(call.Ms);
            out.push_back(stem);
        }
        return out;
    }
    TPoint At(AbstractSprite* sprite) const { return {sprite->GetLeft(), sprite->GetTop()}; }
    template <typename T>
    std::vector<T*> ChildrenOf(AbstractSprite* parent) const {
        std::vector<T*> found;
        for (int32_t i = 0; i < parent->GetChildren().Count(); ++i)
            if (auto* child = dynamic_cast<T*>(parent->GetChildren()[i])) found.push_back(child);
        return found;
    }

    test::MountedStandInSet set_;
    test::RecordingBrinkel brinkel_;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    int64_t revenue_ = 321;
    std::unique_ptr<TPaiShiData> table_;
    std::unique_ptr<TBalanceProcess> process_;
    FinishLog finish_;
    int64_t now_ = 0;
};

TEST_F(BalanceProcessTest, OwnTeamWonTheWinnersSlideInAtTheTopAndTheMoneyCountsWithTheCoinSound) {
    TBalanceProcess& p = Open();
    VGamePicRes& res = p.GetGameBase();
    EXPECT_EQ(p.GetBackground()->GetSurface(), res.GetSurfaces().GetSurface("BalanceBG"));
    EXPECT_EQ(p.GetResultBackground()->GetSurface(), res.GetSurfaces().GetSurface("BlueWinBG"));
    EXPECT_EQ(p.GetBetNumber()->GetValue(), 1000);
    EXPECT_EQ(At(p.GetBetNumber()), (TPoint{62, 8}));
    EXPECT_EQ(p.GetRevenueNumber()->GetValue(), 321);
    EXPECT_EQ(At(p.GetRevenueNumber()), (TPoint{87, 578}));
    EXPECT_EQ(p.GetValue(), 12345);  // kept, unused

    // Winners 0 and 2 at the top, losers 1 and 3 at the bottom, all off-screen to the left.
    const struct {
        int32_t Seat;
        bool Winner;
        TPoint From, To;
    } panels[] = {{0, true, {-645, 25}, {155, 25}},
                  {2, true, {-320, 25}, {480, 25}},
                  {1, false, {-675, 455}, {125, 455}},
                  {3, false, {-315, 455}, {485, 455}}};
    for (const auto& c : panels) {
        VPlayerInfoBaseSprite* panel = p.GetPanel(c.Seat);
        EXPECT_EQ(dynamic_cast<VWinnerPlayerInfoSprite*>(panel) != nullptr, c.Winner) << c.Seat;
        EXPECT_EQ(At(panel), c.From) << c.Seat;
        if (auto* loser = dynamic_cast<VBalanceSmallPlayerInfoSprite*>(panel)) {
            EXPECT_FALSE(loser->GetShadow()->GetVisible());
        }
        VBmpNumberSprite* number = p.GetNumber(c.Seat);
        EXPECT_FALSE(number->GetVisible());
        EXPECT_EQ(number->GetAlignment(), 2);
        EXPECT_EQ(number->GetParent(), panel);
        EXPECT_EQ(number->GetWidth(), c.Winner ? 182 : 220);
        EXPECT_EQ(number->GetTop(), c.Winner ? 280 : 105);
        EXPECT_EQ(number->GetValue(), c.Winner ? 0 : table_->Players(c.Seat).RoundMoney);
        // Only the own seat shows its experience background.
        EXPECT_EQ(panel->GetExperienceBackground()->GetVisible(), c.Seat == 0) << c.Seat;
    }
    EXPECT_EQ(p.GetPanel(0)->GetNameLabel()->GetCaption(), "own");
    EXPECT_EQ(p.GetPanel(2)->GetMoneyNumber()->GetValue(), 9000);
    // The board: the own score on the left in blue.
    ASSERT_NE(p.GetScoreBoard(), nullptr);
    EXPECT_EQ(p.GetDoubleWin(), nullptr);
    EXPECT_EQ(p.GetScoreBoard()->GetSurface(), res.GetSurfaces().GetSurface("ScoresBG"));
    EXPECT_EQ(At(p.GetScoreBoard()), (TPoint{1028, 350}));
    EXPECT_EQ(p.GetScoreNumber(0)->GetValue(), 3);
    EXPECT_EQ(p.GetScoreNumber(0)->GetClip(), res.GetClips().GetClip("BlueScoreNumber"));
    EXPECT_EQ(p.GetScoreNumber(1)->GetClip(), res.GetClips().GetClip("RedScoreNumber"));
    EXPECT_EQ(p.GetScoreNumber(0)->GetDigitAdvance(), 34);
    EXPECT_EQ(At(p.GetScoreNumber(0)), (TPoint{18, 30}));
    EXPECT_EQ(p.GetScoreNumber(1)->GetValue(), 1);
    EXPECT_EQ(At(p.GetScoreNumber(1)), (TPoint{181, 30}));
    EXPECT_EQ(p.GetLongestDuration(), 1318);  // one bet, against 500 ms for a quarter

    // 400 ms of nothing, then the camera sound with the 400 ms slides.
    RunTo(380);
    EXPECT_EQ(At(p.GetPanel(0)), (TPoint{-645, 25}));
    EXPECT_TRUE(Sounds().empty());
    RunTo(420);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Photo"});
    RunTo(600);
    EXPECT_GT(p.GetPanel(0)->GetLeft(), -645);
    EXPECT_LT(p.GetPanel(0)->GetLeft(), 155);
    RunTo(860);
    for (const auto& c : panels) EXPECT_EQ(At(p.GetPanel(c.Seat)), c.To) << c.Seat;
    EXPECT_EQ(At(p.GetScoreBoard()), (TPoint{228, 350}));

    // 1200 ms later the numbers show; the counts start with the coin sound looped for the longest.
    RunTo(1960);
    EXPECT_FALSE(p.GetNumber(0)->GetVisible());
    RunTo(2060);
    for (int32_t seat = 0; seat < 4; ++seat) EXPECT_TRUE(p.GetNumber(seat)->GetVisible()) << seat;
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Photo", "stop", "Money 1318"}));
    EXPECT_EQ(p.GetNumber(1)->GetValue(), -600);  // a loser's change as it is
    RunTo(2400);
    EXPECT_GT(p.GetNumber(2)->GetValue(), 0);
    EXPECT_LT(p.GetNumber(2)->GetValue(), 1000);
    EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), 5000);
    RunTo(2700);
    EXPECT_EQ(p.GetNumber(0)->GetValue(), 250);  // its 500 ms are over
    // After the longest count every panel's money takes its change.
    RunTo(3380);
    EXPECT_EQ(p.GetNumber(2)->GetValue(), 1000);
    EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), 5250);
    EXPECT_EQ(p.GetPanel(1)->GetMoneyNumber()->GetValue(), 6400);
    EXPECT_EQ(p.GetPanel(2)->GetMoneyNumber()->GetValue(), 10000);
    EXPECT_EQ(p.GetPanel(3)->GetMoneyNumber()->GetValue(), 7350);

    // The own seat's grade steps (5002 ms, then the 4000 ms flash), 1000 ms, then the continue
    // button with the table's time-out.
    RunTo(13200);
    EXPECT_EQ(p.GetContinue(), nullptr);
    while (p.GetContinue() == nullptr && now_ < 13500) Frame(20);
    ASSERT_NE(p.GetContinue(), nullptr);
    const int64_t shown = now_;
    EXPECT_EQ(p.GetContinue()->GetTimeout(), 8000);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Photo", "stop", "Money 1318", "stop", "Experience", "stop",
                                                  "Experience", "stop", "Advance"}));
    EXPECT_EQ(finish_.Finished, 0);
    EXPECT_TRUE(p.GetAction()->IsDone());
    // Unclicked, it presses itself after its time-out: one finish.
    // (The frame that made it already counts towards its time.)
    RunTo(shown + 7960);
    EXPECT_EQ(finish_.Finished, 0);
    RunTo(shown + 8000);
    EXPECT_EQ(finish_.Finished, 1);
    p.ContinueClick(nullptr);
    RunTo(30000);
    EXPECT_EQ(finish_.Finished, 1);
}

// A win of a million on a bet of one would count for hours: the count is held to ten seconds,
// with the same figures and the same end.
TEST_F(BalanceProcessTest, AHugeWinAgainstTheBetCountsForTenSecondsAtMost) {
    table_->SetHallValue(1);
    Seats({{"own", 5000, 1000000, {5, 100, 80, {}}, {}},
           {"right", 7000, -500000, {3, 100, 10, {}}, {}},
           {"partner", 9000, 0, {2, 100, 10, {}}, {}},
           {"left", 8000, -500000, {1, 100, 10, {}}, {}}});
    TBalanceProcess& p = Open();
    EXPECT_EQ(p.GetLongestDuration(), 10000);
    RunTo(2060);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Photo", "stop", "Money 10000"}));
    RunTo(7000);
    EXPECT_GT(p.GetNumber(0)->GetValue(), 0);
    EXPECT_LT(p.GetNumber(0)->GetValue(), 1000000);
    RunTo(12100);
    EXPECT_EQ(p.GetNumber(0)->GetValue(), 1000000);
    EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), 1005000);
    while (p.GetContinue() == nullptr && now_ < 14000) Frame(20);
    EXPECT_NE(p.GetContinue(), nullptr);
}

TEST_F(BalanceProcessTest, GradeStepsShowEachGainAndFlashOnlyAfterTheStepAboveTheStoredGrade) {
    TBalanceProcess& p = Open();
    VPlayerInfoBaseSprite* own = p.GetPanel(0);
    // One fading amount per step, at (38, 193) on the panel, plus-signed, hidden until its turn.
    const auto wrappers = ChildrenOf<VShowHideSprite>(own);
    ASSERT_EQ(wrappers.size(), 2u);
    for (VShowHideSprite* wrapper : wrappers) {
        EXPECT_EQ(At(wrapper), (TPoint{38, 193}));
        EXPECT_FALSE(wrapper->GetVisible());
        auto* amount = dynamic_cast<VBmpNumberSprite*>(wrapper->GetContent()->GetChildren()[0]);
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->GetValue(), 15);  // 95 - 80, then 10 + (100 - 95)
        EXPECT_EQ(amount->GetClip(), p.GetGameBase().GetClips().GetClip("BlackMoneyNumber"));
        EXPECT_EQ(At(amount), (TPoint{0, 3}));
    }
    EXPECT_TRUE(ChildrenOf<VShowHideSprite>(p.GetPanel(2)).empty());  // a seat without steps
    // The steps begin when the money is applied (about 3318 ms in).
    RunTo(3400);
    EXPECT_TRUE(wrappers[0]->GetVisible());
    EXPECT_EQ(own->GetExperienceBar()->GetMax(), 100);
    EXPECT_EQ(own->GetExperienceBar()->GetPosition(), 95);
    EXPECT_EQ(own->GetGradeNumber()->GetValue(), 5);
    // 1301 ms of fades, 500 ms, 700 ms: the second step, with the rise to grade 6.
    RunTo(5780);
    EXPECT_EQ(own->GetGradeNumber()->GetValue(), 5);
    EXPECT_TRUE(ChildrenOf<VRectLightFlashEffectSprite>(own).empty());
    RunTo(5860);
    EXPECT_EQ(own->GetGradeNumber()->GetValue(), 6);
    EXPECT_EQ(own->GetExperienceBar()->GetMax(), 200);
    EXPECT_TRUE(wrappers[1]->GetVisible());
    RunTo(8200);
    EXPECT_TRUE(ChildrenOf<VRectLightFlashEffectSprite>(own).empty());
    RunTo(8500);
    const auto flashes = ChildrenOf<VRectLightFlashEffectSprite>(own);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(At(flashes[0]), (TPoint{24, 7}));
    EXPECT_DOUBLE_EQ(flashes[0]->GetEmissionRate(), 0.65);
    EXPECT_EQ(Sounds().back(), "Advance");
    // It frees itself after its 4000 ms; the continue button follows 1000 ms after the wait.
    RunTo(12600);
    EXPECT_TRUE(ChildrenOf<VRectLightFlashEffectSprite>(own).empty());
    RunTo(13200);
    EXPECT_EQ(p.GetContinue(), nullptr);
    RunTo(13600);
    EXPECT_NE(p.GetContinue(), nullptr);
}

TEST_F(BalanceProcessTest, PanelsShowThePortraitEffectWhileItLastsAndTheGuild) {
    // The own seat's effect is the mission record's; another seat's its own. One has run out.
    TNewPlayerMissionData mission;
    mission.OwnEffect = {"03_7", 5000, clock.TickCount() - 4999};
    table_->SetMissionData(&mission);
    table_->Players(0).SetVisualizeEffect({"03_9", 5000, clock.TickCount() - 6000});
    table_->Players(2).SetVisualizeEffect({"xx_4", 100, clock.TickCount() - 50});
    table_->Players(1).SetVisualizeEffect({"03_8", 100, clock.TickCount() - 100});
    table_->Players(1).User.Avatar = TAvatar{{1, 2, 3, 4, 5}};
    table_->Players(3).User.Consortia.Name = "guild";
    table_->Players(3).User.Consortia.Values = {12, 900, 0, 0};
    table_->Players(3).SetAssociator(1);
    TBalanceProcess& p = Open();
    EXPECT_EQ(p.GetPanel(0)->GetPropPicture(), "Prop_7");
    EXPECT_EQ(p.GetPanel(2)->GetPropPicture(), "Prop_4");
    EXPECT_EQ(p.GetPanel(1)->GetPropPicture(), "");  // ended exactly now: the avatar
    EXPECT_EQ(p.GetPanel(1)->GetRecord(), (TAvatar{{1, 2, 3, 4, 5}}));
    EXPECT_TRUE(p.GetPanel(3)->HasConsortia());
    EXPECT_EQ(p.GetPanel(3)->GetGuildLabel()->GetCaption(), "guild");
    EXPECT_EQ(p.GetPanel(3)->GetGuildGradeNumber()->GetValue(), 12);
    EXPECT_TRUE(p.GetPanel(3)->GetAssociator());
    EXPECT_FALSE(p.GetPanel(1)->GetAssociator());
}

TEST_F(BalanceProcessTest, LostOrDoubleWinChangeTheBackgroundAndTheBoard) {
    table_->SetOwnTeamWins(0);
    {
        TBalanceProcess& p = Open();
        VGamePicRes& res = p.GetGameBase();
        EXPECT_EQ(p.GetResultBackground()->GetSurface(), res.GetSurfaces().GetSurface("RedWinBG"));
        // The other team's seats win: 1 and 3 at the top; the other team's score on the left in red.
        EXPECT_NE(dynamic_cast<VWinnerPlayerInfoSprite*>(p.GetPanel(1)), nullptr);
        EXPECT_EQ(At(p.GetPanel(1)), (TPoint{-645, 25}));
        EXPECT_EQ(At(p.GetPanel(3)), (TPoint{-320, 25}));
        EXPECT_EQ(At(p.GetPanel(0)), (TPoint{-675, 455}));
        EXPECT_EQ(p.GetScoreNumber(0)->GetValue(), 1);
        EXPECT_EQ(p.GetScoreNumber(1)->GetValue(), 3);
        EXPECT_EQ(p.GetScoreNumber(0)->GetClip(), res.GetClips().GetClip("RedScoreNumber"));
        EXPECT_EQ(p.GetScoreNumber(1)->GetClip(), res.GetClips().GetClip("BlueScoreNumber"));
        process_.reset();
    }
    table_->SetOwnTeamWins(1);
    table_->SetResultFlag(1);
    TBalanceProcess& p = Open();
    EXPECT_EQ(p.GetScoreBoard(), nullptr);
    ASSERT_NE(p.GetDoubleWin(), nullptr);
    EXPECT_EQ(p.GetDoubleWin()->GetSurface(), p.GetGameBase().GetSurfaces().GetSurface("DoubleWin"));
    EXPECT_EQ(At(p.GetDoubleWin()), (TPoint{1080, 340}));
    RunTo(860);
    EXPECT_EQ(At(p.GetDoubleWin()), (TPoint{280, 340}));
}

TEST_F(BalanceProcessTest, WithoutAPositiveChangeThereIsNoCountNoCoinSoundAndNoWait) {
    Seats({{"own", 5000, 0, {5, 100, 80, {}}, {{5, 100, 95, {}}}},
           {"right", 7000, -10, {3, 100, 10, {}}, {}},
           {"partner", 9000, 0, {2, 100, 10, {}}, {}},
           {"left", 8000, -20, {1, 100, 10, {}}, {}}});
    TBalanceProcess& p = Open();
    EXPECT_EQ(p.GetLongestDuration(), 0);
    EXPECT_TRUE(ChildrenOf<VShowHideSprite>(p.GetPanel(0)).empty());  // a change of 0: no grade steps
    RunTo(2060);
    EXPECT_EQ(p.GetNumber(0)->GetValue(), 0);
    EXPECT_EQ(p.GetPanel(1)->GetMoneyNumber()->GetValue(), 6990);  // applied at once
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Photo"});
    RunTo(3060);
    EXPECT_NE(p.GetContinue(), nullptr);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Photo"});
}

TEST_F(BalanceProcessTest, ABetOfZeroShowsTheFinalValuesAtOnceAndSoundOffPlaysNothing) {
    table_->SetHallValue(0);
    TBalanceProcess& p = Open(false);
    EXPECT_EQ(p.GetLongestDuration(), 0);
    RunTo(2060);
    EXPECT_EQ(p.GetNumber(0)->GetValue(), 250);
    EXPECT_EQ(p.GetNumber(2)->GetValue(), 1000);
    EXPECT_EQ(p.GetPanel(2)->GetMoneyNumber()->GetValue(), 10000);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(BalanceProcessTest, MoneyThatWouldLeave64BitsKeepsItsAmountWithOneDebugLine) {
    Seats({{"own", std::numeric_limits<int64_t>::max() - 5, 10, {5, 100, 80, {}}, {}},
           {"right", 7000, -600, {3, 100, 10, {}}, {}},
           {"partner", 9000, 1000, {2, 100, 10, {}}, {}},
           {"left", 8000, -650, {1, 100, 10, {}}, {}}});
    platform::ScopedDebugOutputCapture capture;
    TBalanceProcess& p = Open();
    RunTo(3400);
    EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), std::numeric_limits<int64_t>::max() - 5);
    EXPECT_EQ(p.GetPanel(2)->GetMoneyNumber()->GetValue(), 10000);
    int lines = 0;
    for (const std::string& line : capture.Lines()) lines += line.find("settlement") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(BalanceProcessTest, TheContinueClickFinishesOnceAndTheScreenCanGoMidCount) {
    TBalanceProcess& p = Open();
    p.ContinueClick(nullptr);
    p.ContinueClick(nullptr);
    EXPECT_EQ(finish_.Finished, 1);
    EXPECT_TRUE(p.GetContinueClicked());
    // Freed while the numbers count and the coin sound loops: the rest of the settlement never runs.
    RunTo(2400);
    ASSERT_GT(p.GetNumber(2)->GetValue(), 0);
    process_.reset();
    EXPECT_EQ(screen.GetSpriteEngine(), nullptr);
    RunTo(12000);
    EXPECT_EQ(finish_.Finished, 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Photo", "stop", "Money 1318"}));
}

// A loaded machine: frames come late, one of them seconds after the one before. Wherever that
// stall falls, the settlement is seen through: the count goes on counting, the continue button is
// drawn and stays for its time-out of frames that show it, the settlement ends once.
TEST_F(BalanceProcessTest, AStallingClockNeitherCutsTheCountNorPressesTheContinueBeforeItsTime) {
    constexpr int64_t kStall = 9000;
    Seats({{"own", 5000, 250, {5, 100, 80, {}}, {}},
           {"right", 7000, -600, {3, 100, 10, {}}, {}},
           {"partner", 9000, 1000, {2, 100, 10, {}}, {}},
           {"left", 8000, -650, {1, 100, 10, {}}, {}}});
    const struct {
        const char* Name;
        // The stall comes in the frame after the first at which this holds.
        std::function<bool(TBalanceProcess&)> Before;
    } kCases[] = {
        {"while the money counts", [](TBalanceProcess& p) { return p.GetNumber(2)->GetValue() > 0; }},
        {"in the wait before the continue button",
         [](TBalanceProcess& p) { return p.GetPanel(2)->GetMoneyNumber()->GetValue() == 10000; }},
        {"while the continue button shows", [](TBalanceProcess& p) { return p.GetContinue() != nullptr; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        process_.reset();
        finish_.Finished = 0;
        now_ = 0;
        TBalanceProcess& p = Open();
        while (!c.Before(p) && now_ < 30000) Frame(20);
        ASSERT_TRUE(c.Before(p));
        const bool counting = p.GetNumber(2)->GetValue() < 1000;
        Frame(kStall);
        // A count under way is not at its end after the stall, nor is the settlement.
        if (counting) {
            EXPECT_LT(p.GetNumber(2)->GetValue(), 1000);
        }
        EXPECT_EQ(finish_.Finished, 0);
        // Frames that show the continue button: its whole time-out of them (the shares of the
        // stall and of the frame that made it aside), then one finish.
        int64_t shownFor = 0;
        while (finish_.Finished == 0 && now_ < 60000) {
            const bool shown = p.GetContinue() != nullptr;
            Frame(20);
            if (shown) shownFor += 20;
        }
        EXPECT_EQ(finish_.Finished, 1);
        EXPECT_GE(shownFor, p.GetContinue()->GetTimeout() - kMaxCountedFrameMs - 20);
        EXPECT_LE(shownFor, p.GetContinue()->GetTimeout() + 20);
        EXPECT_EQ(p.GetNumber(2)->GetValue(), 1000);
        EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), 5250);
    }
}

// The owner frees the settlement when it finishes.
struct FreeingOwner {
    std::unique_ptr<TBalanceProcess>* Process;
    void Finish(TProcessCtrl*) { Process->reset(); }
};

TEST_F(BalanceProcessTest, TheScreenCanGoAtAnyStageAndFromItsOwnFinish) {
    // During an experience fade, the grade-rise flash, and with the continue button shown.
    for (int64_t at : {3500, 8500, 13700}) {
        SCOPED_TRACE(at);
        now_ = 0;
        Open();
        RunTo(at);
        process_.reset();
        RunTo(at + 100);
    }
    // The continue button presses itself at once, and the finish frees the whole settlement.
    table_->ContinueTimeout = 0;
    now_ = 0;
    Open();
    FreeingOwner owner{&process_};
    process_->SetOnFinish(TProcessFinishEvent::Of<&FreeingOwner::Finish>(&owner));
    RunTo(13700);
    EXPECT_EQ(process_, nullptr);
}

TEST_F(BalanceProcessTest, OutOfRangeNumbersAndNamesRunTheWholeSettlement) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
    table_->SetHallValue(kIntMin);
    table_->ContinueTimeout = kIntMin;
    revenue_ = kMin;
    table_->SetOwnTeamScore(kIntMin);
    table_->SetOtherTeamScore(kIntMax);
    const std::string markup = "{\\c=red}<b>right</b>";
    Seats({{"own", kMin, kMax, {1, 100, 50, {}}, {{kIntMax, kIntMin, kIntMax, {}}, {kIntMin, 0, 0, {}}}},
           {markup, 0, kMin, {kIntMax, 0, kIntMin, {}}, {{kIntMax, 0, 0, {}}}},
           {"partner", kMax, 1, {0, 0, 0, {}}, {}},
           {"left", kMin, -1, {1, 100, 10, {}}, {}}});
    platform::ScopedDebugOutputCapture capture;
    TBalanceProcess& p = Open();
    EXPECT_EQ(p.GetRevenueNumber()->GetValue(), kMin);
    EXPECT_EQ(p.GetPanel(1)->GetNameLabel()->GetCaption(), markup);  // a plain label
    // The gains in 64 bits: 2^31 - 1 + (100 - 50), then 0 + (-2^31 - (2^31 - 1)).
    const auto wrappers = ChildrenOf<VShowHideSprite>(p.GetPanel(0));
    ASSERT_EQ(wrappers.size(), 2u);
    const int64_t gains[] = {int64_t(kIntMax) + 50, int64_t(kIntMin) - kIntMax};
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(dynamic_cast<VBmpNumberSprite*>(wrappers[i]->GetContent()->GetChildren()[0])->GetValue(), gains[i]);
    EXPECT_EQ(p.GetLongestDuration(), 0);  // no pace without a bet
    RunTo(12100);
    EXPECT_EQ(p.GetNumber(0)->GetValue(), kMax);
    EXPECT_EQ(p.GetNumber(1)->GetValue(), kMin);
    EXPECT_EQ(p.GetPanel(0)->GetMoneyNumber()->GetValue(), -1);
    EXPECT_EQ(p.GetPanel(1)->GetMoneyNumber()->GetValue(), kMin);
    EXPECT_EQ(p.GetPanel(2)->GetMoneyNumber()->GetValue(), kMax);  // would overflow: kept
    EXPECT_EQ(p.GetPanel(3)->GetMoneyNumber()->GetValue(), kMin);  // would overflow: kept
    EXPECT_EQ(p.GetPanel(0)->GetGradeNumber()->GetValue(), kIntMin);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Photo", "stop", "Experience", "stop", "Advance"}));
    // The continue button with the most negative time-out presses itself on its first frame.
    EXPECT_EQ(finish_.Finished, 1);
    int lines = 0;
    for (const std::string& line : capture.Lines()) lines += line.find("settlement") != std::string::npos;
    EXPECT_EQ(lines, 2);
}

// Started from another folder, the settlement still finds its descriptions as loose files beside
// the program.
TEST(BalanceDescriptionsTest, ComeFromTheProgramFolderWhateverTheWorkingFolder) {
    test::TempFolder program;
    std::filesystem::create_directories(program.Path() + "Pic/Prop");
    std::filesystem::create_directories(program.Path() + "Pic/Associator");
    program.Write("Balance.xml", "<Balance/>");
    program.Write("Pic/Prop/Prop.xml", "<Prop/>");
    program.Write("Pic/Associator/Associator.xml", "<Associator/>");
    test::TempFolder elsewhere;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    {
        platform::Paths::ScopedProgramFolder folder(program.Path());
        platform::FakeClock clock;
        platform::ManualMultimediaTimer timer;
        platform::MessageLoop loop{clock};
        platform::NullWindow window{loop, 800, 600};
        VQScreen screen{window, clock, timer};
        std::unique_ptr<TPaiShiData> table = MakeTable<TPaiShiData>(clock);
        EXPECT_NO_THROW(TBalanceProcess(nullptr, &screen, table.get(), false, 8000, clock));
    }
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace morvek
