/*
 * Tests a bounded undo/redo history of shared state snapshots and the cursor that walks it. Named
 * captures and restores nothing and only carries a name, so Items can show the history as a list
 * of names. Undo takes the entry just below the cursor, Redo the one at it, and Push and
 * SetCapacity drop the oldest entries when the capacity is passed.
 */
#include "sprites/UndoRedo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek {
namespace {

class Named final : public IStateData {
public:
    explicit Named(std::string name) : Name(std::move(name)) {}
    void Capture(AbstractSprite&) override {}
    void Restore(AbstractSprite&) override {}
    std::string Name;
};

TStateDataPtr MakeState(const std::string& name) { return std::make_shared<Named>(name); }
// The static_cast is sound here because every state in these tests comes from MakeState. A null
// state reads "nil".
std::string NameOf(const TStateDataPtr& state) { return state ? static_cast<Named&>(*state).Name : "nil"; }

std::vector<std::string> Items(const TUndoRedo& history) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < history.GetCount(); ++i) names.push_back(NameOf(history.Item(i)));
    return names;
}

TEST(UndoRedoTest, BoundedHistoryStepsOverTheEntryNextToTheCursor) {
    TUndoRedo history(3);
    // Pushing four entries into a capacity of three drops "a", and the cursor ends at the count.
    for (const char* name : {"a", "b", "c", "d"}) history.Push(MakeState(name));
    EXPECT_EQ(Items(history), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(history.GetCursor(), 3);
    EXPECT_FALSE(history.CanRedo());

    TStateDataPtr state;
    history.Undo(state);
    EXPECT_EQ(NameOf(state), "d");
    EXPECT_EQ(history.GetCursor(), 2);
    history.Undo(state);
    EXPECT_EQ(NameOf(state), "c");
    EXPECT_EQ(history.GetCursor(), 1);
    // Redo returns the entry at the cursor, index 1, "c", then moves the cursor up to 2.
    history.Redo(state);
    EXPECT_EQ(NameOf(state), "c");
    EXPECT_EQ(history.GetCursor(), 2);

    // Entries after the cursor stay; the oldest go when the capacity is passed.
    history.Push(MakeState("e"));
    EXPECT_EQ(Items(history), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(history.GetCursor(), 3);
    // PopLast removes the last entry and moves the cursor down with it.
    history.PopLast(state);
    EXPECT_EQ(NameOf(state), "e");
    EXPECT_EQ(history.GetCursor(), 2);
    EXPECT_EQ(history.GetCount(), 2);
}

TEST(UndoRedoTest, EmptyEndsAnswerNilAndTrimMovesTheCursorDown) {
    TUndoRedo history(5);
    TStateDataPtr state = MakeState("x");
    // On an empty history, Undo, Redo and PopLast each set the out state to null.
    history.Undo(state);
    EXPECT_EQ(state, nullptr);
    state = MakeState("x");
    history.Redo(state);
    EXPECT_EQ(state, nullptr);
    state = MakeState("x");
    history.PopLast(state);
    EXPECT_EQ(state, nullptr);

    for (const char* name : {"a", "b", "c", "d", "e"}) history.Push(MakeState(name));
    history.Undo(state);
    history.Undo(state);
    history.Undo(state);  // cursor 2, "c" "d" "e" ahead
    // Shrinking from five entries to two drops the three oldest, and the cursor falls by the same
    // count.
    history.SetCapacity(2);
    EXPECT_EQ(Items(history), (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(history.GetCursor(), 0);  // max(0, 2 + 2 - 5)

    history.Push(MakeState("f"));  // [e, f]... after trim: d dropped
    EXPECT_EQ(Items(history), (std::vector<std::string>{"e", "f"}));
    history.Undo(state);
    history.Undo(state);
    // After two undos the cursor is 0, so dropping everything after it empties the history.
    history.DropRedo();
    EXPECT_EQ(history.GetCount(), 0);
    history.Push(MakeState("g"));
    history.Clear();
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_EQ(history.GetCursor(), 0);
}

}  // namespace
}  // namespace morvek
