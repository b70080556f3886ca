/*
 * Records the card-table game document's calls on top of RecordingGameDocOf<IGameDisposerDoc>,
 * which supplies Record for the operations shared with other tables. The game's own overrides each
 * write one line under the method's name, with arguments in declaration order. Lists of allowed
 * plays and money changes are first flattened to text by Sets and Changes, so each reaches Record
 * as a single string argument. That keeps their inner ";" and "," apart from the "|" between
 * arguments.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/Disposer.h"
#include "tests/support/RecordingTableDocs.h"

namespace morvek::test {

// The card table's document as a recorder: the common operations as RecordingGameDoc records them,
// allowed plays as "count,rank" and money changes as "seat,change".
class RecordingPaiDoc : public RecordingGameDocOf<IGameDisposerDoc> {
public:
    // Sets are split by ";" and fields by ",". An empty list gives "[]", and sets {2,5} and {1,9}
    // give "[2,5;1,9]".
    static std::string Sets(const TJustHitSetArray& sets) {
        std::string text = "[";
        for (size_t i = 0; i < sets.size(); ++i)
            text += (i ? ";" : "") + std::to_string(sets[i].Count) + "," + std::to_string(sets[i].Rank);
        return text + "]";
    }
    // Same shape as Sets. Seat 0 losing 30 and seat 2 gaining 30 give "[0,-30;2,30]".
    static std::string Changes(const TXiaYuDataArray& changes) {
        std::string text = "[";
        for (size_t i = 0; i < changes.size(); ++i)
            text += (i ? ";" : "") + std::to_string(changes[i].Seat) + "," + std::to_string(changes[i].Change);
        return text + "]";
    }

    // This game's operations.
    void FanPai(uint8_t card) override { Record("FanPai", int32_t{card}); }
    void HandDealt(int32_t seat, const TCardNoArray& cards) override { Record("HandDealt", seat, cards); }
    void DunShown(int32_t seat, int32_t count, const TCardNoArray& cards) override {
        Record("DunShown", seat, count, cards);
    }
    // The changes arrive as one preformatted string, so the whole bracketed list is a single field
    // of the line.
    void MoneyChanged(const TXiaYuDataArray& changes) override { Record("MoneyChanged", Changes(changes)); }
    void AskToPlay(int32_t deciding, int32_t owner, const std::string& roundText, bool mustPlay,
                   const TJustHitSetArray& allowed) override {
        // Only the allowed sets are preformatted. The deciding seat, owner, round text and flag go
        // to Record as they are, in that order.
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
