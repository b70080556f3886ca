#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/InHallType.h"
#include "net/InServerType.h"
#include "platform/StringList.h"

// The seat and table records every game table of the platform shares; a game derives its own
// players and table from them.
namespace morvek {

// One seat. An empty user name means a free seat.
class TPlayer_Base {
public:
    TPlayer_Base() { ClearFields(); }
    virtual ~TPlayer_Base() = default;
    TPlayer_Base(const TPlayer_Base&) = delete;
    TPlayer_Base& operator=(const TPlayer_Base&) = delete;

    uint8_t Ready = 0;
    uint8_t Disconnected = 0;
    uint8_t RanAway = 0;
    int64_t RoundMoney = 0;
    std::vector<TGradeInfo> GradeHistory;
    uint8_t Left = 0;
    uint8_t Associator = 0;
    int32_t MaxExperienceGain = 0;
    uint8_t ShareReplay = 0;
    TtagUser User;

    // The round ends: flags cleared, the round's money and the last grade change taken into User.
    virtual void NewRound();
    // A free seat: User emptied (sex 255), every flag, RoundMoney and the history cleared.
    virtual void Clear();

    int64_t GetMoney() const { return User.Money; }
    const std::string& GetName() const { return User.Name; }
    uint8_t GetSex() const { return User.Sex; }
    const TAvatar& GetAvatar() const { return User.Avatar; }
    const TGradeInfo& GetGrade() const { return User.Grade; }
    const std::string& GetSoundFolder() const { return User.SoundFolder; }
    const std::string& GetText() const { return User.Text; }
    const TConsortiaInfo& GetConsortia() const { return User.Consortia; }

    void SetReady(uint8_t value) { Ready = value; }
    // Being disconnected and having run away exclude each other: setting one clears the other.
    void SetDisconnected(uint8_t value);
    void SetRanAway(uint8_t value);
    void SetLeft(uint8_t value) { Left = value; }
    void SetAssociator(uint8_t value) { Associator = value; }
    void SetShareReplay(uint8_t value) { ShareReplay = value; }
    void SetMoney(int64_t money) { User.Money = money; }
    void SetRoundMoney(int64_t money) { RoundMoney = money; }

    // Appends the change and keeps the largest experience gain over User's experience.
    void AddGradeChange(const TGradeInfo& grade);

private:
    void ClearFields();
};

// The play-mode record of a derived table; the base keeps it zeroed.
struct RModePlay_Data {};

// One table. Build one with MakeTable, which fills the seats through the derived CreatePlayer once
// the object is whole (a constructor cannot reach the derived class).
class TPaiShiData_Base {
public:
    TPaiShiData_Base();
    virtual ~TPaiShiData_Base();
    TPaiShiData_Base(const TPaiShiData_Base&) = delete;
    TPaiShiData_Base& operator=(const TPaiShiData_Base&) = delete;

    // Sizes the seats to SeatCount with CreatePlayer, then ResetTable.
    void Init();

    std::vector<std::unique_ptr<TPlayer_Base>> Players;
    uint8_t Started = 0;
    TFriendList* FriendList = nullptr;  // the hall's, borrowed
    int32_t HallValue = 0;
    std::string RoomId;
    std::string MyName;
    std::string HallText;
    TChatList* ChatList = nullptr;  // the hall's, borrowed
    int32_t PlayValue1 = 0;
    int32_t PlayValue2 = 0;
    int32_t PlayValue3 = 0;
    int32_t PlayValue4 = 0;
    int32_t BalanceValue = 0;
    platform::StringList* ChatNames = nullptr;  // the hall's, borrowed
    int32_t ContinueTimeout = 0;                // milliseconds
    std::string QijuId;
    std::string LotteryText;
    int64_t* MoneyRef = nullptr;  // the hall's, borrowed
    std::unique_ptr<RModePlay_Data> PlayMode;

    virtual std::unique_ptr<TPlayer_Base> CreatePlayer();
    virtual bool IsSpectator() const;
    virtual bool IsSpectatorName(const std::string& name) const;
    // Exchanges the two players; nothing when either seat does not exist.
    virtual void SwapSeats(int32_t a, int32_t b);
    virtual void ClearSeat(int32_t seat);
    virtual int32_t SeatCount() const { return 0; }
    virtual void ResetTable();

    // Null for a seat that does not exist.
    TPlayer_Base* Player(int32_t seat) const;
    int32_t PlayerCount() const { return static_cast<int32_t>(Players.size()); }
    // The seat of exactly that name, or -1.
    int32_t SeatOf(const std::string& name) const;
    int32_t MySeat() const { return SeatOf(MyName); }
    // Grows the seats with CreatePlayer up to the seat; a seat outside 0..kSeatLimit-1 changes nothing.
    void SetSeatUser(int32_t seat, const TtagUser& user);
    void ClearOtherSeats();

    void SetStarted(uint8_t value) { Started = value; }
    void SetRoomId(const std::string& value) { RoomId = value; }
    void SetMyName(const std::string& value) { MyName = value; }
    void SetHallText(const std::string& value) { HallText = value; }
    void SetHallValue(int32_t value) { HallValue = value; }
    void SetPlayValues(int32_t v1, int32_t v2, int32_t v3, int32_t v4);
    void SetBalanceValue(int32_t value) { BalanceValue = value; }
    void SetQijuId(const std::string& value) { QijuId = value; }
    void SetMoneyRef(int64_t* value) { MoneyRef = value; }
    void SetFriendList(TFriendList* value) { FriendList = value; }
    void SetChatList(TChatList* value) { ChatList = value; }
    void SetChatNames(platform::StringList* value) { ChatNames = value; }
    // 0 without a reference.
    int64_t GetMoneyRef() const { return MoneyRef != nullptr ? *MoneyRef : 0; }
};

// The table text of the lottery.
constexpr char kLotteryText[] = "桌面彩票系统，投币后拿到获奖牌型按牌桌写明的规则兑奖。";
// The continue time-out after a reset, in milliseconds.
constexpr int32_t kContinueTimeout = 8000;

template <typename Table, typename... Args>
std::unique_ptr<Table> MakeTable(Args&&... args) {
    auto table = std::make_unique<Table>(std::forward<Args>(args)...);
    table->Init();
    return table;
}

}  // namespace morvek
