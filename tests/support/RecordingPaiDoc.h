#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/Disposer.h"
#include "tests/support/RecordingTableDocs.h"

namespace morvek::test {

// The card table's document as a recorder, one line per call as TableCallRecorder writes it;
// allowed plays as "count,rank" and money changes as "seat,change".
class RecordingPaiDoc : public IGameDisposerDoc, public TableCallRecorder {
public:
    std::string RoomId = "r1";
    int32_t MySeat = 0;

    static std::string Sets(const TJustHitSetArray& sets) {
        std::string text = "[";
        for (size_t i = 0; i < sets.size(); ++i)
            text += (i ? ";" : "") + std::to_string(sets[i].Count) + "," + std::to_string(sets[i].Rank);
        return text + "]";
    }
    static std::string Changes(const TXiaYuDataArray& changes) {
        std::string text = "[";
        for (size_t i = 0; i < changes.size(); ++i)
            text += (i ? ";" : "") + std::to_string(changes[i].Seat) + "," + std::to_string(changes[i].Change);
        return text + "]";
    }

    // The common table operations.
    void ShowInfo(const std::string& text, int32_t kind) override { Record("ShowInfo", text, kind); }
    void SetQijuId(const std::string& id) override { Record("SetQijuId", id); }
    void SwapRoom(const std::string& a, const std::string& b, int32_t seat) override { Record("SwapRoom", a, b, seat); }
    int32_t PlayerMoney(const std::string& name, int64_t money) override {
        Record("PlayerMoney", name, money);
        return -1;
    }
    void PlayerJoin(const TtagUser& user, int32_t seat, bool ready) override {
        Record("PlayerJoin", user, seat, ready);
    }
    void PlayerOut(int32_t seat) override { Record("PlayerOut", seat); }
    void ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) override {
        Record("ReceiveChat", from, to, text, kind);
    }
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
    void WinMoneyChange(const std::vector<int64_t>& money) override { Record("WinMoneyChange", money); }
    void WinBalance(int32_t a, int32_t b) override { Record("WinBalance", a, b); }
    std::string GetRoomId() const override { return RoomId; }
    int32_t GetMySeat() const override { return MySeat; }
    void CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) override {
        Record("CountDown", seat, time, tick, flag);
    }
    void SvrReplace(int32_t value, bool flag) override { Record("SvrReplace", value, flag); }
    void SetShareReplay(int32_t seat, bool flag) override { Record("SetShareReplay", seat, flag); }

    // This game's operations.
    void FanPai(uint8_t card) override { Record("FanPai", int32_t{card}); }
    void HandDealt(int32_t seat, const TCardNoArray& cards) override { Record("HandDealt", seat, cards); }
    void DunShown(int32_t seat, int32_t count, const TCardNoArray& cards) override {
        Record("DunShown", seat, count, cards);
    }
    void MoneyChanged(const TXiaYuDataArray& changes) override { Record("MoneyChanged", Changes(changes)); }
    void AskToPlay(int32_t deciding, int32_t owner, const std::string& roundText, bool mustPlay,
                   const TJustHitSetArray& allowed) override {
        Record("AskToPlay", deciding, owner, roundText, mustPlay, Sets(allowed));
    }
    void CardsPlayed(int32_t seat, const TCardNoArray& cards, int32_t value) override {
        Record("CardsPlayed", seat, cards, value);
    }
    void PlayerPassed(int32_t seat) override { Record("PlayerPassed", seat); }
    void PlayResult(int32_t seat, bool flag, const TCardNoArray& cards) override {
        Record("PlayResult", seat, flag, cards);
    }
    void AchievementChanged(int32_t seat, int32_t value) override { Record("AchievementChanged", seat, value); }
    void CardCountHint(int32_t seat, int32_t kind, int32_t value) override {
        Record("CardCountHint", seat, kind, value);
    }
    void PaiFen(int32_t points) override { Record("PaiFen", points); }
    void LiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) override {
        Record("LiangPaiQuestionSelect", mode, tick, timeLimit);
    }
    void LiangPaiQuestion(int32_t seat, int32_t kind) override { Record("LiangPaiQuestion", seat, kind); }
    void LiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) override {
        Record("LiangPaiSelect", value, tick, timeLimit);
    }
    void LiangPaiShown(int32_t seat) override { Record("LiangPaiShown", seat); }
    void PopQuestion(int32_t seat, int32_t question) override { Record("PopQuestion", seat, question); }
    void PopAnswer(int32_t seat, int32_t answer) override { Record("PopAnswer", seat, answer); }
    void BasePai(const TCardNoArray& cards) override { Record("BasePai", cards); }
    void HandShown(int32_t seat, bool show, const TCardNoArray& cards) override {
        Record("HandShown", seat, show, cards);
    }
    void RoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) override {
        Record("RoundResult", seat, kind, final, values);
    }
    void NoWinner() override { Record("NoWinner"); }
    void ServiceFeeCharged(int64_t fee) override { Record("ServiceFeeCharged", fee); }
};

}  // namespace morvek::test
