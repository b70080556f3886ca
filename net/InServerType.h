#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "net/UnitCommInter.h"
#include "platform/Clock.h"

namespace morvek::platform {
class Window;
}

// The records the servers describe players, guilds and game servers with, and the small helpers
// around them.
namespace morvek {

using TDiamondType = std::vector<int32_t>;
using TStringArray = std::vector<std::string>;

struct TGradeInfo {
    int32_t Grade = 0;
    int32_t Level = 0;
    int32_t Experience = 0;
    TDiamondType Diamonds;
    bool operator==(const TGradeInfo&) const = default;
};

// A player's guild: its name and four values (the first two those of the guild message). The values
// are 64-bit, so a large guild number arrives whole.
struct TConsortiaInfo {
    std::string Name;
    std::array<int64_t, 4> Values{};
    bool operator==(const TConsortiaInfo&) const = default;
};

// The avatar layers, in order: head, front hair, back hair, body, decoration; 0 or less is no layer.
struct TAvatar {
    std::array<int32_t, 5> Layers{};
    bool operator==(const TAvatar&) const = default;
};

// Sex value of a user that did not give one.
constexpr uint8_t kSexNotGiven = 255;

// One user as the servers describe it; the name is the key of every user list.
struct TtagUser {
    std::string Name;
    uint8_t Sex = 0;  // 0, 1; 255 = not given
    int64_t Money = 0;
    TAvatar Avatar;
    TGradeInfo Grade;
    std::string SoundFolder;  // the voice folder of the user's region, as RegionSoundFolder gives it
    std::string Text;
    TConsortiaInfo Consortia;
    uint8_t Associator = 0;
    std::string AssociatorText;
    uint8_t AssociatorValue = 0;
    std::string MailText;
    bool operator==(const TtagUser&) const = default;
};

// One room of the room list.
struct TtagRoom {
    std::string Name;
    bool Flag1 = false;
    bool Flag2 = false;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    int32_t Value3 = 0;  // always 0 from the room message
    bool operator==(const TtagRoom&) const = default;
};

// One game server of the server list. The counts are 64-bit: the server screen sums and scales them.
struct TServerInfo {
    std::string Host;
    int32_t Port = 0;
    TSocksInfo Socks;  // off
    std::string Name;
    int64_t OnlineCount = 0;
    int64_t Capacity = 0;
    int64_t RoomCount = 0;
    int64_t Multiple = 0;  // the stake level shown in the server list
    int64_t Extra = 0;     // the optional last value; 0 when the server leaves it out
};

struct TFriendInfo {
    std::string Name;
    uint8_t IsManager = 0;
    uint8_t IsFriend = 0;
    uint8_t IsOnline = 0;
    uint8_t IsBadMan = 0;
    uint8_t IsGroupMember = 0;
    bool operator==(const TFriendInfo&) const = default;
};

// One chat line. Kind: 0 hall chat, 1 and 2 the two hall kinds, 2 guild, 3 group, or a channel number.
struct TChatInfo {
    std::string FromName;
    std::string ToName;
    std::string Text;
    uint8_t Kind = 0;
    bool IsPrivate = false;
    std::tm Time{};
    std::string Extra1;
    std::string Extra2;
};

// A server the player is moved to at logon.
struct TAutoTransferServerInfo {
    std::string Name;
    std::string Host;
    int32_t Port = 0;
    int32_t Group = 0;
    int32_t Index = 0;
    bool operator==(const TAutoTransferServerInfo&) const = default;
};
using TAutoTransferServarArray = std::vector<TAutoTransferServerInfo>;

// The name of this game's line in the shared online-count block, and of the block's header line.
constexpr char kOnlineGameName[] = "Morvek";
constexpr char kOnlineBlockHeader[] = "QMR_Clipbrd";
// A block older than this (milliseconds) is started anew.
constexpr uint32_t kOnlineBlockMaxAge = 600000;

// Puts this game's online count into the block the platform's games share on the window's
// clipboard and builds the caption over every game's count. A clipboard without text starts a block.
std::string BuildOnlineCaption(int64_t onlineCount, platform::Window& clipboard,
                               const platform::Clock& clock = platform::SystemClock());

// The voice folder of a region code, relative to "Sound\": the code and "\", "00\" for a code that is
// empty, odd or not plain letters and digits, and a fallback when neither the folder nor the region
// file is there. All paths are relative to the working folder.
std::string RegionSoundFolder(std::string_view code);

// The bar position of a server's load: linear up to KneeFraction at Knee players, then along a
// quarter circle to the full Capacity, full above 99 %.
int64_t ScaleServerLoad(int64_t capacity, int64_t online, int32_t knee, double kneeFraction);

void ClearAvatar(TAvatar& avatar);
bool SameAvatar(const TAvatar& a, const TAvatar& b);

}  // namespace morvek
