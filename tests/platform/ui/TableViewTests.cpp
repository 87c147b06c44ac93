/*
 * Tests the table view's layout, cell reuse, selection, editing, updates and scrolling against two
 * in-memory models that are both data source and delegate. The first fixture uses two short
 * sections with known heights, so positions can be worked out by hand. The second uses a thousand
 * rows with estimated heights and counts how many real heights the table asks for. A model must be
 * changed before the table is told of the change, because the table reads its row counts from the
 * model. Index paths are built row first, then section.
 */
#include "UITestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "tests/JoinedText.h"

#include <functional>
#include <string>
#include <vector>

using namespace qx;
using testtext::joinedText;

namespace {

// Sections of named rows; deleting through the table removes the row from the model.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    long numberOfSectionsInTableView(TableView&) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(TableView&, long section) override { return static_cast<long>(sections[section].size()); }
    // Counts the cells it has to create, so a test can tell reuse from creation. The text is set
    // on reused cells too, since they still carry the text of their former row.
    std::shared_ptr<TableViewCell> tableViewCellForRow(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
            ++made;
        }
        cell->textLabel()->setText(sections[path.section][path.row]);
        return cell;
    }
    // The empty title for section 0 means no header there, which the layout tests rely on.
    std::string tableViewTitleForHeaderInSection(TableView&, long section) override { return section == 1 ? "第二组" : ""; }
    // Gives the first row 60 points; nullopt leaves the others at the table's own height, 44 in
    // these tests.
    std::optional<double> tableViewHeightForRow(TableView&, const IndexPath& path) override
    {
        if (path.section == 0 && path.row == 0)
            return 60.0;
        return std::nullopt;
    }
    void tableViewDidSelectRow(TableView&, const IndexPath& path) override { log += "select" + name(path) + " "; }
    void tableViewDidDeselectRow(TableView&, const IndexPath& path) override { log += "deselect" + name(path) + " "; }
    // Read when a delete confirmation is asked for, so a test can switch deletion off and on again
    // on a live table.
    bool implementsCommitEditingStyle() const override { return commitEnabled; }
    void tableViewCommitEditingStyle(TableView& table, TableViewCellEditingStyle, const IndexPath& path) override
    {
        // The row leaves the model first; deleteRows then finds the new count in the data source.
        sections[path.section].erase(sections[path.section].begin() + path.row);
        table.deleteRows({ path });
    }
    std::string tableViewTitleForDeleteConfirmationButton(TableView&, const IndexPath&) override { return "取消关注"; }

    // Prints section before row, the reverse of the constructor: IndexPath(2, 0) is logged as
    // "(0,2)".
    static std::string name(const IndexPath& path) { return joinedText("(", path.section, ",", path.row, ")"); }

    std::vector<std::vector<std::string>> sections;
    std::string log;
    int made { 0 };
    bool commitEnabled { true };
};

class TableViewTest : public UITest {
protected:
    // Builds 10 rows in section 0 and 20 in section 1, then lays the table out so that tests start
    // with cells in place. The delegate is set before the data source, so a load the latter starts
    // can already ask for heights.
    void SetUp() override
    {
        UITest::SetUp();
        m_rows = std::make_shared<Rows>();
        std::vector<std::string> first, second;
        for (int i = 0; i < 10; ++i)
            first.push_back("行" + std::to_string(i));
        for (int i = 0; i < 20; ++i)
            second.push_back("项" + std::to_string(i));
        m_rows->sections = { first, second };
        m_table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        m_window->addSubview(m_table);
        m_table->setTableDelegate(m_rows);
        m_table->setDataSource(m_rows);
        m_table->layoutIfNeeded();
    }
    // The centre of a row in window coordinates.
    Point rowCenter(const IndexPath& path) { return m_table->convertPointTo(m_table->rectForRow(path).center(), nullptr); }

    std::shared_ptr<Rows> m_rows;
    std::shared_ptr<TableView> m_table;
};

} // namespace

TEST_F(TableViewTest, PlacesHeadersRowsAndContentSize)
{
    // Section 0 takes 60 + 9 * 44 = 456 points. The header of section 1 fills 456 to 478, its rows
    // begin at 478, and the content ends at 478 + 20 * 44 = 1358.
    EXPECT_EQ(m_table->rectForRow({ 0, 0 }), Rect(0, 0, 320, 60));
    EXPECT_EQ(m_table->rectForRow({ 1, 0 }), Rect(0, 60, 320, 44));
    EXPECT_EQ(m_table->rectForHeaderInSection(0).height(), 0) << "a plain section without a title has no header";
    EXPECT_EQ(m_table->rectForHeaderInSection(1), Rect(0, 60 + 9 * 44, 320, 22));
    EXPECT_EQ(m_table->rectForRow({ 0, 1 }).y(), 60 + 9 * 44 + 22);
    EXPECT_EQ(m_table->contentSize().height, 60 + 9 * 44 + 22 + 20 * 44);

    auto footer = std::make_shared<View>(Rect(0, 0, 320, 0.5));
    m_table->setTableFooterView(footer);
    m_table->reloadData();
    m_table->layoutIfNeeded();
    EXPECT_EQ(m_table->contentSize().height, 60 + 9 * 44 + 22 + 20 * 44 + 0.5);
    EXPECT_EQ(footer->frame().y(), 60 + 9 * 44 + 22 + 20 * 44);

    // y 61 is just past the 60-point first row and so in row 1, while 461 lies inside the header's
    // 456 to 478.
    EXPECT_EQ(m_table->indexPathForRowAtPoint({ 10, 61 }), IndexPath(1, 0));
    EXPECT_FALSE(m_table->indexPathForRowAtPoint({ 10, 60 + 9 * 44 + 5 }).has_value()) << "a header is no row";
}

TEST_F(TableViewTest, OnlyRowsInViewHaveCellsAndCellsAreReused)
{
    // All ten rows of section 0 and the first of section 1 are in view, the latter with just 2
    // points.
    auto visible = m_table->indexPathsForVisibleRows();
    EXPECT_EQ(visible.front(), IndexPath(0, 0));
    EXPECT_EQ(visible.back(), IndexPath(0, 1)) << "row 0 of section 1 starts at 478, inside 480";
    int madeAtStart = m_rows->made;
    EXPECT_EQ(madeAtStart, static_cast<int>(visible.size()));

    auto firstCell = m_table->cellForRow({ 0, 0 });
    m_table->setContentOffset({ 0, 600 });
    EXPECT_EQ(m_table->cellForRow({ 0, 0 }), nullptr);
    // At offset 600 the view covers 600 to 1080, and row 5 of section 1 lies at 698 to 742, so it
    // has a cell. Twelve rows now touch the view against eleven before, which is why a few new
    // cells are allowed.
    EXPECT_EQ(m_table->cellForRow({ 5, 1 })->textLabel()->text(), "项5");
    EXPECT_LE(m_rows->made, madeAtStart + 2) << "scrolling reuses the cells that left";

    // The plain table pins the header of the section at the top.
    auto header = m_table->headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    // Frames are in content coordinates, so a header pinned to the top of the view has the content
    // offset as its y.
    EXPECT_EQ(header->frame().y(), 600);
}

TEST_F(TableViewTest, TappingSelectsAndDelegatesHear)
{
    m_window->tap(rowCenter({ 2, 0 }));
    m_window->tap(rowCenter({ 3, 0 }));
    // The old row is deselected before the new one is selected, and both calls reach the delegate.
    EXPECT_EQ(m_rows->log, "select(0,2) deselect(0,2) select(0,3) ");
    EXPECT_EQ(m_table->indexPathForSelectedRow(), IndexPath(3, 0));
    EXPECT_TRUE(m_table->cellForRow({ 3, 0 })->isSelected());

    // A drag over the rows scrolls and selects nothing.
    m_rows->log.clear();
    m_window->drag(rowCenter({ 5, 0 }), { 160, 50 }, 0.3, 6);
    EXPECT_EQ(m_rows->log, "");

    m_table->setAllowsSelection(false);
    m_window->tap(rowCenter({ 1, 0 }));
    EXPECT_EQ(m_rows->log, "");
}

TEST_F(TableViewTest, EditingWithMultipleSelection)
{
    // Selecting in code does not call the delegate, nor does the clearing when editing starts: the
    // log at the end holds the three taps alone.
    m_table->selectRow({ 1, 0 }, false, TableViewScrollPosition::None);
    m_table->setAllowsMultipleSelectionDuringEditing(true);
    m_table->setEditing(true);
    EXPECT_TRUE(m_table->indexPathsForSelectedRows().empty()) << "editing starts without a selection";
    EXPECT_TRUE(m_table->cellForRow({ 0, 0 })->showsSelectionControl());
    // With multiple selection a tap toggles its row, so the second tap on row 1 removes it and
    // leaves row 4.
    m_window->tap(rowCenter({ 1, 0 }));
    m_window->tap(rowCenter({ 4, 0 }));
    m_window->tap(rowCenter({ 1, 0 }));
    EXPECT_EQ(m_table->indexPathsForSelectedRows(), std::vector<IndexPath>({ { 4, 0 } }));
    EXPECT_EQ(m_rows->log, "select(0,1) select(0,4) deselect(0,1) ");
}

TEST_F(TableViewTest, SwipeToDeleteShowsTheTitledButtonAndCommits)
{
    // A quick drag of 150 points to the left across row 2, from x 260 to 110, at constant height.
    m_window->drag(rowCenter({ 2, 0 }) + Point(100, 0), rowCenter({ 2, 0 }) + Point(-50, 0), 0.15, 5);
    ASSERT_EQ(m_table->indexPathShowingDeleteConfirmation(), IndexPath(2, 0));
    auto cell = m_table->cellForRow({ 2, 0 });
    auto button = cell->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "取消关注");
    // Lays out the newly shown button before it is tapped, as the tap needs its final place.
    m_window->layoutNow();
    m_window->tapView(*button);
    EXPECT_EQ(m_rows->sections[0].size(), 9u);
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 9);
    // The tap runs the model's commit method, which erases the row and tells the table; the former
    // row 3 has moved up to index 2.
    EXPECT_EQ(m_table->cellForRow({ 2, 0 })->textLabel()->text(), "行3");

    // Without a commit operation there is no swipe to delete, and a tap elsewhere closes the button.
    m_rows->commitEnabled = false;
    EXPECT_FALSE(m_table->showDeleteConfirmation({ 1, 0 }));
    m_rows->commitEnabled = true;
    EXPECT_TRUE(m_table->showDeleteConfirmation({ 1, 0 }));
    m_window->tap(rowCenter({ 5, 0 }));
    EXPECT_FALSE(m_table->indexPathShowingDeleteConfirmation().has_value());
    EXPECT_EQ(m_rows->log, "") << "the closing tap selects nothing";
}

TEST_F(TableViewTest, BatchUpdatesMoveTheSelectionWithTheRows)
{
    // Deletions use indexes from before the update and insertions use those after it. The selected
    // row 5 drops to 4 when row 1 goes, then rises to 6 with two rows put in front; the count goes
    // from 10 to 11.
    m_table->selectRow({ 5, 0 }, false, TableViewScrollPosition::None);
    m_table->beginUpdates();
    m_rows->sections[0].erase(m_rows->sections[0].begin() + 1);
    m_rows->sections[0].insert(m_rows->sections[0].begin(), "新");
    m_rows->sections[0].insert(m_rows->sections[0].begin(), "新");
    // The model already has its final content here, before the changes are announced.
    m_table->deleteRows({ { 1, 0 } });
    m_table->insertRows({ { 0, 0 }, { 1, 0 } });
    m_table->endUpdates();
    EXPECT_EQ(m_table->indexPathForSelectedRow(), IndexPath(6, 0));
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 11);

    // Announced changes that do not match the data source: the data source's count holds.
    m_rows->sections[0].push_back("x");
    m_rows->sections[0].push_back("y");
    // Announces one row although two were appended to the 11, and the table still ends up with 13.
    m_table->insertRows({ { 11, 0 } });
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 13);
}

TEST_F(TableViewTest, ScrollToRowPositions)
{
    // The insets widen the scroll range to run from -64 to 1358 + 49 - 480 = 927. Row 5 of section
    // 1 starts at 698, so bringing it to the top below the inset gives 634.
    m_table->setContentInset({ 64, 0, 49, 0 });
    m_table->scrollToRow({ 5, 1 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(m_table->contentOffset().y, m_table->rectForRow({ 5, 1 }).y() - 64);
    m_table->scrollToRow({ 0, 0 }, TableViewScrollPosition::Top, false);
    EXPECT_EQ(m_table->contentOffset().y, -64);
    m_table->scrollToRow({ 19, 1 }, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(m_table->contentOffset().y, m_table->contentSize().height + 49 - 480);
}

TEST_F(TableViewTest, HorizontalDragsGoToTheRecognizerAroundTheTable)
{
    // A pan on the table's superview, as a slide-back navigation controller has on its view.
    auto container = std::make_shared<View>(Rect(0, 0, 320, 568));
    m_window->addSubview(container);
    // Adding the table here moves it out of the window's own subviews, so the recognizer sits on
    // its superview.
    container->addSubview(m_table);
    std::vector<GestureRecognizer::State> states;
    Point last;
    auto back = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        states.push_back(r.state());
        last = r.locationInView(nullptr);
    });
    container->addGestureRecognizer(back);

    // 100 points across and 5 down: the recognizer must get the whole gesture, from Began to
    // Ended, with the table neither scrolling nor selecting.
    m_window->drag({ 100, 200 }, { 200, 205 }, 0.3, 6);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), GestureRecognizer::State::Began);
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
    EXPECT_EQ(last, Point(200, 205));
    EXPECT_EQ(m_table->contentOffset().y, 0) << "the table stays put";
    EXPECT_EQ(m_rows->log, "") << "and selects nothing";

    // Drops the states of the first drag, so that the empty list below speaks for the vertical one
    // alone.
    states.clear();
    m_window->drag({ 100, 300 }, { 105, 150 }, 0.3, 6);
    EXPECT_TRUE(states.empty()) << "a vertical drag is the table's";
    EXPECT_GT(m_table->contentOffset().y, 100);
}

namespace {

// A thousand rows of four heights (20, 50, 80, 110) that answer an estimate of 50 when asked for
// one, as rows whose heights cost a text layout each do; every height asked is counted.
class EstimatedRows : public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr long rows = 1000;
    // Rows repeat in fours of 20 + 50 + 80 + 110 = 260 points, 65 on average. That is more than
    // the estimate of 50, so the content tends to grow as rows are measured.
    static double height(long row) { return 20 + static_cast<double>(row % 4) * 30; }
    // The height of rows [from, to) as they really are.
    static double heightOf(long from, long to)
    {
        // Works from the model alone, giving the tests a figure independent of the table. For rows
        // 0 to 9 it is 2 * 260 + 20 + 50 = 590.
        double sum = 0;
        for (long r = from; r < to; ++r)
            sum += height(r);
        return sum;
    }

    long tableViewNumberOfRowsInSection(TableView&, long) override { return rows; }
    std::shared_ptr<TableViewCell> tableViewCellForRow(TableView& table, const IndexPath&) override
    {
        auto cell = table.dequeueReusableCell("row");
        return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    std::optional<double> tableViewHeightForRow(TableView&, const IndexPath& path) override
    {
        // Counts calls, not distinct rows, so asking twice for the same row shows up too.
        ++asked;
        return height(path.row);
    }
    std::optional<double> tableViewEstimatedHeightForRow(TableView&, const IndexPath&) override
    {
        // Without an estimate the table has to ask for the real height of the row when it loads.
        if (estimates)
            return 50.0;
        return std::nullopt;
    }

    bool estimates { true };
    long asked { 0 };
};

class EstimatedRowsTest : public UITest {
protected:
    // Unlike the other fixture this one does no layout, so a test decides when rows are first
    // measured.
    void SetUp() override
    {
        UITest::SetUp();
        m_rows = std::make_shared<EstimatedRows>();
        m_table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        m_window->addSubview(m_table);
        m_table->setTableDelegate(m_rows);
        m_table->setDataSource(m_rows);
    }

    // Every row in view stands where the rows before it put it, at its real height.
    void expectRowsInViewAtTheirHeights()
    {
        // A failed ASSERT leaves just this helper, and the calling test goes on.
        auto paths = m_table->indexPathsForVisibleRows();
        ASSERT_FALSE(paths.empty());
        for (auto& path : paths) {
            Rect row = m_table->rectForRow(path);
            EXPECT_EQ(row.height(), EstimatedRows::height(path.row)) << "row " << path.row;
            // The first row in view is not compared with its predecessor, which is out of view;
            // the others must touch the row above without gap or overlap.
            if (path.row > paths.front().row) {
                EXPECT_EQ(row.y(), m_table->rectForRow({ path.row - 1, 0 }).maxY()) << "row " << path.row;
            }
        }
    }

    std::shared_ptr<EstimatedRows> m_rows;
    std::shared_ptr<TableView> m_table;
};

} // namespace

TEST_F(EstimatedRowsTest, OnlyTheRowsShownAreMeasured)
{
    m_table->layoutIfNeeded();
    // Estimated at 50, rows 0-9 fill the 480 points and are measured: at their real heights
    // (20+50+80+110 for every four) rows 0-7 fill them, so no further row is asked.
    EXPECT_EQ(m_rows->asked, 10);
    EXPECT_EQ(m_table->estimatedRowCount(), EstimatedRows::rows - 10);
    // Rows 0 to 6 end at 410 and row 7 at 520, so eight rows cover the 480 points although ten
    // were measured.
    EXPECT_EQ(m_table->indexPathsForVisibleRows().size(), 8u);
    expectRowsInViewAtTheirHeights();
    EXPECT_EQ(m_table->rectForRow({ 10, 0 }).y(), EstimatedRows::heightOf(0, 10));
    EXPECT_EQ(m_table->rectForRow({ 10, 0 }).height(), 50) << "a row not shown keeps its estimate";
    // 590 measured points plus 990 rows at 50 make 50090.
    EXPECT_EQ(m_table->contentSize().height, EstimatedRows::heightOf(0, 10) + 50.0 * (EstimatedRows::rows - 10));

    // Scrolled by hand into the middle: the rows that come into view are measured there, and the
    // first of them, partly above the view, stays where the view put it.
    m_table->setContentOffset({ 0, 25000 });
    m_table->layoutIfNeeded();
    auto paths = m_table->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(m_table->contentOffset().y, 25000);
    // Row 498 starts at 590 + 488 * 50 = 24990, so its first 10 points are above the offset of
    // 25000. Measuring it at 80 instead of 50 must extend it downwards and not shift its start.
    EXPECT_EQ(paths.front().row, 498);
    EXPECT_EQ(m_table->rectForRow(paths.front()).y(), EstimatedRows::heightOf(0, 10) + 50.0 * (498 - 10));
    expectRowsInViewAtTheirHeights();
    EXPECT_LT(m_rows->asked, 30);

    // Without estimates every row is measured as the table is loaded.
    m_rows->estimates = false;
    // Restarts the count so that it covers the reload alone, which must ask once for each of the
    // 1000 rows without waiting for a layout.
    m_rows->asked = 0;
    m_table->reloadData();
    EXPECT_EQ(m_rows->asked, EstimatedRows::rows);
    EXPECT_EQ(m_table->estimatedRowCount(), 0);
    EXPECT_EQ(m_table->contentSize().height, EstimatedRows::heightOf(0, EstimatedRows::rows));
}

// A list that shows its end, as a chat does, keeps showing its end as the rows there turn out
// taller or shorter than estimated: by the view's following the end as it measures, by measuring the
// end before the end is read, and by a scroll to the last row.
TEST_F(EstimatedRowsTest, AListShowingItsEndKeepsShowingItsWholeLastRow)
{
    const IndexPath last { EstimatedRows::rows - 1, 0 };
    struct Case {
        const char* name;
        std::function<void(TableView&)> showEnd;
    };
    // Three ways to reach the end that must give the same result. The first takes an offset from a
    // height still made up of estimates, so the table itself has to follow the end when measuring
    // changes that height.
    const Case cases[] = {
        { "offset at the estimated end", [](TableView& table) { table.setContentOffset({ 0, table.contentSize().height - 480 }); } },
        { "the end measured first", [](TableView& table) {
             // Measures the last 480 points' worth of rows first, so the content size read on the
             // next line already includes their real heights.
             table.measureRowsAtEnd(480);
             table.setContentOffset({ 0, table.contentSize().height - 480 });
         } },
        { "scrolled to the last row", [&](TableView& table) { table.scrollToRow(last, TableViewScrollPosition::Bottom, false); } },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Each way starts from the top with a fresh load, and the count is cleared before the
        // reload so that heights asked during it are included.
        m_rows->asked = 0;
        m_table->setContentOffset({ 0, 0 });
        m_table->reloadData();
        each.showEnd(*m_table);
        m_table->layoutIfNeeded();
        EXPECT_EQ(m_table->rectForRow(last).maxY(), m_table->contentSize().height);
        // 480 is the table's height, so this compares the bottom edge of the view with the end of
        // the content.
        EXPECT_EQ(m_table->contentOffset().y + 480, m_table->contentSize().height) << "the last row ends at the view's bottom";
        auto paths = m_table->indexPathsForVisibleRows();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.back(), last);
        expectRowsInViewAtTheirHeights();
        EXPECT_LT(m_rows->asked, 60) << "only rows near the end are measured";
    }
}

// Scrolling up from the end, the rows that come in above are measured without moving the rows
// already on screen: each row stays where the scroll put it.
TEST_F(EstimatedRowsTest, RowsComingInAboveTheViewPushNothingDown)
{
    m_table->scrollToRow({ EstimatedRows::rows - 1, 0 }, TableViewScrollPosition::Bottom, false);
    m_table->layoutIfNeeded();
    for (int step = 0; step < 20; ++step) {
        SCOPED_TRACE(step);
        auto before = m_table->indexPathsForVisibleRows();
        ASSERT_FALSE(before.empty());
        const IndexPath kept = before.front();
        // The row's distance from the top of the view is what must hold: measuring rows above may
        // change both its y and the offset.
        double onScreen = m_table->rectForRow(kept).y() - m_table->contentOffset().y;
        // Moving 300 points in a 480-point view keeps the old top row on screen. Twenty steps
        // cover 6000 points, a small part of the list, so more than half the rows must still be
        // estimated at the end.
        m_table->setContentOffset({ 0, m_table->contentOffset().y - 300 });
        m_table->layoutIfNeeded();
        EXPECT_EQ(m_table->rectForRow(kept).y() - m_table->contentOffset().y, onScreen + 300);
        expectRowsInViewAtTheirHeights();
    }
    EXPECT_GT(m_table->estimatedRowCount(), EstimatedRows::rows / 2) << "the rows far above are still estimated";
}
