#include "UITestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <string>
#include <vector>

using namespace qx;

namespace {

// Sections of named rows; deleting through the table removes the row from the model.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    long numberOfSectionsInTableView(TableView&) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(TableView&, long section) override { return static_cast<long>(sections[section].size()); }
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
    std::string tableViewTitleForHeaderInSection(TableView&, long section) override { return section == 1 ? "第二组" : ""; }
    std::optional<double> tableViewHeightForRow(TableView&, const IndexPath& path) override
    {
        if (path.section == 0 && path.row == 0)
            return 60.0;
        return std::nullopt;
    }
    void tableViewDidSelectRow(TableView&, const IndexPath& path) override { log += "select" + name(path) + " "; }
    void tableViewDidDeselectRow(TableView&, const IndexPath& path) override { log += "deselect" + name(path) + " "; }
    bool implementsCommitEditingStyle() const override { return commitEnabled; }
    void tableViewCommitEditingStyle(TableView& table, TableViewCellEditingStyle, const IndexPath& path) override
    {
        sections[path.section].erase(sections[path.section].begin() + path.row);
        table.deleteRows({ path });
    }
    std::string tableViewTitleForDeleteConfirmationButton(TableView&, const IndexPath&) override { return "取消关注"; }

    static std::string name(const IndexPath& path) { return "(" + std::to_string(path.section) + "," + std::to_string(path.row) + ")"; }

    std::vector<std::vector<std::string>> sections;
    std::string log;
    int made { 0 };
    bool commitEnabled { true };
};

class TableViewTest : public UITest {
protected:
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

    EXPECT_EQ(m_table->indexPathForRowAtPoint({ 10, 61 }), IndexPath(1, 0));
    EXPECT_FALSE(m_table->indexPathForRowAtPoint({ 10, 60 + 9 * 44 + 5 }).has_value()) << "a header is no row";
}

TEST_F(TableViewTest, OnlyRowsInViewHaveCellsAndCellsAreReused)
{
    auto visible = m_table->indexPathsForVisibleRows();
    EXPECT_EQ(visible.front(), IndexPath(0, 0));
    EXPECT_EQ(visible.back(), IndexPath(0, 1)) << "row 0 of section 1 starts at 478, inside 480";
    int madeAtStart = m_rows->made;
    EXPECT_EQ(madeAtStart, static_cast<int>(visible.size()));

    auto firstCell = m_table->cellForRow({ 0, 0 });
    m_table->setContentOffset({ 0, 600 });
    EXPECT_EQ(m_table->cellForRow({ 0, 0 }), nullptr);
    EXPECT_EQ(m_table->cellForRow({ 5, 1 })->textLabel()->text(), "项5");
    EXPECT_LE(m_rows->made, madeAtStart + 2) << "scrolling reuses the cells that left";

    // The plain table pins the header of the section at the top.
    auto header = m_table->headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame().y(), 600);
}

TEST_F(TableViewTest, TappingSelectsAndDelegatesHear)
{
    m_window->tap(rowCenter({ 2, 0 }));
    m_window->tap(rowCenter({ 3, 0 }));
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
    m_table->selectRow({ 1, 0 }, false, TableViewScrollPosition::None);
    m_table->setAllowsMultipleSelectionDuringEditing(true);
    m_table->setEditing(true);
    EXPECT_TRUE(m_table->indexPathsForSelectedRows().empty()) << "editing starts without a selection";
    EXPECT_TRUE(m_table->cellForRow({ 0, 0 })->showsSelectionControl());
    m_window->tap(rowCenter({ 1, 0 }));
    m_window->tap(rowCenter({ 4, 0 }));
    m_window->tap(rowCenter({ 1, 0 }));
    EXPECT_EQ(m_table->indexPathsForSelectedRows(), std::vector<IndexPath>({ { 4, 0 } }));
    EXPECT_EQ(m_rows->log, "select(0,1) select(0,4) deselect(0,1) ");
}

TEST_F(TableViewTest, SwipeToDeleteShowsTheTitledButtonAndCommits)
{
    m_window->drag(rowCenter({ 2, 0 }) + Point(100, 0), rowCenter({ 2, 0 }) + Point(-50, 0), 0.15, 5);
    ASSERT_EQ(m_table->indexPathShowingDeleteConfirmation(), IndexPath(2, 0));
    auto cell = m_table->cellForRow({ 2, 0 });
    auto button = cell->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "取消关注");
    m_window->layoutNow();
    m_window->tapView(*button);
    EXPECT_EQ(m_rows->sections[0].size(), 9u);
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 9);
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
    m_table->selectRow({ 5, 0 }, false, TableViewScrollPosition::None);
    m_table->beginUpdates();
    m_rows->sections[0].erase(m_rows->sections[0].begin() + 1);
    m_rows->sections[0].insert(m_rows->sections[0].begin(), "新");
    m_rows->sections[0].insert(m_rows->sections[0].begin(), "新");
    m_table->deleteRows({ { 1, 0 } });
    m_table->insertRows({ { 0, 0 }, { 1, 0 } });
    m_table->endUpdates();
    EXPECT_EQ(m_table->indexPathForSelectedRow(), IndexPath(6, 0));
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 11);

    // Announced changes that do not match the data source: the data source's count holds.
    m_rows->sections[0].push_back("x");
    m_rows->sections[0].push_back("y");
    m_table->insertRows({ { 11, 0 } });
    EXPECT_EQ(m_table->numberOfRowsInSection(0), 13);
}

TEST_F(TableViewTest, ScrollToRowPositions)
{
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
    container->addSubview(m_table);
    std::vector<GestureRecognizer::State> states;
    Point last;
    auto back = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        states.push_back(r.state());
        last = r.locationInView(nullptr);
    });
    container->addGestureRecognizer(back);

    m_window->drag({ 100, 200 }, { 200, 205 }, 0.3, 6);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), GestureRecognizer::State::Began);
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
    EXPECT_EQ(last, Point(200, 205));
    EXPECT_EQ(m_table->contentOffset().y, 0) << "the table stays put";
    EXPECT_EQ(m_rows->log, "") << "and selects nothing";

    states.clear();
    m_window->drag({ 100, 300 }, { 105, 150 }, 0.3, 6);
    EXPECT_TRUE(states.empty()) << "a vertical drag is the table's";
    EXPECT_GT(m_table->contentOffset().y, 100);
}
