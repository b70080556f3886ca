/*
 * Test doubles that turn each call on the table document and guild document interfaces into one
 * text line appended to Calls, so a test can compare a whole call sequence as a vector of strings.
 * TableCallRecorder does the formatting: overload resolution picks a Text overload for each
 * argument, and the variadic Record joins the results. RecordingGameDocOf derives from whichever
 * document interface it is given plus the recorder, and RecordingConsortiaDoc does the same for
 * the guild interface. GetRoomId and GetMySeat answer from fields and record nothing, PlayerMoney
 * records and returns -1, and every other override only records.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/Disporse_Consortia.h"
#include "net/Disposer_Game_Base.h"

namespace morvek::test {

// Every call of the table and guild handler tables as one line: the operation's name and its
// arguments joined by "|" in parentheses; arrays as "[a;b]", records as their fields joined by ",".
class TableCallRecorder {
public:
    // Lines in the order the calls arrived; nothing here clears them.
    std::vector<std::string> Calls;

    static std::string Text(const std::string& text) { return text; }
    // Without this overload a string literal would convert to bool, a standard conversion that
    // beats the user-defined one to std::string, and would print "true".
    static std::string Text(const char* text) { return text; }
    static std::string Text(bool flag) { return flag ? "true" : "false"; }
    static std::string Text(int32_t value) { return std::to_string(value); }
    static std::string Text(uint32_t value) { return std::to_string(value); }
    static std::string Text(int64_t value) { return std::to_string(value); }
    static std::string Text(const TtagUser& user) {
        // A user record as Name,Money,Sex, for example "ann,500,1".
        return user.Name + "," + std::to_string(user.Money) + "," + std::to_string(user.Sex);
    }
    static std::string Text(const TGradeInfo& grade) {
        // Grade 2, Level 3, Experience 40 and Diamonds {1,5} give "2,3,40,<1;5>", and no diamonds
        // give "2,3,40,<>".
        std::string text = std::to_string(grade.Grade) + "," + std::to_string(grade.Level) + "," +
                           std::to_string(grade.Experience) + ",<";
        for (size_t i = 0; i < grade.Diamonds.size(); ++i) text += (i ? ";" : "") + std::to_string(grade.Diamonds[i]);
        return text + ">";
    }
    template <typename T>
    static std::string Text(const std::vector<T>& items) {
        std::string text = "[";
        for (size_t i = 0; i < items.size(); ++i) text += (i ? ";" : "") + Text(items[i]);
        return text + "]";
    }
    static std::string Text(const TMatchTag& tag) { return tag.Text1 + "," + tag.Text2; }
    static std::string Text(const TMatchCupTag& tag) {
        return tag.Text1 + "," + tag.Text2 + "," + std::to_string(tag.Value);
    }
    static std::string Text(const TConsortiaMatchScore& score) {
        return score.Text + "," + std::to_string(score.Value1) + "," + std::to_string(score.Value2);
    }

    // Record("SwapRoom", "a", "b", 2) gives "SwapRoom(a|b|2)", and a call with no arguments gives
    // "PaiPuStart()".
    template <typename... Args>
    void Record(const char* operation, const Args&... args) {
        std::string line = std::string(operation) + "(";
        bool first = true;
        ((line += (first ? "" : "|") + Text(args), first = false), ...);
        Calls.push_back(line + ")");
    }
};

// The table document as a recorder; GetRoomId and GetMySeat answer the fields below. Doc is the
// document interface recorded: the common one here, this game's wider one for the card table.
template <class Doc>
class RecordingGameDocOf : public Doc, public TableCallRecorder {
public:
    // The values GetRoomId and GetMySeat return until a test changes them.
    std::string RoomId = "r1";
    int32_t MySeat = 0;

    void ShowInfo(const std::string& text, int32_t kind) override { Record("ShowInfo", text, kind); }
    void SetQijuId(const std::string& id) override { Record("SetQijuId", id); }
    void SwapRoom(const std::string& a, const std::string& b, int32_t seat) override { Record("SwapRoom", a, b, seat); }
    int32_t PlayerMoney(const std::string& name, int64_t money) override {
        Record("PlayerMoney", name, money);
        // A fixed answer: the money passed in only reaches the recorded line.
        return -1;
    }
    void PlayerJoin(const TtagUser& user, int32_t seat, bool ready) override {
        Record("PlayerJoin", user, seat, ready);
    }
    void PlayerOut(int32_t seat) override { Record("PlayerOut", seat); }
    void ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) override {
        Record("ReceiveChat", from, to, text, kind);
    }
    // tick is uint32_t, so it prints through the unsigned overload, never as a negative number.
    void WaitStart(bool flag, int32_t value, uint32_t tick) override { Record("WaitStart", flag, value, tick); }
    void PlayerStart(int32_t seat) override { Record("PlayerStart", seat); }
    void ExchangeSeat(int32_t a, int32_t b) override { Record("ExchangeSeat", a, b); }
    void GradeChange(const std::string& name, const TGradeInfo& grade) override { Record("GradeChange", name, grade); }
    void PaiPuStart() override { Record("PaiPuStart"); }
    void PaiPuEnd() override { Record("PaiPuEnd"); }
    void HitActivePlayer(int32_t seat) override { Record("HitActivePlayer", seat); }
    void Runaway(int32_t seat, int32_t kind) override { Record("Runaway", seat, kind); }
    void PlayerReturn(const TtagUser& user, int32_t seat, bool ready) override {
        Record("PlayerReturn", user, seat, ready);
    }
    void BeginPlay(int32_t a, int32_t b, int32_t c, int32_t d) override { Record("BeginPlay", a, b, c, d); }
    // Money {10,-5} gives "WinMoneyChange([10;-5])".
    void WinMoneyChange(const std::vector<int64_t>& money) override { Record("WinMoneyChange", money); }
    void WinBalance(int32_t a, int32_t b) override { Record("WinBalance", a, b); }
    // Queries are not recorded, so reading the room or seat never shows up in Calls.
    std::string GetRoomId() const override { return RoomId; }
    int32_t GetMySeat() const override { return MySeat; }
    void CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) override {
        Record("CountDown", seat, time, tick, flag);
    }
    void SvrReplace(int32_t value, bool flag) override { Record("SvrReplace", value, flag); }
    void SetShareReplay(int32_t seat, bool flag) override { Record("SetShareReplay", seat, flag); }
};

using RecordingGameDoc = RecordingGameDocOf<IGameDisposerDoc_Base>;

// The guild handler table as a recorder; it has no queries, so each of its overrides only records.
class RecordingConsortiaDoc : public IConsortiaDisposerDoc, public TableCallRecorder {
public:
    void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) override {
        Record("ConsortiaInvite", a, b, c, d);
    }
    void ConsortiaAutoReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                  int32_t d) override {
        Record("ConsortiaAutoReplyInvite", a, b, c, d);
    }
    void MatchInfo(const std::string& t, int32_t a, int32_t b, int32_t c, int32_t d) override {
        Record("MatchInfo", t, a, b, c, d);
    }
    void MatchStart(const std::string& t) override { Record("MatchStart", t); }
    void MatchEvolve(const std::string& t) override { Record("MatchEvolve", t); }
    void MatchComplete(const std::string& a, const std::string& b, int64_t v) override {
        Record("MatchComplete", a, b, v);
    }
    void MatchEnd(const std::string& t) override { Record("MatchEnd", t); }
    // The int64_t overload keeps the full value, for example "MatchCountDown(90000000000)".
    void MatchCountDown(int64_t v) override { Record("MatchCountDown", v); }
    void GainPoint(int32_t v) override { Record("GainPoint", v); }
    void MatchTag(const TArrayMatchTag& tags) override { Record("MatchTag", tags); }
    void MatchCupTag(const TArrayMatchCupTag& tags) override { Record("MatchCupTag", tags); }
    void Repute(int32_t v) override { Record("Repute", v); }
    void MatchScoreTable(const TArrayConsortiaMatchScore& scores) override { Record("MatchScoreTable", scores); }
};

}  // namespace morvek::test
