/*
 * Implements the hall's sorted user and room lists, the friend bookkeeping, the chat history and
 * the receive watchdog. Each list keeps a map from name to entry beside its vector of owned
 * entries. Lookup by exact name therefore needs no scan, while position in the vector follows the
 * sort order; any change that adds, removes or reorders entries must keep both in step. Mutators
 * end by raising OnChanged, and the room list also records which rooms changed for TakeChanges.
 * Friend-list names are matched by a GBK-aware comparison that ignores ASCII case, and every
 * friend-list change sorts Friends again.
 */
#include "net/InHallType.h"

#include <algorithm>
#include <utility>

#include "foundation/Convert.h"
#include "foundation/Exception.h"
#include "platform/TextCase.h"

namespace morvek {
namespace {

// Every friend-list membership test goes through here, so "Bob" and "bob" count as the same name.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return platform::SameTextGbk(entry, name); });
}

// Removes the first entry of that name; true when there was one.
bool RemoveName(std::vector<std::string>& list, const std::string& name) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const std::string& entry) { return platform::SameTextGbk(entry, name); });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

template <typename List>
auto& At(List& list, int32_t index) {
    // Shared bounds check for the Items accessors: a negative index or one at or past the size
    // raises EListError. For example, index 3 on a list of three raises.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) throw EListError(index);
    return list[static_cast<size_t>(index)];
}

template <typename T>
int Order(const T& a, const T& b) {
    // Builds a three-way result from operator< alone.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---- TUserList ----

int TUserList::Compare(const TtagUser& a, const TtagUser& b) const {
    int result = 0;
    switch (sortMode_) {
        case SortName:
            result = a.Name.compare(b.Name);  // bytes, unsigned
            // compare may return any magnitude, so it is reduced to -1, 0 or 1 before the
            // descending flip negates it.
            result = result < 0 ? -1 : (result > 0 ? 1 : 0);
            break;
        case SortSex:
            // Signed, so "not given" (255) sorts before 0 and 1.
            result = Order(static_cast<int8_t>(a.Sex), static_cast<int8_t>(b.Sex));
            break;
        case SortMoney: result = Order(a.Money, b.Money); break;
        // An unknown mode treats every pair as equal.
        default: break;
    }
    return descending_ ? -result : result;
}

void TUserList::Fire() const {
    if (OnChanged) OnChanged();
}

// Finds the entry by identity in linear time and returns size() when it is absent. Callers pass
// only entries taken from byName_, and every such entry is also in items_.
size_t TUserList::PositionOf(const TUser* user) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == user) return i;
    return items_.size();
}

void TUserList::Insert(std::unique_ptr<TUser> user) {
    // With no sort the user is appended. Otherwise upper_bound places it after all equal keys:
    // inserting money 50 into 10, 50, 90 puts it between the 50 and the 90.
    auto place = items_.end();
    if (sortMode_ != SortNone)
        place = std::upper_bound(items_.begin(), items_.end(), user,
                                 [this](const auto& a, const auto& b) { return Compare(a->User, b->User) < 0; });
    items_.insert(place, std::move(user));
}

void TUserList::AddOrUpdate(const TtagUser& user, bool keepExtra) {
    // The map is keyed on the exact name, so names that differ only in case are separate users
    // here.
    const auto found = byName_.find(user.Name);
    if (found == byName_.end()) {
        auto entry = std::make_unique<TUser>(user);
        byName_.emplace(user.Name, entry.get());
        Insert(std::move(entry));
    } else {
        TUser* entry = found->second;
        TtagUser next = user;
        if (keepExtra) {
            next.Consortia = entry->User.Consortia;
            next.Associator = entry->User.Associator;
            next.AssociatorText = entry->User.AssociatorText;
            next.AssociatorValue = entry->User.AssociatorValue;
        }
        // Compare runs before the assignment because it needs both the old and the new values. If
        // the key is unchanged the entry stays where it is; otherwise it is taken out and inserted
        // again at its new place, so no full sort is needed.
        const bool keyKept = sortMode_ == SortNone || Compare(entry->User, next) == 0;
        entry->User = std::move(next);
        if (!keyKept) {
            const size_t position = PositionOf(entry);
            // Ownership leaves the slot before erase, so the entry, and the map's pointer to it,
            // survives the move.
            std::unique_ptr<TUser> moved = std::move(items_[position]);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
            Insert(std::move(moved));
        }
    }
    Fire();
}

void TUserList::Remove(const std::string& name) {
    const auto found = byName_.find(name);
    if (found == byName_.end()) return;
    // The position is found before the map entry goes, because it needs found->second. Erasing the
    // vector slot then destroys the TUser.
    const size_t position = PositionOf(found->second);
    byName_.erase(found);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    Fire();
}

void TUserList::Clear() {
    // Clearing an already empty list raises no OnChanged.
    if (items_.empty()) return;
    byName_.clear();
    items_.clear();
    Fire();
}

TUser& TUserList::Items(int32_t index) const { return *At(items_, index); }

TUser* TUserList::Find(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

void TUserList::SetDescending(bool descending) {
    descending_ = descending;
    Changed();
}

void TUserList::SetSortMode(uint8_t mode) {
    sortMode_ = mode;
    Changed();
}

void TUserList::Changed() {
    Sort();
    Fire();
}

void TUserList::Sort() {
    if (sortMode_ == SortNone) return;
    // std::sort is not stable: users with equal keys may change places on every resort.
    std::sort(items_.begin(), items_.end(),
              [this](const auto& a, const auto& b) { return Compare(a->User, b->User) < 0; });
}

// ---- TRoomList ----

namespace {

bool RoomBefore(const std::unique_ptr<TRoom>& a, const std::unique_ptr<TRoom>& b) {
    // Byte-wise, case-sensitive name order. IndexOf's binary search depends on exactly this order.
    return a->Room.Name < b->Room.Name;
}

}  // namespace

void TRoomList::AddOrUpdate(const TtagRoom& room) {
    // An update keeps the name and so the position; only that name is recorded as changed.
    if (TRoom* found = Find(room.Name)) {
        found->Room = room;
        Fire(&found->Room.Name);
        return;
    }
    auto entry = std::make_unique<TRoom>(room);
    byName_.emplace(room.Name, entry.get());
    // upper_bound keeps items_ sorted, so no resort is needed.
    items_.insert(std::upper_bound(items_.begin(), items_.end(), entry, RoomBefore), std::move(entry));
    Fire(nullptr);
}

void TRoomList::AddOrUpdateAll(const std::vector<TtagRoom>& rooms) {
    // An empty batch changes nothing and raises nothing.
    if (rooms.empty()) return;
    for (const TtagRoom& room : rooms) {
        if (TRoom* found = Find(room.Name)) {
            found->Room = room;
        } else {
            // New rooms are appended unsorted, and Changed below sorts once and records All. A
            // name repeated in the batch updates the entry added earlier in the loop, because the
            // map is filled as the loop goes.
            items_.push_back(std::make_unique<TRoom>(room));
            byName_.emplace(room.Name, items_.back().get());
        }
    }
    Changed();
}

// Unlike TUserList::Clear, this fires even when the list is already empty.
void TRoomList::Clear() {
    items_.clear();
    byName_.clear();
    Fire(nullptr);
}

TRoom& TRoomList::Items(int32_t index) const { return *At(items_, index); }

TRoom* TRoomList::Find(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

int32_t TRoomList::IndexOf(const std::string& name) const {
    // The binary search holds only while items_ stays in name order. A caller that renames a room
    // through Items breaks it.
    const auto at =
        std::lower_bound(items_.begin(), items_.end(), name,
                         [](const std::unique_ptr<TRoom>& a, const std::string& b) { return a->Room.Name < b; });
    return at != items_.end() && (*at)->Room.Name == name ? static_cast<int32_t>(at - items_.begin()) : -1;
}

void TRoomList::Changed() {
    std::sort(items_.begin(), items_.end(), RoomBefore);
    Fire(nullptr);
}

// The stored record starts as All, so the first call reports All; every later call starts from no
// changes.
TRoomChanges TRoomList::TakeChanges() { return std::exchange(changes_, TRoomChanges{false, {}}); }

void TRoomList::Fire(const std::string* changedName) {
    // A null name, which means rooms were added or reordered, switches the record to All. So does
    // the 65th named change. Once the record is All, names are no longer collected until
    // TakeChanges. A room updated twice is listed twice.
    if (changedName == nullptr || changes_.Names.size() >= kMaxNamedChanges) {
        changes_.All = true;
        changes_.Names.clear();
    } else if (!changes_.All) {
        changes_.Names.push_back(*changedName);
    }
    if (OnChanged) OnChanged();
}

// ---- TFriendList ----

void TFriendList::AddFriend(const std::string& name) {
    // OnChanged can run twice: once here, and again in RemoveBadMan when the name was blacklisted.
    if (Contains(Friends, name)) return;
    Friends.push_back(name);
    Changed();
    RemoveBadMan(name);
}

void TFriendList::AddBadMan(const std::string& name) {
    if (Contains(BadMen, name)) return;
    BadMen.push_back(name);
    Changed();
    // RemoveFriend raises Changed whenever the name is a friend, manager or not, so this also may
    // notify twice.
    RemoveFriend(name);
}

void TFriendList::AddBadMen(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!Contains(BadMen, name)) BadMen.push_back(name);
        // Each name that was a friend raises its own Changed through RemoveFriend, besides the one
        // at the end.
        RemoveFriend(name);
    }
    if (!names.empty()) Changed();
}

void TFriendList::AddFriendsAndManagers(const std::vector<std::string>& friends,
                                        const std::vector<std::string>& managers) {
    for (const std::string& name : friends) {
        if (!Contains(Friends, name)) Friends.push_back(name);
        RemoveBadMan(name);
    }
    for (const std::string& name : managers) {
        if (!Contains(Managers, name)) Managers.push_back(name);
        // Managers are always added to Friends as well, which is why RemoveFriend keeps them.
        if (!Contains(Friends, name)) Friends.push_back(name);
    }
    if (!friends.empty() || !managers.empty()) Changed();
}

void TFriendList::RemoveFriend(const std::string& name) {
    if (Contains(Friends, name)) {
        if (!IsManager(name)) RemoveName(Friends, name);
        Changed();
    }
}

void TFriendList::RemoveBadMan(const std::string& name) {
    if (RemoveName(BadMen, name)) Changed();
}

void TFriendList::AddGroupMembers(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!Contains(GroupMembers, name)) GroupMembers.push_back(name);
    if (!names.empty()) Changed();
}

void TFriendList::RemoveGroupMember(const std::string& name) {
    if (RemoveName(GroupMembers, name)) Changed();
}

void TFriendList::GroupChanged() {
    // The group methods here raise only OnChanged; OnGroupChanged fires only through this call.
    if (OnGroupChanged) OnGroupChanged(GroupMembers);
}

bool TFriendList::HasOtherGroupMembers(const std::string& name) const {
    // True when the group holds anyone besides the name: {"a","b"} for "a" gives true, {"A"} for
    // "a" gives false.
    return GroupMembers.size() > 1 || (GroupMembers.size() == 1 && !platform::SameTextGbk(GroupMembers[0], name));
}

bool TFriendList::GetInfo(const std::string& name, TFriendInfo& info) const {
    // Resets the record first so no flag survives from an earlier call. IsOnline uses the
    // exact-name Find of the borrowed user list and is false when no list is set.
    info = TFriendInfo{};
    info.Name = name;
    info.IsManager = IsManager(name);
    info.IsFriend = IndexOfFriend(name) >= 0;
    info.IsOnline = Online != nullptr && Online->Find(name) != nullptr;
    info.IsBadMan = IsBadMan(name);
    info.IsGroupMember = IsGroupMember(name);
    return info.IsGroupMember != 0;
}

bool TFriendList::InfoAt(const std::vector<std::string>& list, int32_t index, TFriendInfo& info) const {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        info = TFriendInfo{};
        return false;
    }
    return GetInfo(list[static_cast<size_t>(index)], info);
}

bool TFriendList::GetFriendInfo(int32_t index, TFriendInfo& info) const { return InfoAt(Friends, index, info); }
bool TFriendList::GetBadManInfo(int32_t index, TFriendInfo& info) const { return InfoAt(BadMen, index, info); }
bool TFriendList::GetGroupMemberInfo(int32_t index, TFriendInfo& info) const {
    return InfoAt(GroupMembers, index, info);
}

int32_t TFriendList::IndexOfFriend(const std::string& name) const {
    for (size_t i = 0; i < Friends.size(); ++i)
        if (platform::SameTextGbk(Friends[i], name)) return static_cast<int32_t>(i);
    return -1;
}

bool TFriendList::IsBadMan(const std::string& name) const { return Contains(BadMen, name); }
bool TFriendList::IsManager(const std::string& name) const { return Contains(Managers, name); }
bool TFriendList::IsGroupMember(const std::string& name) const { return Contains(GroupMembers, name); }

void TFriendList::Changed() {
    // stable_sort on ASCII-uppercased copies, so names equal apart from case keep their relative
    // order.
    std::stable_sort(Friends.begin(), Friends.end(), [](const std::string& a, const std::string& b) {
        return platform::UpperAsciiGbk(a) < platform::UpperAsciiGbk(b);
    });
    if (OnChanged) OnChanged();
}

// ---- TChatList ----

void TChatList::Add(const std::string& from, const std::string& to, const std::string& text, uint8_t kind,
                    bool isPrivate) {
    // Plain lines carry empty extras.
    AddEx("", "", from, to, text, kind, isPrivate);
}

void TChatList::AddEx(const std::string& extra1, const std::string& extra2, const std::string& from,
                      const std::string& to, const std::string& text, uint8_t kind, bool isPrivate) {
    TChatInfo line;
    line.FromName = from;
    line.ToName = to;
    line.Text = text;
    line.Kind = kind;
    line.IsPrivate = isPrivate;
    // The timestamp is taken when the line is added, not when it is shown.
    line.Time = LocalNow();
    line.Extra1 = extra1;
    line.Extra2 = extra2;
    Lines.push_back(std::move(line));
    Trim();
}

// Returns a copy of the line.
TChatInfo TChatList::Items(int32_t index) const { return At(Lines, index); }

void TChatList::Trim() {
    // Trims only past twice the limit, then keeps the newest limit lines. With limit 50, the 101st
    // line removes the oldest 51 and leaves 50. A negative limit never trims.
    if (limit_ < 0 || Lines.size() <= 2 * static_cast<size_t>(limit_)) return;
    Lines.erase(Lines.begin(), Lines.end() - limit_);
}

void TChatList::SetLimit(int32_t limit) {
    // Setting the same limit does nothing; a lower limit trims at once under the same rule.
    if (limit == limit_) return;
    limit_ = limit;
    Trim();
}

// ---- TTestDelay ----

TTestDelay::TTestDelay(IDelayListener* listener, const platform::Clock& clock, platform::MessageLoop* loop)
    : Listener(listener), Timer(loop), clock_(clock) {
    Restart();
}

void TTestDelay::Restart() {
    // The tick is taken first, so Elapsed counts from here even when no timer runs. Disabling the
    // timer makes a running period start over with a full interval; an interval of 0 or below
    // leaves the timer off.
    lastTick_ = clock_.TickCount();
    Timer.SetEnabled(false);
    if (interval_ <= 0) return;
    Timer.SetInterval(static_cast<uint32_t>(interval_));
    Timer.SetOnTimer(TTimerEvent::Of<&TTestDelay::TimeOut>(this));
    Timer.SetEnabled(true);
}

// Unsigned subtraction wraps, so the result stays correct across a tick-count rollover.
uint32_t TTestDelay::Elapsed() const { return clock_.TickCount() - lastTick_; }

void TTestDelay::SetInterval(int32_t ms) {
    interval_ = ms;
    Restart();
}

void TTestDelay::TimeOut(TAbstractTimer*) {
    // The timer stays enabled, so this fires again each interval until the next Restart.
    if (Listener) Listener->DelayTimeOut();
}

}  // namespace morvek
