/*
 * Records what the card-table document drives on its screen, so tests can check the order of
 * screen calls against the play and wait views' lines in one shared list. RecordingScreenFactory
 * builds each screen on that list, together with the table it is handed. The screen reads the
 * table only while formatting money and round text, so each line shows the table's state at the
 * moment of the call. The public Listener and FinishEvent let a test act as the user: Finish runs
 * the stored end callback with this screen. The factory can also be set to throw or to return no
 * screen.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "table/InRoomType.h"
#include "table/PaiRoomScreen.h"
#include "tests/support/RecordingTableViews.h"

namespace morvek::test {

// A table screen that writes every call as one line ("screen." and the call with its arguments)
// into a shared list, beside the lines of its two recording views. Calls that change what the
// seat panels show note the seats' money of that moment after " money=". Finish() fires the end
// callback as a settlement or continue button would.
class RecordingPaiRoomScreen final : public IPaiRoomScreen {
public:
    // Both views write to the same list, so their lines interleave with the screen's in call
    // order. table may be null, and then money and round text are left out.
    RecordingPaiRoomScreen(std::vector<std::string>& calls, TPaiShiData* table)
        : Play(calls), Wait(calls), calls_(calls), table_(table) {}

    RecordingPlayView Play;
    RecordingWaitView Wait;
    IPaiRoomListener* Listener = nullptr;
    TPaiRoomFinishEvent FinishEvent;

    // Does nothing when no finish event was set. Otherwise it passes this screen to the event.
    void Finish() {
        if (FinishEvent) FinishEvent(this);
    }

    // The views are members, so these pointers stay valid exactly as long as the screen.
    IPaiRoomProcess_Base* PlayView() override { return &Play; }
    IRoomWaitProcess_Base* WaitView() override { return &Wait; }
    // Stored only, with no line written.
    void SetFinishEvent(TPaiRoomFinishEvent event) override { FinishEvent = event; }
    void Start() override { Add("Start"); }
    void SetDocInterface(IPaiRoomListener* listener) override {
        Listener = listener;
        // Clearing the listener gets its own line, so a test can tell a detach from an attach.
        Add(listener != nullptr ? "SetDocInterface" : "SetDocInterface(null)");
    }

    void ShowDeal() override { Add("ShowDeal"); }
    void ShowDun(int32_t seat, int32_t count, const TCardNoArray& cards) override {
        Add("ShowDun(" + N(seat) + "|" + N(count) + "|" + Cards(cards) + ")");
    }
    void ShowMoneyChanges(const TXiaYuDataArray& changes) override {
        std::string text;
        for (size_t i = 0; i < changes.size(); ++i)
            text += (i ? ";" : "") + N(changes[i].Seat) + "," + N(changes[i].Change);
        // With seat 0 at -30 and seat 1 at +30, and the seats then holding 70 and 130, the line is
        // "screen.ShowMoneyChanges([0,-30;1,30]) money=70,130".
        Add("ShowMoneyChanges([" + text + "])" + Money());
    }
    void EnableTurn(int32_t decidingSeat, int32_t ownerSeat, bool mustPlay, const TJustHitSetArray& allowed) override {
        // Records only how many plays are allowed, not which ones, followed by the table's
        // RoundText as it stands now. With no table the line ends in " round=".
        Add("EnableTurn(" + N(decidingSeat) + "|" + N(ownerSeat) + "|" + F(mustPlay) + "|" + N(allowed.size()) +
            ") round=" + (table_ != nullptr ? table_->RoundText : ""));
    }
    void ShowPlayedCards(int32_t seat, const TCardNoArray& cards) override {
        Add("ShowPlayedCards(" + N(seat) + "|" + Cards(cards) + ")");
    }
    void ShowPass(int32_t seat) override { Add("ShowPass(" + N(seat) + ")"); }
    void ClearPlayedCards() override { Add("ClearPlayedCards"); }
    void ShowAchievement(int32_t seat, int32_t value, bool grew) override {
        Add("ShowAchievement(" + N(seat) + "|" + N(value) + "|" + F(grew) + ")");
    }
    void ShowCardCountHint(int32_t seat, int32_t kind, int32_t value) override {
        Add("ShowCardCountHint(" + N(seat) + "|" + N(kind) + "|" + N(value) + ")");
    }
    void ShowPoints(int32_t points) override { Add("ShowPoints(" + N(points) + ")"); }
    void ShowLiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) override {
        Add("ShowLiangPaiQuestionSelect(" + N(mode) + "|" + N(tick) + "|" + N(timeLimit) + ")");
    }
    void ShowLiangPaiQuestion(int32_t seat, int32_t kind) override {
        Add("ShowLiangPaiQuestion(" + N(seat) + "|" + N(kind) + ")");
    }
    void ShowLiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) override {
        Add("ShowLiangPaiSelect(" + N(value) + "|" + N(tick) + "|" + N(timeLimit) + ")");
    }
    void ShowLiangPaiAnswer(int32_t seat) override { Add("ShowLiangPaiAnswer(" + N(seat) + ")"); }
    void ShowPopQuestion(int32_t seat, int32_t question) override {
        Add("ShowPopQuestion(" + N(seat) + "|" + N(question) + ")");
    }
    void ShowPopAnswer(int32_t seat, int32_t answer) override {
        Add("ShowPopAnswer(" + N(seat) + "|" + N(answer) + ")");
    }
    void ShowHandCards(int32_t seat, bool show, const TCardNoArray& cards) override {
        Add("ShowHandCards(" + N(seat) + "|" + F(show) + "|" + Cards(cards) + ")");
    }
    void ShowRoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) override {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i) text += (i ? ";" : "") + N(values[i]);
        Add("ShowRoundResult(" + N(seat) + "|" + F(kind) + "|" + F(final) + "|[" + text + "])");
    }
    void ShowNoWinner() override { Add("ShowNoWinner"); }
    // Appends the seats' money after charging, so a test sees whether the fee was already applied
    // to the table.
    void ShowServiceFee(int64_t fee) override { Add("ShowServiceFee(" + N(fee) + ")" + Money()); }
    void ShowMissionPanel() override { Add("ShowMissionPanel"); }
    void ShowMissionEvolve(uint32_t stamp, int32_t remaining, bool pointGained) override {
        Add("ShowMissionEvolve(" + N(stamp) + "|" + N(remaining) + "|" + F(pointGained) + ")");
    }
    void ShowMissionResult(bool success) override { Add("ShowMissionResult(" + F(success) + ")"); }
    void ShowVisualizeEffect(int32_t seat) override { Add("ShowVisualizeEffect(" + N(seat) + ")"); }
    void ShowConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                             const std::string& d) override {
        Add("ShowConsortiaInvite(" + a + "|" + b + "|" + c + "|" + d + ")");
    }
    // The money suffix makes each refresh show what the seat panels would display at that moment.
    void RefreshSeats() override { Add("RefreshSeats" + Money()); }
    void FinishGame() override { Add("FinishGame"); }

private:
    // std::to_string over any numeric type, so size_t counts and uint32_t ticks print unsigned.
    template <typename T>
    static std::string N(T value) {
        return std::to_string(value);
    }
    static std::string F(bool flag) { return flag ? "true" : "false"; }
    static std::string Cards(const TCardNoArray& cards) {
        std::string text;
        for (size_t i = 0; i < cards.size(); ++i) text += (i ? ";" : "") + std::to_string(cards[i]);
        return "[" + text + "]";
    }
    // One entry per seat, from 0 to PlayerCount()-1, joined by commas. With no table it returns an
    // empty string, and the line gets no money part at all.
    std::string Money() const {
        if (table_ == nullptr) return "";
        std::string text;
        for (int32_t seat = 0; seat < table_->PlayerCount(); ++seat)
            text += (seat ? "," : "") + std::to_string(table_->Players(seat).GetMoney());
        return " money=" + text;
    }
    void Add(const std::string& call) { calls_.push_back("screen." + call); }

    std::vector<std::string>& calls_;
    TPaiShiData* table_;
};

// The factory handed to the document: makes recording screens on one shared list and keeps the
// last one; with Raise set it throws instead.
class RecordingScreenFactory {
public:
    explicit RecordingScreenFactory(std::vector<std::string>& calls) : calls_(calls) {}

    // Checked first, so Raise wins over MakeNone. Neither counts a build nor writes a line.
    bool Raise = false;
    // Returns a null screen instead of throwing.
    bool MakeNone = false;
    int Built = 0;
    // Points to the most recently built screen. The factory does not own it, and nothing here
    // clears it when that screen is destroyed.
    RecordingPaiRoomScreen* Last = nullptr;

    TPaiRoomScreenFactory Factory() {
        // Captures this, so the factory must outlive the returned function. The delay argument is
        // ignored. "factory.Build" is logged before the screen exists, so it precedes every line
        // the screen writes.
        return [this](VObject*, AbstractScreen*, TPaiShiData* table, TTestDelay*) -> std::unique_ptr<IPaiRoomScreen> {
            if (Raise) throw std::runtime_error("no table screen");
            if (MakeNone) return nullptr;
            ++Built;
            calls_.push_back("factory.Build");
            auto screen = std::make_unique<RecordingPaiRoomScreen>(calls_, table);
            Last = screen.get();
            return screen;
        };
    }

private:
    std::vector<std::string>& calls_;
};

}  // namespace morvek::test
