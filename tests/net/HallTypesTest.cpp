/*
 * Tests the hall's in-memory lists and small helpers: a user list kept sorted by name, sex or
 * money in either direction, a room list sorted by name bytes that tracks which rooms changed
 * since a view last looked, a friend list whose friends, blacklist and group compare names without
 * case, a chat list trimmed to a limit, a restartable delay driven by a fake clock and message
 * loop, and the main server data's clearing. Change events are counted through ChangeCounter. Each
 * test builds its own objects, except the shared main server data at the end, which that test
 * clears again.
 */
#include <gtest/gtest.h>

#include "foundation/Convert.h"
#include "net/InHallType.h"
#include "net/MainServerData.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

// Builds a user with only name, sex and money set; every other field keeps TtagUser's defaults,
// which later comparisons of whole records rely on.
TtagUser HallUser(const std::string& name, uint8_t sex = 0, int64_t money = 0) {
    TtagUser user;
    user.Name = name;
    user.Sex = sex;
    user.Money = money;
    return user;
}

// Counts plain change events and keeps the last group list it was handed; Event binds Changed to
// this object, so the counter must outlive any list holding the event.
class ChangeCounter {
public:
    int changes = 0;
    std::vector<std::string> group;
    void Changed() { ++changes; }
    void GroupChanged(const std::vector<std::string>& members) { group = members; }
    TNotifyChanged Event() { return TNotifyChanged::Of<&ChangeCounter::Changed>(this); }
};

// Reads names in the list's current index order, which after a sort mode is set is the sorted
// order.
std::vector<std::string> UserNames(const TUserList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Items(i).User.Name);
    return names;
}

TEST(UserList, SortsByEachModeAndDirection) {
    TUserList list;
    // Three users chosen so each key orders them differently: names by raw byte, sexes 1, 0 and
    // kSexNotGiven, and money that is negative, beyond 32 bits and small.
    list.AddOrUpdate(HallUser("b", 1, -5), false);
    list.AddOrUpdate(HallUser("\xB0\xA1", 0, 9000000000), false);  // GBK bytes sort after ASCII
    list.AddOrUpdate(HallUser("a", kSexNotGiven, 3), false);
    EXPECT_EQ(UserNames(list), (std::vector<std::string>{"b", "\xB0\xA1", "a"}));  // mode 0 keeps arrival order

    // Each case sets mode and direction and then checks the order; each descending list is the
    // exact reverse of its ascending one, because no two users share a key.
    struct Case {
        uint8_t mode;
        bool descending;
        std::vector<std::string> order;
    } const cases[] = {
        {TUserList::SortName, false, {"a", "b", "\xB0\xA1"}}, {TUserList::SortName, true, {"\xB0\xA1", "b", "a"}},
        {TUserList::SortSex, false, {"a", "\xB0\xA1", "b"}},  // 255 counts as -1
        {TUserList::SortSex, true, {"b", "\xB0\xA1", "a"}},   {TUserList::SortMoney, false, {"b", "a", "\xB0\xA1"}},
        {TUserList::SortMoney, true, {"\xB0\xA1", "a", "b"}},
    };
    for (const Case& c : cases) {
        list.SetSortMode(c.mode);
        list.SetDescending(c.descending);
        EXPECT_EQ(UserNames(list), c.order) << int(c.mode) << c.descending;
        // New entries and changed keys land in their places without a full sort.
        list.AddOrUpdate(HallUser("c", 1, 0), false);
        list.AddOrUpdate(HallUser("c", 0, 4), false);
        list.Remove("c");
        EXPECT_EQ(UserNames(list), c.order) << int(c.mode) << c.descending;
    }
}

TEST(UserList, InsertingInPlaceMatchesAFullSort) {
    TUserList list;
    list.SetSortMode(TUserList::SortMoney);
    // Sixty inserts cycle through 23 names (i % 23), so 37 of them update an existing user with a
    // new money value between -5 and 5; after every step the list must still be ascending.
    for (int i = 0; i < 60; ++i) {
        const int64_t money = (i * 37) % 11 - 5;
        list.AddOrUpdate(HallUser("u" + std::to_string(i % 23), 0, money), false);
        for (int32_t k = 1; k < list.Count(); ++k)
            ASSERT_LE(list.Items(k - 1).User.Money, list.Items(k).User.Money) << i;
    }
    // Only the 23 distinct names survive, and Find must return the very entry at each index, so
    // the name lookup is kept in step with every move.
    EXPECT_EQ(list.Count(), 23);
    for (int32_t k = 0; k < list.Count(); ++k) EXPECT_EQ(list.Find(list.Items(k).User.Name), &list.Items(k));
}

TEST(UserList, UpdatesFindsRemovesAndReports) {
    TUserList list;
    ChangeCounter counter;
    list.OnChanged = counter.Event();
    TtagUser first = HallUser("bob", 1, 10);
    first.Consortia = {"guild", {1, 2, 3, 4}};
    first.Associator = 1;
    first.AssociatorText = "x";
    first.AssociatorValue = 7;
    // This record carries consortia and associator fields that the update below does not set.
    list.AddOrUpdate(first, false);

    TtagUser update = HallUser("bob", 0, 20);
    update.Consortia.Name = "other";
    // With true, the stored consortia and associator fields are kept even though the update
    // carries a different consortia name, while money is taken; a later call with false replaces
    // the whole record.
    list.AddOrUpdate(update, true);
    const TtagUser& kept = list.Find("bob")->User;
    EXPECT_EQ(kept.Money, 20);
    EXPECT_EQ(kept.Consortia, first.Consortia);
    EXPECT_EQ(kept.Associator, 1);
    EXPECT_EQ(kept.AssociatorText, "x");
    EXPECT_EQ(kept.AssociatorValue, 7);
    list.AddOrUpdate(update, false);
    EXPECT_EQ(list.Find("bob")->User, update);

    EXPECT_EQ(list.Find("Bob"), nullptr);  // exact names only
    // Removing an unknown name counts as no change: the four events come from the first add, the
    // two updates and removing "bob", and Clear on the empty list adds none.
    list.Remove("nobody");
    list.Remove("bob");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("bob"), nullptr);
    list.Clear();  // empty: no event
    EXPECT_EQ(counter.changes, 4);
}

TEST(RoomList, SortsByNameBytesAndReplacesByName) {
    TRoomList list;
    ChangeCounter counter;
    list.OnChanged = counter.Event();
    list.AddOrUpdate({"b", true, false, 1, 2, 0});
    list.AddOrUpdate({"\xB0\xA1", false, false, 0, 0, 0});
    // "B" sorts before "b" and both before the high bytes, so names compare by raw byte without
    // folding case; the second "b" replaces the first instead of adding a fourth room.
    list.AddOrUpdate({"B", false, true, 3, 4, 0});
    list.AddOrUpdate({"b", false, false, 9, 9, 0});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).Room.Name, "B");
    EXPECT_EQ(list.Items(1).Room.Name, "b");
    EXPECT_EQ(list.Items(1).Room.Value1, 9);
    EXPECT_EQ(list.Items(2).Room.Name, "\xB0\xA1");
    EXPECT_EQ(list.Find("x"), nullptr);
    EXPECT_THROW(list.Items(3), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Five events: the four AddOrUpdate calls, the replacement included, plus Clear of a non-empty
    // list.
    EXPECT_EQ(counter.changes, 5);
}

TEST(RoomList, ManyRoomsAtOnceAreAddedOrReplacedAndSortedWithOneChange) {
    TRoomList list;
    ChangeCounter counter;
    list.OnChanged = counter.Event();
    list.AddOrUpdate({"c", true, false, 1, 2, 0});
    // An empty batch raises no event; the single event so far comes from adding "c".
    list.AddOrUpdateAll({});
    EXPECT_EQ(counter.changes, 1);
    // Within one batch a repeated name takes its later entry ("b" ends with its first flag set and
    // 7), the existing "c" is replaced, the result ends sorted, and the whole batch raises one
    // event.
    list.AddOrUpdateAll({{"b", false, false, 0, 0, 0},
                         {"c", false, true, 5, 6, 0},
                         {"a", false, false, 0, 0, 0},
                         {"b", true, false, 7, 0, 0}});
    EXPECT_EQ(counter.changes, 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).Room.Name, "a");
    EXPECT_EQ(list.Items(1).Room, (TtagRoom{"b", true, false, 7, 0, 0}));
    EXPECT_EQ(list.Items(2).Room, (TtagRoom{"c", false, true, 5, 6, 0}));
}

// A view asks what changed since it last looked: the names of rooms updated in place, or all of
// them once a room came, went or the rooms moved, or more changed than it is worth naming.
TEST(RoomList, NamesTheRoomsChangedSinceTheLastLookOrAll) {
    TRoomList list;
    // A fresh list reports All on its first look and nothing on the second.
    EXPECT_TRUE(list.TakeChanges().All);  // never looked at
    EXPECT_FALSE(list.TakeChanges().All);
    list.AddOrUpdate({"b", false, false, 0, 0, 0});
    list.AddOrUpdate({"a", false, false, 0, 0, 0});
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_EQ(list.IndexOf("b"), 1);
    EXPECT_EQ(list.IndexOf("c"), -1);
    // Adding rooms shifts indexes, so the view gets All rather than names.
    EXPECT_TRUE(list.TakeChanges().All);  // new rooms
    list.AddOrUpdate({"b", true, false, 3, 0, 0});
    list.AddOrUpdate({"a", false, true, 1, 0, 0});
    list.AddOrUpdate({"b", true, false, 4, 0, 0});
    TRoomChanges changes = list.TakeChanges();
    EXPECT_FALSE(changes.All);
    // Rooms updated in place are named in the order the updates came, repeats kept, while the list
    // itself holds only the last values.
    EXPECT_EQ(changes.Names, (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(list.Find("b")->Room.Value1, 4);
    // kMaxNamedChanges + 1 updates exceed the limit, so the changes fall back to All and the name
    // list is left empty.
    for (size_t i = 0; i <= TRoomList::kMaxNamedChanges; ++i) list.AddOrUpdate({"a", false, false, int32_t(i), 0, 0});
    changes = list.TakeChanges();
    EXPECT_TRUE(changes.All);
    EXPECT_TRUE(changes.Names.empty());
    // Calling Changed directly, and clearing, also force All on the next look.
    list.Changed();
    EXPECT_TRUE(list.TakeChanges().All);
    list.Clear();
    EXPECT_TRUE(list.TakeChanges().All);
    EXPECT_EQ(list.Find("a"), nullptr);
}

TEST(FriendList, BlacklistAndFriendsExcludeEachOtherExceptManagers) {
    TUserList online;
    // The online list holds "Ann" with a capital; the info lookups below show that online state is
    // matched by exact name.
    online.AddOrUpdate(HallUser("Ann"), false);
    TFriendList list(&online);
    ChangeCounter counter;
    list.OnChanged = counter.Event();

    // Friends and managers merge into one Friends list sorted without case, with one change event
    // for the whole call.
    list.AddFriendsAndManagers({"zed", "ann"}, {"Boss"});
    EXPECT_EQ(list.Friends, (std::vector<std::string>{"ann", "Boss", "zed"}));  // sorted without case
    EXPECT_EQ(counter.changes, 1);

    // A manager put on the blacklist stays a friend.
    list.AddBadMan("boss");
    EXPECT_EQ(list.Friends, (std::vector<std::string>{"ann", "Boss", "zed"}));
    EXPECT_EQ(list.BadMen, std::vector<std::string>{"boss"});
    // Removing a manager keeps it and still reports a change.
    const int before = counter.changes;
    list.RemoveFriend("BOSS");
    EXPECT_EQ(list.FriendCount(), 3);
    EXPECT_EQ(counter.changes, before + 1);

    // Blacklisting a friend who is no manager takes it off the friends list, and adding it back as
    // a friend takes it off the blacklist; both lookups ignore case.
    list.AddBadMan("Zed");
    EXPECT_EQ(list.IndexOfFriend("zed"), -1);
    EXPECT_TRUE(list.IsBadMan("ZED"));
    list.AddFriend("zed");
    EXPECT_FALSE(list.IsBadMan("zed"));
    EXPECT_EQ(list.IndexOfFriend("ZED"), 2);

    // AddBadMen appends in the given order without sorting and drops "ann" from the friends; "x"
    // was no friend and is only blacklisted.
    list.AddBadMen({"ann", "x"});
    EXPECT_EQ(list.BadMen, (std::vector<std::string>{"boss", "ann", "x"}));
    EXPECT_EQ(list.Friends, (std::vector<std::string>{"Boss", "zed"}));

    TFriendInfo info;
    // GetInfo answers false for "ann", now blacklisted and no friend, yet still fills info.
    EXPECT_FALSE(list.GetInfo("ann", info));
    EXPECT_EQ(info, (TFriendInfo{"ann", 0, 0, 0, 1, 0}));  // "Ann" is online, "ann" is not
    // After "Ann" joins the group, the blacklist entry "ann" gets its last field set, so group
    // membership matches without case, while only the exact "Ann" gets the fourth field.
    list.AddGroupMembers({"Ann"});
    EXPECT_TRUE(list.GetBadManInfo(1, info));
    EXPECT_EQ(info, (TFriendInfo{"ann", 0, 0, 0, 1, 1}));
    EXPECT_TRUE(list.GetGroupMemberInfo(0, info));
    EXPECT_EQ(info, (TFriendInfo{"Ann", 0, 0, 1, 1, 1}));
    // An index past the end answers false and resets info to its defaults, and -1 answers false
    // too; index 0 is "Boss", for whom the call answers false yet fills the info.
    EXPECT_FALSE(list.GetFriendInfo(5, info));
    EXPECT_EQ(info, TFriendInfo{});
    EXPECT_FALSE(list.GetFriendInfo(-1, info));
    EXPECT_FALSE(list.GetFriendInfo(0, info));
    EXPECT_EQ(info, (TFriendInfo{"Boss", 1, 1, 0, 1, 0}));
}

TEST(FriendList, GroupMembers) {
    TFriendList list;
    ChangeCounter counter;
    // The group event hands the listener the current member list.
    list.OnGroupChanged = TFriendList::TGroupChanged::Of<&ChangeCounter::GroupChanged>(&counter);
    struct Case {
        std::vector<std::string> group;
        bool others;
    } const cases[] = {{{}, false}, {{"me"}, false}, {{"ME"}, false}, {{"x"}, true}, {{"me", "x"}, true}};
    for (const Case& c : cases) {
        list.ClearGroup();
        list.AddGroupMembers(c.group);
        EXPECT_EQ(list.HasOtherGroupMembers("me"), c.others) << c.group.size();
    }
    // The last case left "me" and "x"; "X" folds onto "x", so only "y" is new, giving three.
    list.AddGroupMembers({"X", "y"});
    EXPECT_EQ(list.GroupCount(), 3);
    list.RemoveGroupMember("Y");
    // The event reports the members in the order they were added, each with its first spelling.
    list.GroupChanged();
    EXPECT_EQ(counter.group, (std::vector<std::string>{"me", "x"}));
}

TEST(FriendList, FoldsOnlySingleByteLettersOfGbkNames) {
    TFriendList list;
    // 0x41 and 0x61 here are trail bytes of two different characters.
    list.AddFriend("\x81\x41");
    list.AddFriend("\x81\x61");
    // "Ab" and "aB" fold into one friend while the two two-byte names stay apart, so folding
    // leaves the byte after a lead byte alone; the result sorts "Ab" first, since its bytes are
    // below the lead byte.
    list.AddFriend("Ab");
    list.AddFriend("aB");
    EXPECT_EQ(list.FriendCount(), 3);
    EXPECT_EQ(list.Friends, (std::vector<std::string>{"Ab", "\x81\x41", "\x81\x61"}));
}

TEST(ChatList, TrimsToTheNewestLimitAtTwiceTheLimit) {
    // Local time is frozen so each entry's timestamp is known.
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));
    TChatList list;
    for (int i = 1; i <= 100; ++i) list.Add("a", "b", std::to_string(i), 1, false);
    // Setting the limit does not trim by itself, and 100 entries are not past twice 50.
    list.SetLimit(50);
    EXPECT_EQ(list.Count(), 100);
    // The 101st entry passes twice the limit, so only the newest 50 stay: texts 52 to 100 plus
    // "101".
    list.AddEx("e1", "e2", "c", "d", "101", 3, true);
    ASSERT_EQ(list.Count(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(list.Items(i).Text, std::to_string(i + 52));
    const TChatInfo last = list.Items(49);
    EXPECT_EQ(last.Extra1, "e1");
    EXPECT_EQ(last.Extra2, "e2");
    EXPECT_EQ(last.Kind, 3);
    EXPECT_TRUE(last.IsPrivate);
    EXPECT_EQ(FormatDateTime(last.Time), "2013-05-07 08:09:10");
    // Entries added with Add leave Extra1 empty.
    EXPECT_EQ(list.Items(0).Extra1, "");

    for (int i = 0; i < 50; ++i) list.Add("a", "b", "x", 0, false);
    list.SetLimit(50);  // unchanged: no trim
    EXPECT_EQ(list.Count(), 100);
    // A negative limit stops trimming, so the count grows past 100.
    list.SetLimit(-1);
    list.Add("a", "b", "x", 0, false);
    EXPECT_EQ(list.Count(), 101);
    // Items checks its index at both ends and throws EListError.
    EXPECT_THROW(list.Items(101), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
}

// Counts DelayTimeOut calls.
class DelayListener final : public IDelayListener {
public:
    int timeOuts = 0;
    void DelayTimeOut() override { ++timeOuts; }
};

TEST(TestDelay, FiresOnlyAfterAnIntervalWithoutRestart) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    DelayListener listener;
    // The delay's timer runs on the message loop, so advance moves the fake clock and then lets
    // the loop dispatch whatever is due.
    TTestDelay delay(&listener, clock, &loop);
    auto advance = [&](uint32_t ms) {
        clock.Advance(ms);
        loop.ProcessMessages();
    };

    advance(10000);  // Interval 0 never fires
    EXPECT_EQ(listener.timeOuts, 0);
    // A negative interval never fires either.
    delay.SetInterval(-5);
    advance(10000);
    EXPECT_EQ(listener.timeOuts, 0);

    delay.SetInterval(100);
    // Each restart inside the interval pushes the deadline back, so 500 ms pass without a timeout,
    // and Elapsed counts from the last restart.
    for (int i = 0; i < 10; ++i) {
        advance(50);
        EXPECT_EQ(delay.Elapsed(), 50u);
        delay.Restart();
    }
    EXPECT_EQ(listener.timeOuts, 0);
    // The deadline is a full interval after the last restart: 99 ms is short and the 100th fires.
    advance(99);
    EXPECT_EQ(listener.timeOuts, 0);
    advance(1);
    EXPECT_EQ(listener.timeOuts, 1);
    // Once fired, the delay keeps firing every interval without a restart, and Elapsed still
    // counts from the last restart: 99 + 1 + 100 + 100 = 300.
    advance(100);
    advance(100);
    EXPECT_EQ(listener.timeOuts, 3);
    EXPECT_EQ(delay.Elapsed(), 300u);
}

TEST(TestDelay, ElapsedWrapsWithTheTickCount) {
    platform::FakeClock clock;
    clock.SetTickCount(0xFFFFFFF0u);
    platform::MessageLoop loop(clock);
    // A null listener is accepted here, where only ticks are read.
    TTestDelay delay(nullptr, clock, &loop);
    EXPECT_EQ(delay.LastTick(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 on a 32-bit tick, and unsigned subtraction still gives 0x20.
    clock.Advance(0x20);
    EXPECT_EQ(delay.Elapsed(), 0x20u);
}

TEST(MainServerData, ClearAndAssignmentLeaveNoSecretBehind) {
    TtagMainServerData data;
    data.UserName = "bob";
    data.Password = "secret-password-long-enough-for-the-heap";
    data.Key.fill(7);
    data.Servers.resize(2);
    // A copy takes the password and key as well.
    TtagMainServerData copy = data;
    EXPECT_EQ(copy.Password, data.Password);
    EXPECT_EQ(copy.Key, data.Key);

    // Clear empties the strings and the server list and sets every key byte to zero.
    data.Clear();
    EXPECT_TRUE(data.Password.empty());
    EXPECT_TRUE(data.UserName.empty());
    EXPECT_TRUE(data.Servers.empty());
    EXPECT_EQ(data.Key, (std::array<uint8_t, 16>{}));

    // Assigning a default-constructed value also drops the password.
    copy = TtagMainServerData{};
    EXPECT_TRUE(copy.Password.empty());

    // MainServerData() returns one shared instance, so a write through one call is seen by the
    // next; it is cleared again so later tests start empty.
    MainServerData().UserName = "x";
    EXPECT_EQ(MainServerData().UserName, "x");
    MainServerData().Clear();
    // The in-game flag is global as well and is set back to 0.
    SetInGameFlag(1);
    EXPECT_EQ(GetInGameFlag(), 1);
    SetInGameFlag(0);
    EXPECT_EQ(GetInGameFlag(), 0);
}

}  // namespace
}  // namespace morvek
