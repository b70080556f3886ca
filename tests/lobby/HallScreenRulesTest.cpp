#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/ConsortiaAffiche.h"
#include "lobby/ConsortiaLeaguer.h"
#include "lobby/FriendListSprite.h"
#include "lobby/HallData.h"
#include "lobby/RoomListSprite.h"

namespace morvek {
namespace {

TtagRoom Room(const std::string& name, int32_t players, int32_t second, bool flag2) {
    TtagRoom room;
    room.Name = name;
    room.Value1 = players;
    room.Value2 = second;
    room.Flag2 = flag2;
    return room;
}

TEST(HallScreenRulesTest, RoomCellsCarryCountStateAndSecondNumberAndTheFilterKeepsJoinableRooms) {
    TRoomList rooms;
    rooms.AddOrUpdate(Room("001", 0, 0, false));  // empty: kept
    rooms.AddOrUpdate(Room("002", 4, 0, false));  // full table: hidden
    rooms.AddOrUpdate(Room("003", 2, 7, true));   // second flag: hidden, shown as playing
    rooms.AddOrUpdate(Room("004", 3, 1, false));
    rooms.AddOrUpdate(Room("005", 5, 0, false));  // more than the seats: hidden
    const std::vector<VRoomListCellValue> all = RoomCellValues(rooms, false, 4);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2], VRoomListCellValue("003", VRoomListCellValue::StatePlaying, 2, 7));
    EXPECT_EQ(all[3], VRoomListCellValue("004", VRoomListCellValue::StateFree, 3, 1));
    const std::vector<VRoomListCellValue> joinable = RoomCellValues(rooms, true, 4);
    ASSERT_EQ(joinable.size(), 2u);
    EXPECT_EQ(joinable[0].RoomName, "001");
    EXPECT_EQ(joinable[1].RoomName, "004");
}

TEST(HallScreenRulesTest, FiguresStandByPlayerCount) {
    struct Case {
        int32_t players, second;
        std::vector<TPoint> at;
    };
    const Case cases[] = {
        {0, 0, {}},
        {0, 3, {}},
        {1, 0, {{69, 54}}},
        {2, 0, {{59, 54}, {78, 54}}},
        {3, 0, {{68, 42}, {58, 64}, {78, 64}}},
        {4, 9, {{59, 42}, {78, 42}, {59, 64}, {78, 64}}},
        {5, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + "/" + std::to_string(c.second));
        const std::vector<TPoint> at = RoomFigurePositions(c.players, c.second);
        ASSERT_EQ(at.size(), c.at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(at[i].X, c.at[i].X);
            EXPECT_EQ(at[i].Y, c.at[i].Y);
        }
    }
}

TEST(HallScreenRulesTest, FourteenCellsAroundTheQueueGap) {
    const std::vector<TPoint> at = RoomCellPositions();
    ASSERT_EQ(at.size(), 14u);
    const TPoint expected[] = {{0, 0},     {130, 0},   {260, 0},   {390, 0}, {0, 110},   {390, 110}, {0, 220},
                               {130, 220}, {260, 220}, {390, 220}, {0, 330}, {130, 330}, {260, 330}, {390, 330}};
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_EQ(at[i].X, expected[i].X) << i;
        EXPECT_EQ(at[i].Y, expected[i].Y) << i;
    }
}

// A hall model with the player "me", online users and a friend list.
class FriendPagesTest : public ::testing::Test {
protected:
    void Online(const std::string& name) {
        TtagUser user;
        user.Name = name;
        hall.Users.AddOrUpdate(user, false);
    }

    THallData hall;
};

TEST_F(FriendPagesTest, FriendPageGroupsOwnNameFirstThenOnlineAndOfflineManagersAndFriends) {
    for (const char* name : {"me", "ann", "bob", "cat", "dan"}) Online(name);
    // Friends sort by name: ann, bob, boss, cat, dan, eve, me, zed.
    hall.Friends.AddFriendsAndManagers({"zed", "dan", "ann", "eve", "me", "bob"}, {"cat", "boss"});
    EXPECT_EQ(FriendPageEntries(hall.Friends, "me"), (std::vector<TFriendEntry>{{"me", 15394934},
                                                                                {"cat", 255},
                                                                                {"ann", 15394934},
                                                                                {"bob", 15394934},
                                                                                {"dan", 15394934},
                                                                                {"boss", 10186689},
                                                                                {"eve", 10186609},
                                                                                {"zed", 10186609}}));
    // The player as a manager shows in the manager colour; not a friend, not listed at all.
    hall.Friends.AddFriendsAndManagers({}, {"me"});
    EXPECT_EQ(FriendPageEntries(hall.Friends, "me").front(), (TFriendEntry{"me", 255}));
    EXPECT_EQ(FriendPageEntries(hall.Friends, "nobody").front(), (TFriendEntry{"cat", 255}));

    hall.Friends.AddBadMen({"x1", "ann", "x2"});
    Online("x2");
    EXPECT_EQ(BadManPageEntries(hall.Friends),
              (std::vector<TFriendEntry>{{"ann", 16719176}, {"x2", 16719176}, {"x1", 10186609}}));
}

TEST_F(FriendPagesTest, ChatTargetsRunOwnNameManagersFriendsPartnersThenEveryone) {
    for (const char* name : {"me", "ann", "cat", "pal"}) Online(name);
    hall.Friends.AddFriendsAndManagers({"ann", "eve"}, {"cat"});
    for (const char* name : {"pal", "ANN", "me", "", "stranger"}) hall.ChatNames.Add(name);
    using K = TChatTargetKind;
    EXPECT_EQ(HallChatTargets(hall.Friends, "me", hall.ChatNames), (std::vector<TChatTarget>{{"me", K::Plain},
                                                                                             {"cat", K::Friend},
                                                                                             {"ann", K::Plain},
                                                                                             {"pal", K::Room},
                                                                                             {"stranger", K::Room},
                                                                                             {"<所有人>", K::Table}}));
    // A managing friend's own name goes to the friend entries; a manager who is offline is left out.
    hall.Friends.AddFriendsAndManagers({}, {"me", "boss"});
    const std::vector<TChatTarget> targets = HallChatTargets(hall.Friends, "me", hall.ChatNames);
    EXPECT_EQ(targets.front(), (TChatTarget{"me", K::Friend}));
    EXPECT_EQ(targets.size(), 6u);
}

TEST(HallScreenRulesTest, RollingWindowOverAThirtyByteText) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes
    ASSERT_EQ(text.size(), 30u);
    struct Case {
        int32_t counter;
        std::string shown;
        uint8_t align;
    };
    const Case cases[] = {
        {0, "", kRollRight},
        {1, "a", kRollRight},
        {25, text.substr(0, 25), kRollRight},
        {26, text.substr(1, 25), kRollRight},  // bytes c-24..c, counted from 1
        {30, text.substr(5, 25), kRollRight},
        {31, text.substr(6), kRollLeft},  // past the text: left-aligned, the tail shortening
        {54, text.substr(29), kRollLeft},
        {55, "", kRollLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        EXPECT_EQ(RollFrame(text, 25, c.counter), (TRollFrame{c.shown, c.align}));
    }
    EXPECT_EQ(NextRollCounter(54, 30, 25), 55);
    EXPECT_EQ(NextRollCounter(55, 30, 25), 0);  // 56 starts over
    EXPECT_EQ(RollFrame("short notice", 25, 7), (TRollFrame{"short notice", kRollLeft}));
    EXPECT_EQ(RollFrame(std::string(25, 'x'), 25, 3), (TRollFrame{std::string(25, 'x'), kRollLeft}));
}

TEST(HallScreenRulesTest, RollingNeverCutsADoubleByteCharacter) {
    // "a" then fifteen two-byte characters: 31 bytes, characters start at odd offsets.
    std::string text = "a";
    for (int i = 0; i < 15; ++i) text += "公";
    ASSERT_EQ(text.size(), 31u);
    EXPECT_EQ(RollFrame(text, 25, 25).Text, text.substr(0, 25));
    // The first 24 bytes would end inside the 12th character: 23 are shown.
    EXPECT_EQ(RollFrame(text, 25, 24).Text, text.substr(0, 23));
    // A window from byte 2 starts on a second byte: it starts one later.
    EXPECT_EQ(RollFrame(text, 25, 27).Text, text.substr(3, 24));
    // A lone first byte at the very end counts as one byte of its own.
    const std::string cut = std::string(30, 'x') + "\xB9";
    EXPECT_EQ(RollFrame(cut, 25, 30).Text, std::string(25, 'x'));
    EXPECT_EQ(RollFrame(cut, 25, 31).Text, std::string(24, 'x') + "\xB9");
    // A window ending inside a character ends before it.
    EXPECT_EQ(RollFrame(text, 25, 26).Text, text.substr(1, 24));
}

TEST(HallScreenRulesTest, LeagueRowsPadNameAndGameByBytes) {
    EXPECT_EQ(LeagueRow("ann", "Morvek", "Server 1"),
              "ann" + std::string(9, ' ') + "Morvek" + std::string(8, ' ') + "Server 1");
    // Two bytes a character.
    EXPECT_EQ(LeagueRow("公会成员", "游戏", "一区"),
              "公会成员" + std::string(4, ' ') + "游戏" + std::string(10, ' ') + "一区");
    EXPECT_EQ(LeagueRow("averyverylongname", "g", ""), "averyverylongnameg" + std::string(13, ' '));
}

}  // namespace
}  // namespace morvek
