/*
 * Checks the state a freshly built THallData holds: fixed lobby texts and codes, the second game
 * code passed to its constructor, empty lists, a chat limit of 50, and mission and task-prop
 * objects that already exist.
 */
#include <gtest/gtest.h>

#include "lobby/HallData.h"

namespace morvek {
namespace {

TEST(HallDataTest, ANewHallHasItsDefaultsAndEmptyLists) {
    THallData hall("SECOND");
    EXPECT_EQ(hall.Chat.Limit(), 50);
    EXPECT_EQ(hall.LotteryText, "桌面彩票系统，投币后拿到获奖牌型按牌桌写明的规则兑奖。");
    EXPECT_EQ(hall.Version, "1.12");
    EXPECT_EQ(hall.GameCode, "MORVEK");
    EXPECT_EQ(hall.SecondGameCode, "SECOND");
    EXPECT_EQ(hall.Users.Count(), 0);
    EXPECT_EQ(hall.Rooms.Count(), 0);
    EXPECT_EQ(hall.Chat.Count(), 0);
    EXPECT_EQ(hall.Friends.FriendCount(), 0);
    // Online points at the hall's own user list, so the friend list reads online users from the
    // same list the hall keeps.
    EXPECT_EQ(hall.Friends.Online, &hall.Users);
    EXPECT_EQ(hall.ChatNames.Count(), 0u);
    EXPECT_EQ(hall.EntryText, "");
    ASSERT_NE(hall.Mission, nullptr);
    EXPECT_EQ(hall.Mission->State, TNewPlayerMissionData::StateNone);
    ASSERT_NE(hall.TaskProps, nullptr);
    EXPECT_EQ(hall.TaskProps->ConsortianLeagueCase().GetCount(), 0);
    EXPECT_EQ(hall.TableMoney, 0);
    for (uint8_t byte : hall.Key) EXPECT_EQ(byte, 0);
}

}  // namespace
}  // namespace morvek
