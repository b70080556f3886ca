#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Disposer_Game_Base.h"
#include "table/CardType.h"

// This card game's own server messages: the deal, plays, passes, card showing, quick questions,
// scores and results.
namespace morvek {

// One seat's money change of [sg_Xia_Yu]; negative is a loss.
struct TXiaYuData {
    int32_t Seat = 0;
    int64_t Change = 0;
    bool operator==(const TXiaYuData&) const = default;
};
using TXiaYuDataArray = std::vector<TXiaYuData>;

// The table document as this game's handlers call it, one operation per message, after the common
// table operations.
class IGameDisposerDoc : public IGameDisposerDoc_Base {
public:
    virtual void FanPai(uint8_t card) = 0;
    virtual void HandDealt(int32_t seat, const TCardNoArray& cards) = 0;
    virtual void DunShown(int32_t seat, int32_t count, const TCardNoArray& cards) = 0;
    virtual void MoneyChanged(const TXiaYuDataArray& changes) = 0;
    virtual void AskToPlay(int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText, bool mustPlay,
                           const TJustHitSetArray& allowed) = 0;
    // The value is the server's and passed on unused.
    virtual void CardsPlayed(int32_t seat, const TCardNoArray& cards, int32_t value) = 0;
    virtual void PlayerPassed(int32_t seat) = 0;
    virtual void PlayResult(int32_t seat, bool flag, const TCardNoArray& cards) = 0;
    virtual void AchievementChanged(int32_t seat, int32_t value) = 0;
    virtual void CardCountHint(int32_t seat, int32_t kind, int32_t value) = 0;
    virtual void PaiFen(int32_t points) = 0;
    // The time limit counts from the tick at which the message was queued.
    virtual void LiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) = 0;
    virtual void LiangPaiQuestion(int32_t seat, int32_t kind) = 0;
    virtual void LiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) = 0;
    virtual void LiangPaiShown(int32_t seat) = 0;
    // Question 0..9, answer 0..10.
    virtual void PopQuestion(int32_t seat, int32_t question) = 0;
    virtual void PopAnswer(int32_t seat, int32_t answer) = 0;
    virtual void BasePai(const TCardNoArray& cards) = 0;
    virtual void HandShown(int32_t seat, bool show, const TCardNoArray& cards) = 0;
    // One value per seat in seat order.
    virtual void RoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) = 0;
    virtual void NoWinner() = 0;
    virtual void ServiceFeeCharged(int64_t fee) = 0;
};

// This game's handler table over the common one. Make it with MakeDisposer. Every number is read
// strictly and every seat checked before the document is called: a bad field raises (the dispatcher
// logs it) and a seat outside the table's range drops the message with one debug-log line, so the
// document sees a whole message or none. So does a card list or dealt hand of more cards than the
// packs hold (kTableCardLimit): "<name> ignored: <n> cards, more than the packs' <limit>", and a
// money list of more changes than a table can have seats (kSeatLimit):
// "[sg_Xia_Yu] ignored: <n> changes, more than the seats' <limit>".
class TGameDisposer : public TGameDisposer_Base {
public:
    // The documents are borrowed; hallUsers may be null.
    TGameDisposer(IMsgRegister* dispatcher, TUserList* hallUsers, IGameDisposerDoc* doc);
    ~TGameDisposer() override;

    void RegisterHandlers() override;
    void RegisterBarriers() override;

    // Card numbers are 0..255 (those above 54 name no card and show the back). Empty items are
    // skipped; a bad item raises.
    static TCardNoArray ParseCardNoList(const std::string& text, std::string_view separator = ";");
    // Every non-empty field from first on.
    static TCardNoArray ParseCardNoFields(const std::vector<std::string>& fields, size_t first);
    // Every item, an empty one inside raising; an empty text or a trailing separator adds none.
    static TIntegerArray ParseIntegerList(const std::string& text, std::string_view separator = ";");
    static TJustHitSetArray ParseJustHitSetList(const std::string& text, std::string_view separator = "|");
    // "YYYZ" the joker bomb; "R" and a number of 2..12, with an optional fourth rank character;
    // "B" and a bomb size of 5..12 (else 4); anything else, the empty item too, one card of any
    // rank. A number that is none raises.
    static TJustHitSet ParseJustHitSet(const std::string& item);

private:
    // The cards, or none (with the debug-log line) when they are more than the packs hold.
    static std::optional<TCardNoArray> WithinPacks(const char* name, TCardNoArray cards);

    void DoFanPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoFaPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoDun(const std::vector<std::string>& fields, uint32_t tick);
    void DoXiaYu(const std::vector<std::string>& fields, uint32_t tick);
    void DoDaPaiSelect(const std::vector<std::string>& fields, uint32_t tick);
    void DoDaPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoDaPaiResult(const std::vector<std::string>& fields, uint32_t tick);
    void DoNullPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoAchievement(const std::vector<std::string>& fields, uint32_t tick);
    void DoCardCountHint(const std::vector<std::string>& fields, uint32_t tick);
    void DoPaiFen(const std::vector<std::string>& fields, uint32_t tick);
    void DoLiangPaiQuestionSelect(const std::vector<std::string>& fields, uint32_t tick);
    void DoLiangPaiQuestion(const std::vector<std::string>& fields, uint32_t tick);
    void DoLiangPaiSelect(const std::vector<std::string>& fields, uint32_t tick);
    void DoLiangPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoPopQuestion(const std::vector<std::string>& fields, uint32_t tick);
    void DoPopAnswer(const std::vector<std::string>& fields, uint32_t tick);
    void DoHandPai(const std::vector<std::string>& fields, uint32_t tick);
    void DoBasePai(const std::vector<std::string>& fields, uint32_t tick);
    void DoWinNone(const std::vector<std::string>& fields, uint32_t tick);
    void DoWinFan(const std::vector<std::string>& fields, uint32_t tick);
    void DoWinNoneSvMoney(const std::vector<std::string>& fields, uint32_t tick);

    IGameDisposerDoc* Listener;
};

}  // namespace morvek
