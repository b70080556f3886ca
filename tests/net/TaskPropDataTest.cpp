/*
 * Tests the task-prop lists: parsing one league entry from comma text, loading a
 * semicolon-separated league list, add-or-update by id or by name, lookups and sorting. League
 * builds items, and PropNames reads names back in list order to compare against expected orders.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Exception.h"
#include "net/TaskPropData.h"

namespace morvek {
namespace {

std::unique_ptr<TConsortiaLeagueData> League(int32_t id, const std::string& name, const std::string& game = "",
                                             const std::string& server = "") {
    auto item = std::make_unique<TConsortiaLeagueData>();
    item->Id = id;
    item->Name = name;
    item->GameName = game;
    item->ServerName = server;
    return item;
}

// The loop stays within GetCount because GetItem throws EListError out of range.
std::vector<std::string> PropNames(const TDataBaseList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetItem(i).Name);
    return names;
}

TEST(TaskPropDataTest, ParsingTakesTheFirstThreeWords) {
    struct Case {
        const char* text;
        const char* name;
        const char* game;
        const char* server;
    };
    // Words past the third are dropped. Empty words keep their place, so ",,s" puts s in the
    // server. OtherText stays empty and Number is 1 in every case.
    const Case cases[] = {
        {"n,g", "n", "g", ""},          {"n,g,s", "n", "g", "s"}, {"n", "n", "", ""},
        {"n,g,s,extra", "n", "g", "s"}, {",,s", "", "", "s"},
    };
    for (const Case& c : cases) {
        const auto item = ParseConsortiaLeagueData(c.text);
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->Name, c.name) << c.text;
        EXPECT_EQ(item->GameName, c.game) << c.text;
        EXPECT_EQ(item->ServerName, c.server) << c.text;
        EXPECT_EQ(item->OtherText, "") << c.text;
        EXPECT_EQ(item->Number, 1);
    }
    EXPECT_EQ(ParseConsortiaLeagueData(""), nullptr);
}

TEST(TaskPropDataTest, TheLeagueListNumbersInArrivalOrderAndEndsInGameOrder) {
    TTaskPropDataManager manager;
    TConsortianLeagueCaseData& list = manager.ConsortianLeagueCase();
    bool added = false;
    // The item added here is gone after loading, so a load replaces the list's contents.
    list.AddOrUpdateById(League(7, "old"), added);
    LoadConsortiaLeaguers(list, "a,g2,s1;;b,g1,s2;c,g3,s0");
    // Ids follow arrival, with the empty entry between ";;" skipped, so a=0, b=1, c=2. Sorting by
    // game g1, g2, g3 gives b, a, c. Index keeps arrival order, so b, now first, still has Index
    // 1.
    EXPECT_EQ(PropNames(list), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(list.GetItem(0).Id, 1);
    EXPECT_EQ(list.GetItem(1).Id, 0);
    EXPECT_EQ(list.GetItem(2).Id, 2);
    EXPECT_EQ(list.GetItem(0).Index, 1);

    // Equal games keep server order, equal servers name order; GBK bytes sort above ASCII.
    LoadConsortiaLeaguers(list, "z,g,s1;y,g,s0;x,g,s0;\xb0\xa1,a;q,a;");
    // Game a sorts first: q and the non-ASCII name have no server and fall back to name order.
    // Game g follows: s0 holds x then y, and s1 holds z. The trailing ";" adds nothing.
    EXPECT_EQ(PropNames(list), (std::vector<std::string>{"q", "\xb0\xa1", "x", "y", "z"}));
    // An empty text clears the list.
    LoadConsortiaLeaguers(list, "");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(TaskPropDataTest, AddOrUpdateCopiesIntoTheExistingItem) {
    TConsortianLeagueCaseData list;
    bool added = false;
    TDataBase* first = list.AddOrUpdateById(League(5, "a", "g", "s"), added);
    EXPECT_TRUE(added);
    EXPECT_EQ(first->Index, 0);
    // The given id 5 is ignored, and the second item gets Id 1 the same way.
    EXPECT_EQ(first->Id, 0);  // the league list numbers its items by place
    list.AddOrUpdateById(League(9, "b"), added);
    EXPECT_EQ(list.GetItem(1).Id, 1);

    auto update = League(1, "b2", "g2", "s2");
    update->Text = "t";
    update->Number = 4;
    // The update matches the existing Id 1, copies every field into it, keeps its Index, and
    // returns that same object rather than the new one.
    TDataBase* updated = list.AddOrUpdateById(std::move(update), added);
    EXPECT_FALSE(added);
    ASSERT_EQ(updated, &list.GetItem(1));
    const auto& league = dynamic_cast<const TConsortiaLeagueData&>(*updated);
    EXPECT_EQ(league.Name, "b2");
    EXPECT_EQ(league.Text, "t");
    EXPECT_EQ(league.Number, 4);
    EXPECT_EQ(league.GameName, "g2");
    EXPECT_EQ(league.ServerName, "s2");
    EXPECT_EQ(league.Index, 1);

    // By exact name; the plain list copies only the base fields.
    TDataBaseList plain;
    auto item = std::make_unique<TDataBase>();
    item->Name = "Ann";
    // Name matching is case-sensitive, so "Ann" and "ann" are two items. Unlike the league list,
    // the plain list keeps the given Id, so the later "Ann" update sets 42.
    plain.AddOrUpdateByName(std::move(item), added);
    EXPECT_TRUE(added);
    auto other = std::make_unique<TDataBase>();
    other->Name = "ann";
    plain.AddOrUpdateByName(std::move(other), added);
    EXPECT_TRUE(added);
    EXPECT_EQ(plain.GetItem(1).Index, 1);
    auto same = std::make_unique<TDataBase>();
    same->Name = "Ann";
    same->Id = 42;
    plain.AddOrUpdateByName(std::move(same), added);
    EXPECT_FALSE(added);
    EXPECT_EQ(plain.GetItem(0).Id, 42);
    EXPECT_EQ(plain.GetCount(), 2);

    EXPECT_EQ(plain.IndexOfName("ann"), 1);
    EXPECT_EQ(plain.IndexOfName("ANN"), -1);
    EXPECT_EQ(plain.IndexOfId(42), 0);
    EXPECT_EQ(plain.IndexOfId(43), -1);
    // Index 2 equals the count, so it is out of range, and so is -1.
    EXPECT_THROW(plain.GetItem(2), EListError);
    EXPECT_THROW(plain.GetItem(-1), EListError);
}

TEST(TaskPropDataTest, SortingOneItemOrAnUnknownKindChangesNothing) {
    TConsortianLeagueCaseData list;
    bool added = false;
    list.AddOrUpdateById(League(0, "b", "g1"), added);
    list.SortBy(TDataBaseList::SortName);
    EXPECT_EQ(PropNames(list), std::vector<std::string>{"b"});
    list.AddOrUpdateById(League(1, "a", "g0"), added);
    // Sorting with 0 or 4 leaves b before a. Only SortName reorders the two items.
    list.SortBy(0);
    list.SortBy(4);
    EXPECT_EQ(PropNames(list), (std::vector<std::string>{"b", "a"}));
    list.SortBy(TDataBaseList::SortName);
    EXPECT_EQ(PropNames(list), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace morvek
