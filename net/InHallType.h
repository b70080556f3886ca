#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Method.h"
#include "net/InServerType.h"
#include "net/NewPlayerMissionData.h"
#include "net/TaskPropData.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/StringList.h"
#include "sprites/MMTimer.h"

// The lists the hall keeps of users, rooms, friends and chat, the hand-over of a table to the table
// document, and the hall's receive watchdog.
namespace morvek {

// Seats a join may name: spectator seats lie past the playing seats and replay viewers sit up to 43.
constexpr int32_t kSeatLimit = 64;

using TNotifyChanged = Method<void()>;

class TUser {
public:
    explicit TUser(const TtagUser& user) : User(user) {}
    TtagUser User;
};

class TRoom {
public:
    explicit TRoom(const TtagRoom& room) : Room(room) {}
    TtagRoom Room;
};

// The users of a hall, kept in the order of SortMode (0 none, 1 name bytes, 2 sex as a signed byte,
// 3 money), reversed when Descending. The hall receives thousands of users at start: an update that
// keeps its sort key moves nothing, and a new user is put in its place rather than the list sorted
// again; equal keys stand in any order.
class TUserList {
public:
    enum : uint8_t { SortNone = 0, SortName = 1, SortSex = 2, SortMoney = 3 };

    TNotifyChanged OnChanged;

    // With KeepExtra an existing entry keeps its guild and associator fields.
    void AddOrUpdate(const TtagUser& user, bool keepExtra);
    void Remove(const std::string& name);
    void Clear();
    // The entry of exactly that name, or null.
    TUser* Find(const std::string& name) const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // An index out of range raises EListError.
    TUser& Items(int32_t index) const;

    bool Descending() const { return descending_; }
    uint8_t SortMode() const { return sortMode_; }
    void SetDescending(bool descending);
    void SetSortMode(uint8_t mode);
    // Sorts, then OnChanged.
    void Changed();
    void Sort();

private:
    // Below 0 when a sorts before b in the current order.
    int Compare(const TtagUser& a, const TtagUser& b) const;
    void Insert(std::unique_ptr<TUser> user);
    size_t PositionOf(const TUser* user) const;
    void Fire() const;

    std::vector<std::unique_ptr<TUser>> items_;
    std::unordered_map<std::string, TUser*> byName_;
    bool descending_ = false;
    uint8_t sortMode_ = SortNone;
};

// The rooms changed since a view last asked: their names, or All once rooms came, went or moved (or
// too many changed to name).
struct TRoomChanges {
    bool All = true;
    std::vector<std::string> Names;
};

// The rooms of a hall in name order. A room's name is its key: it is found by name in constant time
// and a new one goes straight to its place, so a hall of thousands of rooms costs no sort per room.
class TRoomList {
public:
    // More changed rooms than this since the last TakeChanges count as All.
    static constexpr size_t kMaxNamedChanges = 64;

    TNotifyChanged OnChanged;

    void AddOrUpdate(const TtagRoom& room);
    // Each room as AddOrUpdate would, with one sort and one OnChanged for all: a hall page builds
    // up to a thousand rooms at once.
    void AddOrUpdateAll(const std::vector<TtagRoom>& rooms);
    void Clear();
    TRoom* Find(const std::string& name) const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // A caller that changes a room keeps its name (and calls Changed to have it shown).
    TRoom& Items(int32_t index) const;
    // The position of the room of that name, -1 when none.
    int32_t IndexOf(const std::string& name) const;
    // Sorts, then OnChanged.
    void Changed();
    // What changed since the last call (All before the first); the record starts again empty.
    TRoomChanges TakeChanges();

private:
    void Fire(const std::string* changedName);

    std::vector<std::unique_ptr<TRoom>> items_;
    std::unordered_map<std::string, TRoom*> byName_;
    TRoomChanges changes_;
};

// Friends, managers, blacklist and group of the player. Names are matched without regard to ASCII
// letter case (GBK-aware); the online users are searched by exact name.
class TFriendList {
public:
    using TGroupChanged = Method<void(const std::vector<std::string>&)>;

    explicit TFriendList(TUserList* online = nullptr) : Online(online) {}

    std::vector<std::string> Friends;
    std::vector<std::string> Managers;
    std::vector<std::string> BadMen;
    std::vector<std::string> GroupMembers;
    TUserList* Online;  // borrowed
    TNotifyChanged OnChanged;
    TGroupChanged OnGroupChanged;

    void AddFriend(const std::string& name);
    void AddBadMan(const std::string& name);
    void AddBadMen(const std::vector<std::string>& names);
    void AddFriendsAndManagers(const std::vector<std::string>& friends, const std::vector<std::string>& managers);
    // A manager stays a friend; Changed either way.
    void RemoveFriend(const std::string& name);
    void RemoveBadMan(const std::string& name);
    void AddGroupMembers(const std::vector<std::string>& names);
    void RemoveGroupMember(const std::string& name);
    void ClearGroup() { GroupMembers.clear(); }
    void GroupChanged();
    bool HasOtherGroupMembers(const std::string& name) const;

    // Fill the record; the result is IsGroupMember. An index out of range gives an empty record.
    bool GetInfo(const std::string& name, TFriendInfo& info) const;
    bool GetFriendInfo(int32_t index, TFriendInfo& info) const;
    bool GetBadManInfo(int32_t index, TFriendInfo& info) const;
    bool GetGroupMemberInfo(int32_t index, TFriendInfo& info) const;

    int32_t FriendCount() const { return static_cast<int32_t>(Friends.size()); }
    int32_t BadManCount() const { return static_cast<int32_t>(BadMen.size()); }
    int32_t GroupCount() const { return static_cast<int32_t>(GroupMembers.size()); }
    int32_t IndexOfFriend(const std::string& name) const;
    bool IsBadMan(const std::string& name) const;
    bool IsManager(const std::string& name) const;
    bool IsGroupMember(const std::string& name) const;

    // Sorts Friends without regard to letter case, then OnChanged.
    void Changed();

private:
    bool InfoAt(const std::vector<std::string>& list, int32_t index, TFriendInfo& info) const;
};

// How many chat lines a hall keeps: its chat list and the chat views trim themselves to the newest
// this many once they hold more than twice this many.
inline constexpr int32_t kChatHistoryLimit = 50;

// The chat lines, trimmed to the newest Limit once they hold more than twice Limit (Limit -1: no
// trim).
class TChatList {
public:
    std::vector<TChatInfo> Lines;

    void Add(const std::string& from, const std::string& to, const std::string& text, uint8_t kind, bool isPrivate);
    void AddEx(const std::string& extra1, const std::string& extra2, const std::string& from, const std::string& to,
               const std::string& text, uint8_t kind, bool isPrivate);
    void Trim();
    int32_t Limit() const { return limit_; }
    void SetLimit(int32_t limit);
    int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
    TChatInfo Items(int32_t index) const;
    void Clear() { Lines.clear(); }

private:
    int32_t limit_ = -1;
};

class IDelayListener {
public:
    virtual ~IDelayListener() = default;
    virtual void DelayTimeOut() = 0;
};

// Tells the listener when Interval milliseconds pass without a Restart, then again every Interval
// until the next one. Runs on a window timer of the current message loop.
class TTestDelay {
public:
    explicit TTestDelay(IDelayListener* listener, const platform::Clock& clock = platform::SystemClock(),
                        platform::MessageLoop* loop = platform::MessageLoop::Current());

    IDelayListener* Listener;
    int32_t Interval() const { return interval_; }
    uint32_t LastTick() const { return lastTick_; }

    void Restart();
    // Milliseconds since the last Restart (the tick count wraps, so in 32 bits).
    uint32_t Elapsed() const;
    void SetInterval(int32_t ms);

    TWinTimer Timer;

private:
    void TimeOut(TAbstractTimer* timer);

    const platform::Clock& clock_;
    int32_t interval_ = 0;
    uint32_t lastTick_ = 0;
};

// What the hall hands the table document when the player joins a table. Shared parts are borrowed
// from the hall and live as long as it does.
struct TtagJoinSelf {
    uint8_t Started = 0;
    std::string RoomId;
    int32_t Seat = 0;
    std::string ServerText;
    int32_t HallNumber = 0;
    TFriendList* FriendList = nullptr;
    TChatList* ChatList = nullptr;
    TtagUser User;
    platform::StringList* ChatNames = nullptr;
    int64_t* MoneyRef = nullptr;
    TTestDelay* DelayProbe = nullptr;
    int32_t TimeBank = 0;
    TNewPlayerMissionData* Mission = nullptr;
    THallPhotoData* Photo = nullptr;
    TTaskPropDataManager* TaskProps = nullptr;
};

}  // namespace morvek
