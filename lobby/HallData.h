#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "net/InHallType.h"
#include "net/InServerType.h"
#include "net/NewPlayerMissionData.h"
#include "net/TaskPropData.h"
#include "platform/StringList.h"

// The model of one hall, owned by the hall document.
namespace morvek {

constexpr int32_t kHallChatLimit = kChatHistoryLimit;
constexpr char kDefaultLotteryText[] = "桌面彩票系统，投币后拿到获奖牌型按牌桌写明的规则兑奖。";

// The password and the connection key are secrets: nothing here logs or shows them, and both are
// wiped when the record goes.
class THallData {
public:
    explicit THallData(std::string secondGameCode = {});
    ~THallData();
    THallData(const THallData&) = delete;
    THallData& operator=(const THallData&) = delete;

    std::string UserName;
    std::string Password;
    bool PasswordIsPlain = false;
    std::string Version = "1.12";
    std::string GameCode = "MORVEK";
    std::string SecondGameCode;
    int32_t LogonNumber1 = 0;
    int32_t LogonNumber2 = 0;
    std::string LogonText;
    TServerInfo Server;
    // The friend list looks the online users up in Users, so Users is built first and goes last.
    TUserList Users;
    TRoomList Rooms;
    TFriendList Friends{&Users};
    TChatList Chat;
    std::string LotteryText = kDefaultLotteryText;
    int32_t QueueCount = 0;
    bool QueueSelf = false;
    int32_t GroupQueueCount = 0;
    bool GroupQueueSelf = false;
    platform::StringList ChatNames;
    int64_t TableMoney = 0;
    bool ReplayService = false;
    THallPhotoData Photo;
    uint8_t PhotoExtraFlag = 0;
    std::string PhotoExtraText1;
    int32_t PhotoExtraValue = 0;
    std::string PhotoExtraText2;
    int32_t TimeBankTotal = 0;
    int32_t TimeBankCurrent = 0;
    std::string EntryText;
    std::unique_ptr<TTaskPropDataManager> TaskProps = std::make_unique<TTaskPropDataManager>();
    std::unique_ptr<TNewPlayerMissionData> Mission = std::make_unique<TNewPlayerMissionData>();
    std::array<uint8_t, 16> Key{};
};

}  // namespace morvek
