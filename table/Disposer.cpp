/*
 * Adds the table's own message handlers on top of the base disposer and marks three names as
 * barriers. Each handler returns at once when no listener is set. It reads seats through FieldSeat
 * and drops the message when a seat is invalid. It turns card fields into card numbers that must
 * fit a byte. Card lists larger than the packs, and money lists naming more changes than there are
 * seats, are logged and dropped without being passed on. Parsed data goes to the document through
 * one listener call per message.
 */
#include "table/Disposer.h"

#include <algorithm>
#include <optional>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"

namespace morvek {
namespace {

// Added by RegisterBarriers after the base class's own barriers.
constexpr const char* kBarriers[] = {"[sg_Dun]", "[sg_Xia_Yu]", "[sg_Da_Pai_Result]"};

uint8_t CardNumber(const std::string& text) {
    const int32_t number = DecimalToInt(text);
    // "300" or "-1" throws here rather than wrapping when cast to a byte.
    if (number < 0 || number > 255) throw EConvertError("'" + text + "' is not a valid card number");
    return static_cast<uint8_t>(number);
}

// The items of a list text; an empty text has none and a trailing separator adds none.
std::vector<std::string> ListItems(std::string text, std::string_view separator) {
    std::vector<std::string> items;
    while (!text.empty()) items.push_back(FetchToken(text, separator));
    return items;
}

// Digits 2..9 give their value, T..K give 10..13, A gives 1, Y gives 53, Z gives 54, and any other
// letter gives 0.
int32_t RankOfLetter(char letter) {
    if (letter >= '2' && letter <= '9') return letter - '0';
    switch (letter) {
        case 'T': return 10;
        case 'J': return 11;
        case 'Q': return 12;
        case 'K': return 13;
        case 'A': return 1;
        case 'Y': return 53;
        case 'Z': return 54;
        default: return 0;
    }
}

}  // namespace

#define MORVEK_REGISTER(Name, Handler) Register(Name, TDisposeProc::Of<&TGameDisposer::Handler>(this))

TGameDisposer::TGameDisposer(IMsgRegister* dispatcher, TUserList* hallUsers, IGameDisposerDoc* doc)
    : TGameDisposer_Base(dispatcher, doc, hallUsers, nullptr), Listener(doc) {}

TGameDisposer::~TGameDisposer() { Listener = nullptr; }

void TGameDisposer::RegisterHandlers() {
    // The base handlers are registered first, then this class's.
    TGameDisposer_Base::RegisterHandlers();
    MORVEK_REGISTER("[sg_Fan_Pai]", DoFanPai);
    MORVEK_REGISTER("[sg_Fa_Pai]", DoFaPai);
    MORVEK_REGISTER("[sg_Dun]", DoDun);
    MORVEK_REGISTER("[sg_Xia_Yu]", DoXiaYu);
    MORVEK_REGISTER("[sg_Da_Pai_Select]", DoDaPaiSelect);
    MORVEK_REGISTER("[sg_Da_Pai]", DoDaPai);
    MORVEK_REGISTER("[sg_Da_Pai_Result]", DoDaPaiResult);
    MORVEK_REGISTER("[sg_Null_Pai]", DoNullPai);
    MORVEK_REGISTER("[sg_Achievement]", DoAchievement);
    MORVEK_REGISTER("[sg_CardCount_Hint]", DoCardCountHint);
    MORVEK_REGISTER("[sg_Pai_Fen]", DoPaiFen);
    MORVEK_REGISTER("[sg_Liang_Pai_Question_Select]", DoLiangPaiQuestionSelect);
    MORVEK_REGISTER("[sg_Liang_Pai_Question]", DoLiangPaiQuestion);
    MORVEK_REGISTER("[sg_Liang_Pai_Select]", DoLiangPaiSelect);
    MORVEK_REGISTER("[sg_Liang_Pai]", DoLiangPai);
    MORVEK_REGISTER("[sg_Pop_Question]", DoPopQuestion);
    MORVEK_REGISTER("[sg_Pop_Answer]", DoPopAnswer);
    MORVEK_REGISTER("[sg_Hand_Pai]", DoHandPai);
    MORVEK_REGISTER("[sg_Base_Pai]", DoBasePai);
    MORVEK_REGISTER("[sg_Win_None]", DoWinNone);
    MORVEK_REGISTER("[sg_Win_Fan]", DoWinFan);
    MORVEK_REGISTER("[sg_Win_None_SvMoney]", DoWinNoneSvMoney);
}

void TGameDisposer::RegisterBarriers() {
    TGameDisposer_Base::RegisterBarriers();
    for (const char* name : kBarriers) AddBarrier(name);
}

std::optional<TCardNoArray> TGameDisposer::WithinPacks(const char* name, TCardNoArray cards) {
    // A list exactly at the limit passes; one more card is logged and refused.
    if (cards.size() <= kTableCardLimit) return cards;
    WriteIgnoredLine(std::string(name) + " ignored: " + std::to_string(cards.size()) + " cards, more than the packs' " +
                     std::to_string(kTableCardLimit));
    return std::nullopt;
}

TCardNoArray TGameDisposer::ParseCardNoList(const std::string& text, std::string_view separator) {
    TCardNoArray cards;
    for (const std::string& item : ListItems(text, separator))
        if (!item.empty()) cards.push_back(CardNumber(item));
    return cards;
}

TCardNoArray TGameDisposer::ParseCardNoFields(const std::vector<std::string>& fields, size_t first) {
    TCardNoArray cards;
    // Every field from first to the end is one card; empty fields are skipped.
    for (size_t i = first; i < fields.size(); ++i)
        if (!fields[i].empty()) cards.push_back(CardNumber(fields[i]));
    return cards;
}

TIntegerArray TGameDisposer::ParseIntegerList(const std::string& text, std::string_view separator) {
    TIntegerArray values;
    // Unlike the card lists, empty items are not skipped here.
    for (const std::string& item : ListItems(text, separator)) values.push_back(DecimalToInt(item));
    return values;
}

TJustHitSetArray TGameDisposer::ParseJustHitSetList(const std::string& text, std::string_view separator) {
    TJustHitSetArray sets;
    for (const std::string& item : ListItems(text, separator)) sets.push_back(ParseJustHitSet(item));
    return sets;
}

TJustHitSet TGameDisposer::ParseJustHitSet(const std::string& item) {
    TJustHitSet set{1, 0};
    if (item == "YYYZ") {
        set.Count = 0;
    } else if (!item.empty() && item[0] == 'R') {
        // The two characters after R are the count; one outside 2..12 keeps the default. A
        // four-character item ends in a rank letter, so "R03K" gives count 3 and rank 13.
        const int32_t count = DecimalToInt(item.substr(1, 2));
        if (count >= 2 && count <= 12) set.Count = static_cast<uint8_t>(count);
        if (item.size() == 4) set.Rank = RankOfLetter(item[3]);
    } else if (!item.empty() && item[0] == 'B' && item.size() > 1) {
        const int32_t size = DecimalToInt(item.substr(1));
        // The rest is the size, kept within 5..12, otherwise 4: "B8" gives 8, "B4" or "B20" give
        // 4.
        set.Count = size >= 5 && size <= 12 ? static_cast<uint8_t>(size) : 4;
    }
    return set;
}

void TGameDisposer::DoFanPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    Listener->FanPai(CardNumber(Field(f, 1)));
}

void TGameDisposer::DoFaPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    // Field 1 is the seat; the cards follow from field 2, one per field.
    const std::optional<int32_t> seat = FieldSeat("[sg_Fa_Pai]", f, 1);
    if (!seat) return;
    const std::optional<TCardNoArray> cards = WithinPacks("[sg_Fa_Pai]", ParseCardNoFields(f, 2));
    if (!cards) return;
    Listener->HandDealt(*seat, *cards);
}

void TGameDisposer::DoDun(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Dun]", f, 1);
    if (!seat) return;
    const int32_t count = FieldInt(f, 2);
    const std::optional<TCardNoArray> cards = WithinPacks("[sg_Dun]", ParseCardNoList(Field(f, 3)));
    if (!cards) return;
    Listener->DunShown(*seat, count, *cards);
}

void TGameDisposer::DoXiaYu(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    // The changes are 64-bit: a change beyond 32 bits would otherwise fail and lose the money shown.
    TXiaYuDataArray changes;
    std::string text = Field(f, 1);
    // Each change costs the screen a number and a flight of coins: a list may name no more changes
    // than a table has seats, and a longer one is refused before any of it is read.
    const size_t items =
        static_cast<size_t>(std::count(text.begin(), text.end(), ';')) + (text.empty() || text.back() == ';' ? 0 : 1);
    // Items come in seat/change pairs; an odd count rounds up, so 4 items give 2 changes.
    const size_t listed = (items + 1) / 2;
    if (listed > static_cast<size_t>(kSeatLimit)) {
        WriteIgnoredLine("[sg_Xia_Yu] ignored: " + std::to_string(listed) + " changes, more than the seats' " +
                         std::to_string(kSeatLimit));
        return;
    }
    while (!text.empty()) {
        // Wrapped as a one-field vector so FieldSeat can check it at index 0.
        const std::vector<std::string> seatField = {FetchToken(text, ";")};
        TXiaYuData change;
        const std::optional<int32_t> seat = FieldSeat("[sg_Xia_Yu]", seatField, 0);
        change.Change = DecimalToInt64(FetchToken(text, ";"));
        // A bad seat drops the whole message, including changes already read, so nothing is sent.
        if (!seat) return;
        change.Seat = *seat;
        changes.push_back(change);
    }
    Listener->MoneyChanged(changes);
}

void TGameDisposer::DoDaPaiSelect(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    // Field 1 is the deciding seat and field 2 the owner; then the round text, the must-play flag
    // and the allowed sets follow.
    const std::optional<int32_t> deciding = FieldSeat("[sg_Da_Pai_Select]", f, 1);
    if (!deciding) return;
    const std::optional<int32_t> owner = FieldSeat("[sg_Da_Pai_Select]", f, 2);
    if (!owner) return;
    const std::string& roundText = Field(f, 3);
    const bool mustPlay = FieldFlag(f, 4);
    const TJustHitSetArray allowed = ParseJustHitSetList(Field(f, 5));
    Listener->AskToPlay(*deciding, *owner, roundText, mustPlay, allowed);
}

void TGameDisposer::DoDaPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Da_Pai]", f, 1);
    if (!seat) return;
    const std::optional<TCardNoArray> cards = WithinPacks("[sg_Da_Pai]", ParseCardNoList(Field(f, 2)));
    const int32_t value = FieldInt(f, 3);
    if (!cards) return;
    Listener->CardsPlayed(*seat, *cards, value);
}

void TGameDisposer::DoDaPaiResult(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Da_Pai_Result]", f, 1);
    if (!seat) return;
    const bool flag = FieldFlag(f, 2);
    const std::optional<TCardNoArray> cards = WithinPacks("[sg_Da_Pai_Result]", ParseCardNoList(Field(f, 3)));
    if (!cards) return;
    Listener->PlayResult(*seat, flag, *cards);
}

void TGameDisposer::DoNullPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Null_Pai]", f, 1)) Listener->PlayerPassed(*seat);
}

void TGameDisposer::DoAchievement(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Achievement]", f, 1);
    if (!seat) return;
    Listener->AchievementChanged(*seat, FieldInt(f, 2));
}

void TGameDisposer::DoCardCountHint(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_CardCount_Hint]", f, 1);
    if (!seat) return;
    const int32_t kind = FieldInt(f, 2);
    Listener->CardCountHint(*seat, kind, FieldInt(f, 3));
}

void TGameDisposer::DoPaiFen(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    Listener->PaiFen(FieldInt(f, 1));
}

void TGameDisposer::DoLiangPaiQuestionSelect(const std::vector<std::string>& f, uint32_t tick) {
    if (Listener == nullptr) return;
    const int32_t mode = FieldInt(f, 1);
    Listener->LiangPaiQuestionSelect(mode, tick, FieldInt(f, 2));
}

void TGameDisposer::DoLiangPaiQuestion(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Liang_Pai_Question]", f, 1);
    if (!seat) return;
    Listener->LiangPaiQuestion(*seat, FieldInt(f, 2));
}

void TGameDisposer::DoLiangPaiSelect(const std::vector<std::string>& f, uint32_t tick) {
    if (Listener == nullptr) return;
    const int32_t value = FieldInt(f, 1);
    Listener->LiangPaiSelect(value, tick, FieldInt(f, 2));
}

void TGameDisposer::DoLiangPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Liang_Pai]", f, 1)) Listener->LiangPaiShown(*seat);
}

void TGameDisposer::DoPopQuestion(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const int32_t question = FieldInt(f, 2);
    // Only questions 0..9 go on; others are dropped before the seat is read.
    if (question < 0 || question > 9) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Pop_Question]", f, 1))
        Listener->PopQuestion(*seat, question);
}

void TGameDisposer::DoPopAnswer(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const int32_t answer = FieldInt(f, 2);
    // Answers 0..10 go on; others are dropped.
    if (answer < 0 || answer > 10) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Pop_Answer]", f, 1)) Listener->PopAnswer(*seat, answer);
}

void TGameDisposer::DoHandPai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Hand_Pai]", f, 1);
    if (!seat) return;
    // Only field 2 equal to 1 shows the hand.
    const bool show = FieldInt(f, 2) == 1;
    const std::optional<TCardNoArray> cards = WithinPacks("[sg_Hand_Pai]", ParseCardNoList(Field(f, 3)));
    if (!cards) return;
    Listener->HandShown(*seat, show, *cards);
}

void TGameDisposer::DoBasePai(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    if (const std::optional<TCardNoArray> cards = WithinPacks("[sg_Base_Pai]", ParseCardNoList(Field(f, 1))))
        Listener->BasePai(*cards);
}

void TGameDisposer::DoWinNone(const std::vector<std::string>&, uint32_t) {
    if (Listener == nullptr) return;
    Listener->NoWinner();
}

void TGameDisposer::DoWinFan(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    const std::optional<int32_t> seat = FieldSeat("[sg_Win_Fan]", f, 1);
    if (!seat) return;
    const bool kind = FieldInt(f, 2) == 1;
    const bool final = FieldInt(f, 3) == 1;
    // Field 4 holds the round's values as one list.
    const TIntegerArray values = ParseIntegerList(Field(f, 4));
    Listener->RoundResult(*seat, kind, final, values);
}

void TGameDisposer::DoWinNoneSvMoney(const std::vector<std::string>& f, uint32_t) {
    if (Listener == nullptr) return;
    // This message carries the fee in field 0, where the others carry the room id.
    Listener->ServiceFeeCharged(FieldInt64(f, 0));
}

}  // namespace morvek
