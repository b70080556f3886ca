#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Q_Types.h"
#include "net/InHallType.h"
#include "platform/StringList.h"
#include "sprites/StrListSprite.h"

// The hall's friend panel: the friends page and the blacklist page, each name in the colour of
// what it is, and the names the chat can address.
namespace morvek {

// TColor values (blue in the high byte) of the friend panel's names.
constexpr TColor kOnlineManagerColor = 255;
constexpr TColor kOnlineFriendColor = 15394934;
constexpr TColor kOfflineManagerColor = 10186689;
constexpr TColor kOfflineFriendColor = 10186609;
constexpr TColor kOnlineBadManColor = 16719176;
constexpr TColor kOfflineBadManColor = 10186609;
constexpr TColor kFriendListHoverColor = 4279189;
constexpr TColor kFriendListSelectedColor = 791392;

enum : uint8_t { kFriendPage = 0, kBadManPage = 1 };

struct TFriendEntry {
    std::string Name;
    TColor Color = 0;
    bool operator==(const TFriendEntry&) const = default;
};

// The own name first when it is a friend; then online managers, online friends, offline managers
// and offline friends, each group in the friend list's order.
std::vector<TFriendEntry> FriendPageEntries(const TFriendList& friends, const std::string& ownName);
// Online blacklisted names, then the offline ones.
std::vector<TFriendEntry> BadManPageEntries(const TFriendList& friends);

// Which of the work box's target lists a name goes to: friend (managers), plain, room (chat
// partners) or table (everyone).
enum class TChatTargetKind { Friend, Plain, Room, Table };

struct TChatTarget {
    std::string Name;
    TChatTargetKind Kind = TChatTargetKind::Plain;
    bool operator==(const TChatTarget&) const = default;
};

// The own name (a friend entry when the player is a managing friend), online managers, online
// friends, the chat partners who are neither friends nor the player, then everyone.
std::vector<TChatTarget> HallChatTargets(const TFriendList& friends, const std::string& ownName,
                                         const platform::StringList& chatNames);

// One page of the friend panel; the selection survives a refill when its name is still listed.
class VFriendListSprite : public VColorStrListSprite {
public:
    VFriendListSprite(int32_t width, int32_t visibleRows, int32_t rowHeight);

    void SetEntries(const std::vector<TFriendEntry>& entries);
    // Empty when none is selected.
    std::string SelectedName() const;
};

}  // namespace morvek
