/*
 * Holds one table's seats and its round state. TPlayer_Base keeps one seat's user record and
 * per-round flags, and NewRound folds the round's money and its last grade change into that
 * record. TPaiShiData_Base owns the seats as players made by the virtual CreatePlayer, finds seats
 * by exact user name, and ResetTable starts a new round on every seat while resetting the table's
 * round values. Init has to run after construction, as MakeTable does, so that the derived
 * CreatePlayer and SeatCount are the ones used.
 */
#include "net/InRoomType_Base.h"

#include <algorithm>
#include <limits>

namespace morvek {

// The constructor calls this, so it is not virtual; Clear is the entry a derived player can
// override. Sex is set after the reset because a default TtagUser has sex 0, which is a given
// value.
void TPlayer_Base::ClearFields() {
    User = TtagUser{};
    User.Sex = kSexNotGiven;
    ClearAvatar(User.Avatar);
    Ready = Disconnected = RanAway = Left = Associator = ShareReplay = 0;
    RoundMoney = 0;
    GradeHistory.clear();
    MaxExperienceGain = 0;
}

void TPlayer_Base::Clear() { ClearFields(); }

void TPlayer_Base::NewRound() {
    // Associator is the one flag kept from round to round.
    Ready = Disconnected = RanAway = Left = ShareReplay = 0;
    // Both numbers come from the server: a sum past 64 bits stops at the end it ran over.
    if (__builtin_add_overflow(User.Money, RoundMoney, &User.Money))
        User.Money = RoundMoney > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    RoundMoney = 0;
    // Only the latest change counts: a history of grades 3 then 4 leaves User.Grade at 4, and an
    // empty history leaves the grade as it was.
    if (!GradeHistory.empty()) {
        User.Grade = GradeHistory.back();
        GradeHistory.clear();
    }
}

void TPlayer_Base::SetDisconnected(uint8_t value) {
    Disconnected = value;
    if (value != 0) RanAway = 0;
}

void TPlayer_Base::SetRanAway(uint8_t value) {
    RanAway = value;
    if (value != 0) Disconnected = 0;
}

void TPlayer_Base::AddGradeChange(const TGradeInfo& grade) {
    GradeHistory.push_back(grade);
    // Both experiences come from the server: the difference is taken in 64 bits and kept in range.
    const int64_t gain = static_cast<int64_t>(grade.Experience) - User.Grade.Experience;
    const int64_t clamped =
        std::clamp<int64_t>(gain, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (clamped > MaxExperienceGain) MaxExperienceGain = static_cast<int32_t>(clamped);
}

TPaiShiData_Base::TPaiShiData_Base() : LotteryText(kLotteryText), PlayMode(std::make_unique<RModePlay_Data>()) {}

TPaiShiData_Base::~TPaiShiData_Base() = default;

void TPaiShiData_Base::Init() {
    // SeatCount is 0 in the base class, so a base table gets no seats.
    const int32_t count = std::clamp(SeatCount(), 0, kSeatLimit);
    // Clearing first makes a second Init rebuild the seats rather than append to them.
    Players.clear();
    for (int32_t i = 0; i < count; ++i) Players.push_back(CreatePlayer());
    ResetTable();
}

std::unique_ptr<TPlayer_Base> TPaiShiData_Base::CreatePlayer() { return std::make_unique<TPlayer_Base>(); }

// With a non-negative SeatCount, a MyName that holds no seat gives -1 and is not a spectator.
// Seats that SetSeatUser grew past SeatCount do count as spectators.
bool TPaiShiData_Base::IsSpectator() const { return MySeat() >= SeatCount(); }

bool TPaiShiData_Base::IsSpectatorName(const std::string& name) const { return SeatOf(name) >= SeatCount(); }

void TPaiShiData_Base::SwapSeats(int32_t a, int32_t b) {
    if (Player(a) == nullptr || Player(b) == nullptr) return;
    std::swap(Players[static_cast<size_t>(a)], Players[static_cast<size_t>(b)]);
}

void TPaiShiData_Base::ClearSeat(int32_t seat) {
    if (TPlayer_Base* player = Player(seat)) player->Clear();
}

// Of the play values only PlayValue1 is reset; PlayValue2..4 and BalanceValue keep their values.
void TPaiShiData_Base::ResetTable() {
    for (const auto& player : Players) player->NewRound();
    QijuId.clear();
    Started = 0;
    PlayValue1 = -1;
    ContinueTimeout = kContinueTimeout;
}

TPlayer_Base* TPaiShiData_Base::Player(int32_t seat) const {
    if (seat < 0 || seat >= PlayerCount()) return nullptr;
    return Players[static_cast<size_t>(seat)].get();
}

// The first match wins. A free seat has an empty name, so SeatOf("") returns the first free seat.
int32_t TPaiShiData_Base::SeatOf(const std::string& name) const {
    for (size_t i = 0; i < Players.size(); ++i)
        if (Players[i]->User.Name == name) return static_cast<int32_t>(i);
    return -1;
}

void TPaiShiData_Base::SetSeatUser(int32_t seat, const TtagUser& user) {
    if (seat < 0 || seat >= kSeatLimit) return;
    while (PlayerCount() <= seat) Players.push_back(CreatePlayer());
    TPlayer_Base& player = *Players[static_cast<size_t>(seat)];
    player.User = user;
    player.Associator = user.Associator;
}

void TPaiShiData_Base::ClearOtherSeats() {
    // The seat is found once, before any clearing. When MyName holds no seat it is -1, and every
    // seat is cleared.
    const int32_t mine = MySeat();
    for (int32_t seat = 0; seat < PlayerCount(); ++seat)
        if (seat != mine) ClearSeat(seat);
}

void TPaiShiData_Base::SetPlayValues(int32_t v1, int32_t v2, int32_t v3, int32_t v4) {
    PlayValue1 = v1;
    PlayValue2 = v2;
    PlayValue3 = v3;
    PlayValue4 = v4;
}

}  // namespace morvek
