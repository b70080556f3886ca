/*
 * Tests for the grid page, its rows and cells, the paging list view over a cell document, and the
 * document itself. Factory records which column each cell was made for, which shows when rebuilds
 * reuse cells and when they make new ones. Shown reads the grid back row by row, so each test can
 * check which items a page put in which cell. The on-screen fixture clicks a real next button to
 * check that the view refreshes before OnPageChange reports the new page.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "foundation/Exception.h"
#include "sprites/ControlSprites.h"
#include "sprites/PageListView.h"

namespace morvek {
namespace {

// Every item these tests add is a Number, which is why Shown can cast each cell's data to it.
struct Number : VCellValue {
    explicit Number(int value) : Value(value) {}
    int Value;
};

// Makes cells and remembers which column each was made for.
struct Factory {
    std::vector<int32_t> columns;
    std::unique_ptr<VCellSprite> Make(int32_t column) {
        columns.push_back(column);
        return std::make_unique<VCellSprite>();
    }
    TCellFactory Method() { return TCellFactory::Of<&Factory::Make>(this); }
};

void Fill(VCellDocument& document, int count) {
    for (int i = 0; i < count; ++i) document.Add(std::make_unique<Number>(i));
}

// Every cell's item in row order, "." for an empty cell.
std::string Shown(VPageListViewSprite& view) {
    std::string out;
    VGridPageSprite& grid = view.GetGrid();
    for (int32_t r = 0; r < grid.GetRowCount(); ++r)
        for (int32_t c = 0; c < grid.GetRow(r)->GetCellCount(); ++c) {
            // A cell that holds no item gives null data, and that is printed as ".".
            const auto* value = static_cast<const Number*>(grid.GetRow(r)->GetCell(c)->GetData());
            if (!out.empty()) out += " ";
            out += value == nullptr ? "." : std::to_string(value->Value);
        }
    return out;
}

TEST(GridPage, RebuildRepeatsTheWidthsAndPlacesRowsAndCells) {
    Factory factory;
    VGridPageSprite page(factory.Method(), 0, 0, 0, {});
    int changes = 0;
    page.OnRowsChanged = [&] { ++changes; };
    // Two rows of four columns, 50 high. The two widths repeat across the columns as 10, 20, 10,
    // 20, for a total of 60. Row 1 therefore spans y 50 to 100, and its cells sit at x 0, 10, 30
    // and 40. The factory is called once per cell, eight times in all, and OnRowsChanged fires
    // twice.
    page.Rebuild(2, 4, 50, {10, 20});
    EXPECT_EQ(page.GetColumnWidths(), (std::vector<int32_t>{10, 20, 10, 20}));
    EXPECT_EQ(page.TotalWidth(), 60);
    ASSERT_EQ(page.GetRowCount(), 2);
    EXPECT_EQ(page.GetRow(1)->GetBoundsRect(), (TRect{0, 50, 60, 100}));
    std::vector<TRect> cells;
    for (int32_t c = 0; c < 4; ++c) cells.push_back(page.GetRow(1)->GetCell(c)->GetBoundsRect());
    EXPECT_EQ(cells, (std::vector<TRect>{{0, 0, 10, 50}, {10, 0, 30, 50}, {30, 0, 40, 50}, {40, 0, 60, 50}}));
    EXPECT_EQ(factory.columns, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(changes, 2);

    VGridNormalSprite* first = page.GetRow(0);
    VGridNormalSprite* second = page.GetRow(1);
    int rowsAtChange = 0;
    page.OnRowsChanged = [&] { rowsAtChange = page.GetRowCount(); };
    // The handler already sees three rows, so it runs after the insert. The old rows move down one
    // row height, 50 each.
    VGridNormalSprite* inserted = page.InsertRow(0);
    EXPECT_EQ(rowsAtChange, 3);
    EXPECT_EQ(page.GetRow(0), inserted);
    EXPECT_EQ(inserted->GetTop(), 0);
    EXPECT_EQ(first->GetTop(), 50);
    EXPECT_EQ(second->GetTop(), 100);

    // Indexes for rows and cells are checked at both ends; a bad index throws EListError.
    EXPECT_THROW(page.GetRow(3), EListError);
    EXPECT_THROW(page.GetRow(-1), EListError);
    EXPECT_THROW(inserted->GetCell(4), EListError);

    // Rebuilding with fewer rows leaves a single child, the one row.
    page.Rebuild(1, 3, 10, {});  // no widths: widths 0
    EXPECT_EQ(page.GetColumnWidths(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(page.TotalWidth(), 0);
    EXPECT_EQ(page.GetChildren().Count(), 1);
}

TEST(GridPage, SetColumnsFreesCellsBeyondTheWidthsAndMakesTheMissingOnes) {
    Factory factory;
    VGridLineSprite row(20, {5, 5, 5}, factory.Method());
    VCellSprite* kept = row.GetCell(1);
    // Narrowing to two widths frees the third cell. The second cell is kept and moved: it starts
    // at 7, is 8 wide and is 30 high, the new row height.
    row.SetColumns(30, {7, 8});
    EXPECT_EQ(row.GetCellCount(), 2);
    EXPECT_EQ(row.GetChildren().Count(), 2);
    EXPECT_EQ(row.GetCell(1), kept);
    EXPECT_EQ(kept->GetBoundsRect(), (TRect{7, 0, 15, 30}));
    // Widening to four columns makes cells only for the new columns 2 and 3. The kept cells are
    // not rebuilt.
    row.SetColumns(30, {1, 1, 1, 1});
    EXPECT_EQ(factory.columns, (std::vector<int32_t>{0, 1, 2, 2, 3}));
}

TEST(GridPage, FreeLayoutIsOneRowOfCellsAtTheirPositions) {
    Factory factory;
    VGridPageSprite page(factory.Method(), 2, 2, 10, {10});
    std::vector<TPoint> positions;
    // Four to a row: cell i goes to ((i mod 4) x 130, (i / 4) x 110).
    for (int i = 0; i < 14; ++i) positions.push_back({(i % 4) * 130, (i / 4) * 110});
    // The page turns into one row of 14 cells, each 130 x 110. The row covers 520 x 440, and each
    // cell is placed at its given position.
    page.SetFreeLayout(14, 130, 110, 520, 440, positions);
    EXPECT_EQ(page.GetRowCount(), 1);
    EXPECT_EQ(page.GetColumnCount(), 14);
    EXPECT_EQ(page.GetRowHeight(), 110);
    VGridNormalSprite* row = page.GetRow(0);
    EXPECT_EQ(row->GetBoundsRect(), (TRect{0, 0, 520, 440}));
    ASSERT_EQ(row->GetCellCount(), 14);
    for (int i = 0; i < 14; ++i) {
        const TRect r = row->GetCell(i)->GetBoundsRect();
        EXPECT_EQ(r, (TRect{positions[i].X, positions[i].Y, positions[i].X + 130, positions[i].Y + 110})) << i;
    }
    // Fewer positions than cells: the rest stay where the row put them.
    page.SetFreeLayout(3, 10, 10, 30, 10, {{100, 100}});
    EXPECT_EQ(page.GetRow(0)->GetCell(0)->GetLeft(), 100);
    // Cell 2 has no position of its own, so it keeps its place in sequence: 2 x 10 = 20.
    EXPECT_EQ(page.GetRow(0)->GetCell(2)->GetBoundsRect(), (TRect{20, 0, 30, 10}));
    page.HideAllCells();
    EXPECT_FALSE(page.GetRow(0)->GetCell(1)->GetVisible());
    page.ShowAllCells();
    EXPECT_TRUE(page.GetRow(0)->GetCell(1)->GetVisible());
}

class PageView : public ::testing::Test {
public:
    int32_t Halve(int32_t count) { return count / 2; }

    PageView() {
        // Two rows of two cells hold 4 items a page.
        view_.GetGrid().Rebuild(2, 2, 10, {10});  // 4 a page
        view_.SetNextButton(&next_);
        view_.SetPrevButton(&prev_);
    }
    VCellDocument document_;
    Factory factory_;
    VPageListViewSprite view_{&document_, factory_.Method()};
    AbstractSprite next_, prev_;
};

TEST_F(PageView, PagesShowTheirItemsAndTheLastPageIsPartlyEmpty) {
    Fill(document_, 10);
    // Ten items at 4 a page need 3 pages; the last page is partly filled.
    EXPECT_EQ(view_.PageCount(), 3);
    EXPECT_EQ(Shown(view_), "0 1 2 3");
    EXPECT_FALSE(prev_.GetEnabled());
    EXPECT_TRUE(next_.GetEnabled());
    view_.NextPage();
    // Refresh returns the number of cells it filled: page 1 holds items 4 to 7.
    EXPECT_EQ(view_.Refresh(), 4);
    EXPECT_TRUE(prev_.GetEnabled());
    view_.SetPageIndex(2);
    EXPECT_EQ(Shown(view_), "8 9 . .");
    EXPECT_EQ(view_.Refresh(), 2);
    EXPECT_TRUE(view_.IsLastPage());
    EXPECT_FALSE(next_.GetEnabled());
    view_.SetPageIndex(7);  // past the end: the last page
    EXPECT_EQ(view_.GetPageIndex(), 2);
    view_.SetPageIndex(-3);
    EXPECT_EQ(view_.GetPageIndex(), 0);
    view_.SetColumnMajor(true);
    view_.NextPage();
    // Column-major: the second cell of the first row is PageIndex x PerPage + rows.
    EXPECT_EQ(Shown(view_), "4 6 5 7");
    // The filter replaces the item count Refresh works from with half of it.
    view_.OnCountFilter = TCountFilterEvent::Of<&PageView::Halve>(this);
    EXPECT_EQ(view_.Refresh(), 2);
    view_.FirstPage();
    EXPECT_EQ(view_.GetPageIndex(), 0);
}

TEST_F(PageView, OnePageOrNoneDisablesAndAutoHidesTheButtons) {
    // Two rows of four hold 8 items, so 8 items make a single page, and both buttons are disabled.
    view_.GetGrid().Rebuild(2, 4, 10, {10});
    Fill(document_, 8);
    EXPECT_EQ(view_.PageCount(), 1);
    EXPECT_FALSE(next_.GetEnabled());
    EXPECT_FALSE(prev_.GetEnabled());
    EXPECT_TRUE(next_.GetVisible());
    view_.SetAutoHidePageButtons(true);
    EXPECT_FALSE(next_.GetVisible());
    EXPECT_FALSE(prev_.GetVisible());
    // Adding to the document fires its change, and the view takes up the new page count without
    // being called.
    document_.Add(std::make_unique<Number>(8));  // a second page shows them
    EXPECT_TRUE(next_.GetVisible());
    EXPECT_TRUE(prev_.GetVisible());
    document_.Clear();
    EXPECT_EQ(view_.PageCount(), 0);
    EXPECT_EQ(view_.Refresh(), 0);
    EXPECT_EQ(Shown(view_), ". . . . . . . .");
    // With no rows, a page holds no cells, so the three items make no pages.
    view_.GetGrid().Rebuild(0, 0, 0, {});
    Fill(document_, 3);
    EXPECT_EQ(view_.PageCount(), 0);
    EXPECT_EQ(view_.Refresh(), 0);  // no cells: the column count
    view_.GetGrid().Rebuild(0, 5, 0, {});
    // With five columns but no rows, Refresh reports 5.
    EXPECT_EQ(view_.Refresh(), 5);
}

TEST_F(PageView, ResizeSizesTheGrid) {
    view_.SetWidth(120);
    view_.SetHeight(70);
    EXPECT_EQ(view_.GetGrid().GetBoundsRect(), (TRect{0, 0, 120, 70}));
}

// The view hooks the document's OnChange and the button's OnClick, and its destructor unhooks
// both.
TEST(PageViewLifetime, WhicheverGoesFirstTheOtherIsLeftSafe) {
    Factory factory;
    AbstractSprite next;
    auto document = std::make_unique<VCellDocument>();
    {
        VPageListViewSprite view(document.get(), factory.Method());
        view.SetNextButton(&next);
        EXPECT_TRUE(document->GetOnChange());
        EXPECT_TRUE(next.OnClick);
    }
    EXPECT_FALSE(document->GetOnChange());
    EXPECT_FALSE(next.OnClick);

    VPageListViewSprite view(document.get(), factory.Method());
    view.GetGrid().Rebuild(1, 2, 10, {10});
    Fill(*document, 3);
    EXPECT_EQ(Shown(view), "0 1");
    // Deleting the document first empties the view's cells and clears its document pointer. The
    // view then reports no pages.
    document.reset();  // the cells are emptied before the items go
    EXPECT_EQ(Shown(view), ". .");
    EXPECT_EQ(view.GetDocument(), nullptr);
    EXPECT_EQ(view.PageCount(), 0);
    EXPECT_EQ(view.Refresh(), 0);

    auto button = std::make_unique<AbstractSprite>();
    view.SetPrevButton(button.get());
    // The prev button is freed while the view still refers to it. Paging afterwards must not reach
    // it; the test only checks that these calls return.
    button.reset();
    view.NextPage();
    view.PrevPage();
}

TEST(CellDocument, AddReportsItsIndexAndGetItemChecksIt) {
    VCellDocument document;
    int changes = 0;
    struct Counter {
        int* n;
        void Changed() { ++*n; }
    } counter{&changes};
    document.SetOnChange(TCellDocumentChange::Of<&Counter::Changed>(&counter));
    // Add returns the new item's index.
    EXPECT_EQ(document.Add(std::make_unique<Number>(5)), 0);
    EXPECT_EQ(document.Add(std::make_unique<Number>(6)), 1);
    EXPECT_EQ(static_cast<Number*>(document.GetItem(1))->Value, 6);
    EXPECT_THROW(document.GetItem(2), EListError);
    EXPECT_THROW(document.GetItem(-1), EListError);
    document.Clear();
    EXPECT_EQ(document.GetCount(), 0);
    // The two adds and the clear each fire one change, three in all.
    EXPECT_EQ(changes, 3);
}

// The page buttons clicked on the screen: the page refreshes, then OnPageChange reports it.
class PageButtonsOnScreen : public test::WidgetScreen {
public:
    // One row of two cells holds 2 items a page, so the five items make three pages. The next
    // button sits at (100, 0).
    PageButtonsOnScreen() {
        view_ = engine_.AddSprite(std::make_unique<VPageListViewSprite>(&document_, factory_.Method()));
        view_->GetGrid().Rebuild(1, 2, 10, {10});
        next_ = engine_.AddSprite(std::make_unique<VButtonSprite>(&strip_.Clip, 0, 1));
        next_->AutoSize();
        next_->SetPosition(100, 0);
        view_->SetNextButton(next_);
        view_->OnPageChange = TSpriteNotifyEvent::Of<&PageButtonsOnScreen::PageChanged>(this);
        Fill(document_, 5);
        Frame();
    }
    void PageChanged(AbstractSprite* sender) {
        // Logs who sent the change, the page index and the cells' contents at the moment of the
        // report.
        log_.push_back((sender == view_ ? "view " : "other ") + std::to_string(view_->GetPageIndex()) + " " +
                       Shown(*view_));
    }

    test::TStripClip strip_{4, 1, 20, 20};
    VCellDocument document_;
    Factory factory_;
    VPageListViewSprite* view_ = nullptr;
    VButtonSprite* next_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(PageButtonsOnScreen, NextRefreshesThenReports) {
    // The first entry already shows items 2 and 3, so the view refreshed before OnPageChange ran.
    Click(105, 5);
    EXPECT_EQ(log_, std::vector<std::string>{"view 1 2 3"});
    Click(105, 5);
    EXPECT_EQ(log_.back(), "view 2 4 .");
    // Page 2 is the last page, so the next button gets disabled.
    EXPECT_FALSE(next_->GetEnabled());
}

}  // namespace
}  // namespace morvek
