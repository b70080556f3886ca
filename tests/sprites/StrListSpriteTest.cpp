/*
 * Tests a string-list sprite that shows a window of its items in a fixed number of equal rows,
 * optionally scrolled by an attached vertical bar. The Rows helper flattens every visible row into
 * one string, so most checks compare the whole visible state at once. The plain tests build lists
 * and bars directly and call the methods themselves. The StrListOnScreen fixture puts them in an
 * engine and drives frames, clicks and mouse moves, then reads the selection log or front-buffer
 * pixels. The coloured list, the user list and handlers that remove the list during their own
 * event are covered too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "sprites/StrListSprite.h"

namespace morvek {
namespace {

using test::TStripClip;

// What each row shows: its item index and caption ("-" for an empty row), a "*" when selected.
std::string Rows(const VStrListSprite& list) {
    std::string out;
    for (int32_t r = 0; r < list.GetVisibleRows(); ++r) {
        const VStrListCellSprite& row = *list.GetRow(r);
        if (!out.empty()) out += " ";
        // A negative item index marks a row with no item behind it; two items in three rows, for
        // example, read "0:a 1:b -".
        out += row.GetItemIndex() < 0 ? "-" : std::to_string(row.GetItemIndex()) + ":" + row.GetCaption();
        if (row.GetSelected()) out += "*";
    }
    return out;
}

// All four bar parts draw from the one test clip. At 20 by 60, the bar matches the height of three
// 20-pixel rows.
std::unique_ptr<VScrollBarSprite> MakeBar(TStripClip& clip) {
    auto bar =
        std::make_unique<VScrollBarSprite>(&clip.Clip, &clip.Clip, &clip.Clip, &clip.Clip, kScrollVertical, 0, 0, 0);
    bar->SetWidth(20);
    bar->SetHeight(60);
    return bar;
}

TEST(StrList, CreateLaysOutTheRows) {
    // The list is 100 wide with rows 20 high; three of them give the height of 20 * 3 = 60.
    VStrListSprite list(100, 20, 3);
    EXPECT_EQ(list.GetWidth(), 100);
    EXPECT_EQ(list.GetHeight(), 60);
    ASSERT_EQ(list.GetVisibleRows(), 3);
    for (int32_t r = 0; r < 3; ++r) {
        // Row r spans tops 20r to 20r + 20, so row 2 covers 40..60 and each row is a child of the
        // list.
        EXPECT_EQ(list.GetRow(r)->GetBoundsRect(), (TRect{0, 20 * r, 100, 20 * r + 20}));
        EXPECT_EQ(list.GetRow(r)->GetSelectedColor(), 0xFFF0C080u);
        EXPECT_EQ(list.GetRow(r)->GetParent(), &list);
    }
    EXPECT_EQ(Rows(list), "- - -");
    // Added rows keep the same pitch: row 4 starts at 4 * 20 = 80. Shrinking back to one row
    // leaves a single child.
    list.SetRowCount(5);
    EXPECT_EQ(list.GetRow(4)->GetTop(), 80);
    list.SetRowCount(1);
    EXPECT_EQ(list.GetChildren().Count(), 1);
}

TEST(StrList, FewerItemsThanRowsShowFromTheTopWhateverTheBar) {
    TStripClip clip(4, 1, 20, 20);
    auto bar = MakeBar(clip);
    VStrListSprite list(100, 20, 3);
    list.Add("a");
    list.Add("b");
    list.AttachScrollBar(bar.get(), true);
    bar->SetRange(5, 0, 10);  // a bar set beyond what the items need
    // Two items in three rows need no scrolling, so the rows start at item 0 whatever position the
    // bar holds.
    list.Refresh();
    EXPECT_EQ(Rows(list), "0:a 1:b -");
}

TEST(StrList, TheBarFollowsInsertAndDeleteAndScrollsTheRows) {
    TStripClip clip(4, 1, 20, 20);
    auto bar = MakeBar(clip);
    VStrListSprite list(100, 20, 3);
    list.SetPosition(10, 10);
    list.AttachScrollBar(bar.get(), true);
    // Attached with true, the bar sits at the list's right edge: left 10 + 100 = 110, right 110 +
    // 20 = 130, and top 10 to bottom 10 + 60 = 70.
    EXPECT_EQ(bar->GetBoundsRect(), (TRect{110, 10, 130, 70}));
    for (const char* s : {"a", "b", "c", "d", "e"}) list.Add(s);
    // The maximum is the item count less the rows: 5 - 3 = 2.
    EXPECT_EQ(bar->GetMax(), 2);
    bar->SetPosition(2);
    list.Refresh();
    // At position 2 the rows show items 2, 3 and 4.
    EXPECT_EQ(Rows(list), "2:c 3:d 4:e");
    list.SetItemIndex(3);
    EXPECT_EQ(Rows(list), "2:c 3:d* 4:e");
    // At the bar's maximum, a deletion moves it up one and clears the selection.
    list.Delete(4);
    // With four items left the maximum falls to 4 - 3 = 1, and the position of 2 is pulled down to
    // it.
    EXPECT_EQ(bar->GetMax(), 1);
    EXPECT_EQ(bar->GetPosition(), 1);
    EXPECT_EQ(list.GetItemIndex(), -1);
    EXPECT_EQ(Rows(list), "1:b 2:c 3:d");
    // Out of range: nothing.
    list.Delete(-1);
    list.Delete(4);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(bar->GetPosition(), 1);
    // Inserting keeps the bar's position and widens its range.
    EXPECT_EQ(list.Insert(-7, "z"), 0);
    EXPECT_EQ(list.Insert(99, "y"), 5);
    EXPECT_EQ(bar->GetMax(), 3);
    EXPECT_EQ(Rows(list), "1:a 2:b 3:c");
}

TEST(StrList, WithoutABarDeletionsTouchNoBar) {
    TStripClip clip(4, 1, 20, 20);
    auto bar = MakeBar(clip);
    // The range is set here as position 4 within 0..9, and the checks below expect exactly those
    // values back.
    bar->SetRange(4, 0, 9);
    VStrListSprite list(100, 20, 2);
    for (const char* s : {"a", "b", "c"}) list.Add(s);
    list.Delete(2);
    EXPECT_EQ(bar->GetPosition(), 4);
    EXPECT_EQ(bar->GetMax(), 9);
    EXPECT_EQ(Rows(list), "0:a 1:b");
}

// In unique mode, adding a text that is already listed returns the existing index and adds
// nothing. A colour passed with the duplicate is dropped.
TEST(StrList, UniqueAndColoursStayWithTheirItems) {
    VColorStrListSprite list(100, 20, 3);
    list.SetUnique(true);
    EXPECT_EQ(list.Add("x"), 0);
    EXPECT_EQ(list.Add("x"), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.AddColored("y", 0xFF0000FF), 1);
    EXPECT_EQ(list.AddColored("y", 0xFF00FF00), 1);
    EXPECT_EQ(list.ItemColor(1), 0xFF0000FFu);  // the first colour stays
    // An item added without a colour answers the list's font colour.
    EXPECT_EQ(list.ItemColor(0), list.GetFontColor());
    // Colours move with their items, so inserting w at the front shifts x and y to indexes 1 and 2
    // together with their colours.
    EXPECT_EQ(list.InsertColored(0, "w", 0xFFFF0000), 0);
    EXPECT_EQ(list.GetItems(), (std::vector<std::string>{"w", "x", "y"}));
    EXPECT_EQ(list.ItemColor(0), 0xFFFF0000u);
    EXPECT_EQ(list.ItemColor(1), list.GetFontColor());
    EXPECT_EQ(list.ItemColor(2), 0xFF0000FFu);
    // Each row's font takes the colour of the item it shows.
    EXPECT_EQ(list.GetRow(0)->GetFont().Color(), 0xFFFF0000u);
    EXPECT_EQ(list.GetRow(2)->GetFont().Color(), 0xFF0000FFu);
    // Deleting w moves y to index 1 with its blue, and row 2 is left empty.
    list.Delete(0);
    EXPECT_EQ(list.ItemColor(1), 0xFF0000FFu);
    EXPECT_EQ(list.GetRow(1)->GetFont().Color(), 0xFF0000FFu);
    EXPECT_EQ(list.GetRow(2)->GetFont().Color(), list.GetFontColor());  // empty row
    list.Clear();
    // After Clear, index 0 takes the new colour rather than any colour left from before.
    EXPECT_EQ(list.AddColored("v", 0xFF123456), 0);
    EXPECT_EQ(list.ItemColor(0), 0xFF123456u);
}

TEST(StrList, TextIsComparedByteForByte) {
    VStrListSprite list(100, 20, 3);
    list.SetUnique(true);
    const std::string gbk = "\xD5\xC5\xC8\xFD";  // GBK bytes, as a server sends names
    list.Add(gbk);
    list.Add("Abc");
    // Uniqueness and lookup compare the raw bytes, so names in any encoding are matched exactly.
    EXPECT_EQ(list.Add("abc"), 2);  // case matters
    EXPECT_EQ(list.IndexOfText(gbk), 0);
    EXPECT_EQ(list.IndexOfText("ABC"), -1);
    EXPECT_EQ(list.IndexOfText("{\\b}x"), -1);
    std::string s = "kept";
    // An out-of-range index makes GetItem return false and leaves the output string as it was.
    EXPECT_FALSE(list.GetItem(3, s));
    EXPECT_FALSE(list.GetItem(-1, s));
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(list.GetItem(0, s));
    EXPECT_EQ(s, gbk);
}

TEST(StrList, SetItemIndexIsClampedAndSelectedColourReachesTheRowsAtOnce) {
    VStrListSprite list(100, 20, 3);
    list.Add("a");
    list.Add("b");
    // The index is clamped to the last item, 1 here. Anything below zero becomes -1, meaning no
    // selection.
    list.SetItemIndex(9);
    EXPECT_EQ(list.GetItemIndex(), 1);
    list.SetItemIndex(-9);
    EXPECT_EQ(list.GetItemIndex(), -1);
    // The selected colour is pushed to every row at once, even the empty row 2. The hover colour
    // reaches the rows only on the next Refresh.
    list.SetSelectedColor(0xFF112233);
    EXPECT_EQ(list.GetRow(2)->GetSelectedColor(), 0xFF112233u);
    list.SetHoverColor(0xFF445566);
    EXPECT_NE(list.GetRow(0)->GetHoverColor(), 0xFF445566u);
    list.Refresh();
    EXPECT_EQ(list.GetRow(0)->GetHoverColor(), 0xFF445566u);
}

TEST(StrList, SaveAndRestoreReselectByText) {
    TStripClip clip(4, 1, 20, 20);
    auto bar = MakeBar(clip);
    VStrListSprite list(100, 20, 3);
    list.AttachScrollBar(bar.get(), false);
    for (const char* s : {"a", "b", "c", "d", "e", "f"}) list.Add(s);
    list.SetItemIndex(4);
    bar->SetPosition(2);
    // This records the selected item's text, e, together with the bar position, 2.
    list.SaveSelection();
    list.Clear();
    for (const char* s : {"f", "e", "d", "c", "b", "a"}) list.Add(s);
    bar->SetPosition(0);
    list.Refresh();
    // Here e is found at its new index 1 and selected, and the bar goes back to 2, so the rows
    // show items 2 to 4.
    list.RestoreSelection();
    EXPECT_EQ(list.GetItemIndex(), 1);
    EXPECT_EQ(bar->GetPosition(), 2);
    EXPECT_EQ(Rows(list), "2:d 3:c 4:b");
    // Nothing selected: nothing after the restore either.
    list.SetItemIndex(-1);
    list.SaveSelection();
    list.SetItemIndex(0);
    list.RestoreSelection();
    EXPECT_EQ(list.GetItemIndex(), -1);
}

TEST(StrList, ABarFreedFirstIsNoLongerUsedAndAListFreedFirstLeavesTheBarClean) {
    TStripClip clip(4, 1, 20, 20);
    auto bar = MakeBar(clip);
    {
        VStrListSprite list(100, 20, 3);
        // Attaching the bar wires the bar's OnScroll, and destroying the list unwires it.
        list.AttachScrollBar(bar.get(), false);
        EXPECT_TRUE(bar->OnScroll);
    }
    EXPECT_FALSE(bar->OnScroll);
    VStrListSprite list(100, 20, 3);
    list.AttachScrollBar(bar.get(), false);
    // With the bar freed first, the list's later Add, Delete, Save and Restore calls no longer
    // reach it, and its rows stay at the top.
    bar.reset();
    for (const char* s : {"a", "b", "c", "d", "e"}) list.Add(s);
    list.Delete(4);
    list.SaveSelection();
    list.RestoreSelection();
    EXPECT_EQ(list.GetScrollBar(), nullptr);
    EXPECT_EQ(Rows(list), "0:a 1:b 2:c");
}

// A 100-wide list of three rows at (10, 10) with a bar at its right, on the screen.
class StrListOnScreen : public test::WidgetScreen {
public:
    // The list is added to the engine at (10, 10), and its OnSelect is routed to Selected. Callers
    // store the result in list_ so the log can tell it apart.
    template <typename List>
    List* Make() {
        auto* list = engine_.AddSprite(std::make_unique<List>(100, 20, 3));
        list->SetPosition(10, 10);
        list->OnSelect = TStrListSelectEvent::Of<&StrListOnScreen::Selected>(this);
        return list;
    }
    // The sender is logged as "list" only when it is the list held in list_.
    void Selected(AbstractSprite* sender, int32_t index) {
        log_.push_back((sender == list_ ? "list " : "other ") + std::to_string(index));
    }
    void UserSelected(const std::string& name) { log_.push_back("user " + name); }

    VStrListSprite* list_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(StrListOnScreen, ClicksSelectRowsAndAnEmptyRowClearsTheSelection) {
    list_ = Make<VStrListSprite>();
    list_->Add("a");
    list_->Add("b");
    Frame();
    // Rows start at y 10 and are 20 high, so y 35 falls in row 1 (30..50) and y 55 in row 2
    // (50..70).
    Click(20, 35);  // row 1
    EXPECT_EQ(list_->GetItemIndex(), 1);
    EXPECT_EQ(log_, std::vector<std::string>{"list 1"});
    Click(20, 35);  // again: reported again
    EXPECT_EQ(log_.size(), 2u);
    // A click on a row with no item clears the selection and logs nothing.
    Click(20, 55);  // the empty row
    EXPECT_EQ(list_->GetItemIndex(), -1);
    EXPECT_EQ(log_.size(), 2u);
    EXPECT_EQ(Rows(*list_), "0:a 1:b -");
}

TEST_F(StrListOnScreen, TheUserListReportsTheClickedName) {
    auto* users = engine_.AddSprite(std::make_unique<VwbUserListSprite>(100, 20, 3));
    users->SetPosition(10, 10);
    users->SetOnUserSelect(TUserSelectEvent::Of<&StrListOnScreen::UserSelected>(this));
    EXPECT_EQ(users->GetHoverColor(), 0xFFC0515Au);
    users->AddName1("me", 0x1DECFF);
    users->AddName2("\xB4\xF3\xBC\xD2", 0x82E895);
    // Names are unique, so the second "me" returns index 0 and keeps its first colour.
    EXPECT_EQ(users->AddName3("me", 0x0000FF), 0);  // unique: the name is there already
    users->AddName4("pal", 0xFFCE0E);
    EXPECT_EQ(users->ItemColor(0), ColorToColor32(0x1DECFF));
    EXPECT_EQ(users->ItemColor(2), ColorToColor32(0xFFCE0E));
    Frame();
    // Each click on a named row reports that row's text through the user-select handler.
    Click(20, 35);
    Click(20, 55);
    EXPECT_EQ(log_, (std::vector<std::string>{"user \xB4\xF3\xBC\xD2", "user pal"}));
}

TEST_F(StrListOnScreen, AnOnSelectHandlerMayFreeTheList) {
    list_ = Make<VStrListSprite>();
    list_->Add("a");
    struct Freer {
        VSpriteEngine* engine;
        // The handler removes the list from the engine during its own select. The following frame
        // must then run with an empty engine.
        void Selected(AbstractSprite* sender, int32_t) { engine->GetSprites().Remove(sender); }
    } freer{&engine_};
    list_->OnSelect = TStrListSelectEvent::Of<&Freer::Selected>(&freer);
    Frame();
    Click(20, 15);
    EXPECT_EQ(engine_.GetSprites().Count(), 0);
    Frame();
}

TEST_F(StrListOnScreen, AnOnRefreshHandlerThatFreesTheListStopsTheClick) {
    list_ = Make<VStrListSprite>();
    list_->Add("a");
    struct Freer {
        VSpriteEngine* engine;
        void Refreshed(AbstractSprite* sender) { engine->GetSprites().Remove(sender); }
    } freer{&engine_};
    list_->OnRefresh = TSpriteNotifyEvent::Of<&Freer::Refreshed>(&freer);
    Frame();
    Click(20, 15);
    EXPECT_EQ(engine_.GetSprites().Count(), 0);
    // Once the refresh handler has removed the list, no selection reaches the log.
    EXPECT_TRUE(log_.empty());
    Frame();
}

TEST_F(StrListOnScreen, TheBarScrollsTheRows) {
    TStripClip clip(4, 1, 20, 20);
    list_ = Make<VStrListSprite>();
    auto* bar = engine_.AddSprite(MakeBar(clip));
    list_->AttachScrollBar(bar, true);
    for (const char* s : {"a", "b", "c", "d", "e"}) list_->Add(s);
    Frame();
    // Attached with true, the bar sits at 110..130 and 10..70. Its lowest part, at y 65, steps the
    // position from 0 to 1.
    Click(120, 65);  // the bar's lower arrow
    EXPECT_EQ(bar->GetPosition(), 1);
    EXPECT_EQ(Rows(*list_), "1:b 2:c 3:d");
}

// Row fills in the front buffer: selected, then hovered over it, one pixel short at the right and
// bottom. Empty captions leave the fills alone.
TEST_F(StrListOnScreen, SelectedAndHoveredRowsFillTheirRectangle) {
    list_ = Make<VStrListSprite>();
    auto* users = engine_.AddSprite(std::make_unique<VwbUserListSprite>(100, 20, 3));
    users->SetPosition(150, 10);
    for (int i = 0; i < 3; ++i) list_->Add("");
    users->AddName1("", 0xFFFFFF);
    list_->SetItemIndex(1);
    // Moving the mouse away from both lists leaves nothing hovered, so only the selected fill
    // shows.
    MoveTo(300, 200);
    Frame();
    // The lambda counts the pixels in the half-open box that differ from the given colour; 0 means
    // the whole box holds it.
    auto fill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, TARGBColor32 color) {
        int wrong = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) wrong += window_.FrontPixel(x, y) != color;
        return wrong;
    };
    // Point (5, 5) lies outside both lists, so it gives the background colour.
    const TARGBColor32 background = window_.FrontPixel(5, 5);
    // Row 1 covers x 10..110 and y 30..50, and its fill stops one pixel short at 109 and 49.
    EXPECT_EQ(fill(10, 30, 109, 49, 0xFFF0C080), 0);
    EXPECT_EQ(fill(109, 30, 110, 50, background), 0);
    EXPECT_EQ(fill(10, 49, 110, 50, background), 0);
    EXPECT_EQ(fill(10, 10, 110, 30, background), 0);
    MoveTo(50, 40);
    Frame();
    // Hovering over the selected row replaces its selected fill with the hover fill.
    EXPECT_EQ(fill(10, 30, 109, 49, 0xFFFFEEA0), 0);
    EXPECT_EQ(fill(109, 30, 110, 50, background), 0);
    MoveTo(200, 15);
    Frame();
    EXPECT_EQ(fill(10, 30, 109, 49, 0xFFF0C080), 0);
    // Hovering over the user list's row 0 (x 150..250, y 10..30) fills it with that list's own
    // hover colour. The plain list's selected fill returns.
    EXPECT_EQ(fill(150, 10, 249, 29, 0xFFC0515A), 0);
    EXPECT_EQ(fill(249, 10, 250, 30, background), 0);
}

TEST_F(StrListOnScreen, WithImagesTheRowsShowThePicturesInsteadOfFills) {
    auto hover = test::MakeSurface(100, 20, 0xFF00A000);
    auto selected = test::MakeSurface(100, 20, 0xFF0000A0);
    list_ = Make<VStrListSprite>();
    list_->SetImages(true, hover.get(), selected.get());
    for (int i = 0; i < 3; ++i) list_->Add("");
    list_->SetItemIndex(1);
    MoveTo(300, 200);
    Frame();
    const TARGBColor32 background = window_.FrontPixel(5, 5);
    EXPECT_EQ(window_.FrontPixel(20, 15), background);  // neither: the label only
    EXPECT_EQ(window_.FrontPixel(20, 35), 0xFF0000A0u);
    MoveTo(20, 35);
    Frame();
    EXPECT_EQ(window_.FrontPixel(20, 35), 0xFF00A000u);  // hovered over selected: the hover picture
    MoveTo(20, 55);
    Frame();
    // Moving to row 2 gives that row the hover picture, and row 1 goes back to the selected
    // picture.
    EXPECT_EQ(window_.FrontPixel(20, 55), 0xFF00A000u);
    EXPECT_EQ(window_.FrontPixel(20, 35), 0xFF0000A0u);
}

TEST_F(StrListOnScreen, HoverTextColourIsShownWhileHoveredAndRestoredAfter) {
    list_ = Make<VStrListSprite>();
    list_->SetHoverText(true, 0xFF00FF00);
    list_->Add("a");
    list_->Add("b");
    Frame();
    const TARGBColor32 normal = list_->GetFontColor();
    MoveTo(20, 15);
    Frame();
    EXPECT_EQ(list_->GetRow(0)->GetFont().Color(), 0xFF00FF00u);
    // Refreshing while a row is hovered keeps that row's hover text colour.
    list_->Refresh();  // a refresh while hovered keeps the hover colour
    EXPECT_EQ(list_->GetRow(0)->GetFont().Color(), 0xFF00FF00u);
    MoveTo(20, 35);
    Frame();
    // Once the mouse moves on, the row left behind gets the normal font colour back.
    EXPECT_EQ(list_->GetRow(0)->GetFont().Color(), normal);
    EXPECT_EQ(list_->GetRow(1)->GetFont().Color(), 0xFF00FF00u);
}

}  // namespace
}  // namespace morvek
