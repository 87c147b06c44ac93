// The organisation tree page and its rows, against the development server.

#include "WorkflowTestSupport.h"

#include "foundation/QXNavigationController.h"
#include "foundation/QXThinProgressBar.h"
#include "logon/QXLogonViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "workflow/QXOrganisationTree.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeRecords.h"
#include "workflow/QXTreeTableViewCell.h"
#include "workflow/QXTreeViewController.h"

using namespace qx;

namespace {

// Checks which records the tree page lists as its rows are tapped, what a refused request leaves
// on screen, how wide a row lays out its texts and what dragging does to the tab bar. The fixture
// gives each test a window, and showTree puts the page into it, so a test logs on first and then
// waits for the table or an alert. Taps and drags are made by calling the page's table and scroll
// callbacks directly, and the result is read from visibleRecords or from a cell the page builds.
// The width test needs no page: it passes its own JSON to the packaging functions and the cell.
class TreeScreenTest : public WorkflowServerTest {
protected:
    void SetUp() override
    {
        WorkflowServerTest::SetUp();
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    // Goes backwards through SetUp. The list of visible alerts is shared by the whole process, so
    // an alert left up here could be the one the next test finds at index 0.
    void TearDown() override
    {
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        WorkflowServerTest::TearDown();
    }

    // The type is set before the page enters the window, so it is known when the page asks for its
    // data: getAllPositions for Positions, getAllRoles for Roles. Log on before calling this, and
    // wait afterwards for the table or an alert, since the answer may still be on its way.
    std::shared_ptr<QXTreeViewController> showTree(QXTreeType type)
    {
        auto tree = std::make_shared<QXTreeViewController>();
        tree->setTitle(type == QXTreeType::Positions ? "岗位树" : "角色树");
        tree->setTreeType(type);
        window->setRootViewController(QXNavigationController::create(tree));
        settle();
        return tree;
    }

    // Asks the page for the cell instead of the table, so the row need not be on screen. The cell
    // shows the record as it stands at the call, which is why the tests ask again after each tap;
    // a cell of another class gives null.
    std::shared_ptr<QXTreeTableViewCell> rowAt(QXTreeViewController& tree, long row)
    {
        return std::dynamic_pointer_cast<QXTreeTableViewCell>(tree.tableViewCellForRow(*tree.treeView(), IndexPath(row, 0)));
    }

    // Compares pointers, so it finds this very record and not one with equal contents. A record
    // that is not showing gives the number of rows, one past the last valid index, so its parent
    // must be open first.
    long indexOf(QXTreeViewController& tree, const std::shared_ptr<QXBaseModel>& record)
    {
        auto& rows = tree.visibleRecords();
        return static_cast<long>(std::find(rows.begin(), rows.end(), record) - rows.begin());
    }

    std::shared_ptr<Window> window;
};

} // namespace

// The taps build on each other: open the top, open the inner record, close the top, open the top
// again. Each check relies on the state the tap before it left.
TEST_F(TreeScreenTest, TapsExpandAndCollapseAndReExpandingShowsTheChildrenCollapsed)
{
    logOnAs("zhangwei");
    auto tree = showTree(QXTreeType::Positions);
    ASSERT_TRUE(waitFor([&] { return tree->treeView() != nullptr; }, 120));
    settle();
    EXPECT_EQ(server.requestsForAction("getAllPositions").size(), 1u);
    EXPECT_FALSE(QXThinProgressBar::shared()->superview());
    auto table = tree->treeView();
    ASSERT_FALSE(tree->dataSource().empty());
    // dataSource holds the top level alone, while visibleRecords adds what is open below it, so
    // equal counts mean that nothing is open.
    EXPECT_EQ(tree->tableViewNumberOfRowsInSection(*table, 0), static_cast<long>(tree->dataSource().size())) << "every record starts collapsed";

    // Find a unit with a sub-unit that has sub-items of its own.
    std::shared_ptr<QXBaseModel> top;
    std::shared_ptr<QXBaseModel> inner;
    for (auto& record : tree->dataSource()) {
        for (auto& child : QXTreeRecords::subItems(*record)) {
            if (!QXTreeRecords::subItems(*child).empty()) {
                top = record;
                inner = child;
                break;
            }
        }
        // The inner break leaves just the loop over the children; this check ends the outer one,
        // so that a later record cannot replace the first match.
        if (top)
            break;
    }
    ASSERT_TRUE(top) << "the demonstration organisation nests units";
    // Opening a record adds rows beneath it and none above, so this index holds for the whole
    // test. The row of the inner record has to be looked up once the top is open.
    long topRow = indexOf(*tree, top);
    EXPECT_EQ(rowAt(*tree, topRow)->expandLabel()->text(), QXTreeTableViewCell::collapsedMark);

    tree->tableViewDidSelectRow(*table, IndexPath(topRow, 0));
    // Only direct sub-items appear: 3 records at the top and 4 sub-items in the tapped one would
    // make 7 rows.
    size_t children = QXTreeRecords::subItems(*top).size();
    EXPECT_EQ(tree->visibleRecords().size(), tree->dataSource().size() + children);
    EXPECT_EQ(rowAt(*tree, topRow)->expandLabel()->text(), QXTreeTableViewCell::expandedMark);
    tree->tableViewDidSelectRow(*table, IndexPath(indexOf(*tree, inner), 0));
    EXPECT_TRUE(QXTreeRecords::isExpand(*inner));

    // Collapsing the top collapses the records below it too.
    tree->tableViewDidSelectRow(*table, IndexPath(topRow, 0));
    EXPECT_EQ(tree->visibleRecords().size(), tree->dataSource().size());
    // The row count cannot show this, because a hidden record adds no row whether its flag is set
    // or not.
    EXPECT_FALSE(QXTreeRecords::isExpand(*inner));
    tree->tableViewDidSelectRow(*table, IndexPath(topRow, 0));
    // Had the inner record stayed expanded, its own sub-items would be counted here as well and
    // the total would be too high.
    EXPECT_EQ(tree->visibleRecords().size(), tree->dataSource().size() + children);
    EXPECT_EQ(rowAt(*tree, indexOf(*tree, inner))->expandLabel()->text(), QXTreeTableViewCell::collapsedMark);

    // A leaf changes nothing.
    for (long row = 0; row < static_cast<long>(tree->visibleRecords().size()); ++row) {
        if (QXTreeRecords::subItems(*tree->visibleRecords()[static_cast<size_t>(row)]).empty()) {
            size_t before = tree->visibleRecords().size();
            tree->tableViewDidSelectRow(*table, IndexPath(row, 0));
            EXPECT_EQ(tree->visibleRecords().size(), before);
            break;
        }
    }
}

TEST_F(TreeScreenTest, FailureEndsTheProgressAndShowsTheMessage)
{
    logOnAs("zhangwei");
    // Set before the page is shown, because showing it sends the request. The HTTP status is 200,
    // so the refusal lies in the body alone: success is false and the message is what the alert
    // must show.
    server.setCannedAnswer({ "getAllRoles", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":false,"message":"组织架构读取失败","data":null}})" });
    auto tree = showTree(QXTreeType::Roles);
    ASSERT_TRUE(waitFor([&] { return !AlertView::visibleAlerts().empty(); }, 120));
    settle();
    EXPECT_EQ(AlertView::visibleAlerts()[0]->title(), "组织架构读取失败");
    EXPECT_FALSE(QXThinProgressBar::shared()->superview()) << "the progress bar ends";
    EXPECT_TRUE(tree->dataSource().empty());
}

// Rows lay their texts out at the width their record measured them at, in both trees, on the page
// and in the action sheet, so no line is cut off.
TEST_F(TreeScreenTest, RowsLayTextsOutAtTheMeasuredWidth)
{
    // The data mixes units with positions, nests a unit in a unit and gives a position a position
    // of its own, so that level, sub-items and selectability meet in different combinations.
    Value positions = Value::fromJSON(R"([
        {"Id": "ou1", "text": "总部行政与人力资源共享服务中心", "positions": [
            {"Id": "p1", "text": "人力资源业务合作伙伴兼招聘与培训主管", "isOU": false, "userName": "王强", "rankName": "高级经理"}],
         "children": [{"Id": "ou2", "text": "销售部", "positions": [{"Id": "p3", "text": "区域销售代表", "isOU": false}]}]},
        {"Id": "p9", "text": "首席顾问", "isOU": false, "positions": [{"Id": "p10", "text": "见习顾问", "isOU": false}]}
    ])");
    Value roles = Value::fromJSON(R"([{"Id": "r1", "name": "财务审批角色", "children": [{"Id": "rp", "name": "财务主管", "userName": "李娜"}]}])");
    for (double width : { 320.0, 375.0 }) {
        // The size is set before the records and cells are made, so that both work with the same
        // screen width.
        Screen::mainScreen().setSize(Size(width, 667));
        for (bool fromWorkflow : { false, true }) {
            SCOPED_TRACE(std::to_string(width) + (fromWorkflow ? " sheet" : " page"));
            std::vector<std::shared_ptr<QXBaseModel>> records;
            // A std::function, because the lambda calls itself by name. It puts a record before
            // its sub-items and so flattens the tree in the order of its rows.
            std::function<void(const std::shared_ptr<QXBaseModel>&)> add = [&](const std::shared_ptr<QXBaseModel>& record) {
                records.push_back(record);
                for (auto& child : QXTreeRecords::subItems(*record))
                    add(child);
            };
            for (auto& record : QXOrganisationTree::packagePositionsData(positions, 0, fromWorkflow))
                add(record);
            // Positions are added first and roles after them, so an index below this count belongs
            // to the position tree.
            size_t positionCount = records.size();
            for (auto& record : QXOrganisationTree::packageRolesData(roles, fromWorkflow))
                add(record);
            for (size_t index = 0; index < records.size(); ++index) {
                auto cell = std::make_shared<QXTreeTableViewCell>(TableViewCellStyle::Subtitle, "row");
                cell->setTreeType(index < positionCount ? QXTreeType::Positions : QXTreeType::Roles);
                cell->refreshUIWithModel(records[index]);
                // Works out the expected width from the record alone. For example, a selectable
                // record at level 1 with sub-items, in the sheet on a 320 wide screen, gets 320 -
                // 60 - 20 - 20 - 35 = 185.
                double measuredWidth = width - 60;
                int64_t level = 0;
                RowHeights heights;
                bool selectable = true;
                if (auto position = std::dynamic_pointer_cast<QXPositionModel>(records[index])) {
                    level = position->level();
                    heights = position->cellHeight();
                    // A unit cannot be picked, so it has no select button and keeps the 35 points
                    // the button would take. Roles stay selectable.
                    selectable = !position->isUnit();
                } else if (auto role = std::dynamic_pointer_cast<QXRoleModel>(records[index])) {
                    level = role->level();
                    heights = role->cellHeight();
                }
                measuredWidth -= 20 * static_cast<double>(level);
                if (!QXTreeRecords::subItems(*records[index]).empty())
                    measuredWidth -= 20;
                if (fromWorkflow && selectable)
                    measuredWidth -= 35;
                EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().width(), measuredWidth) << index;
                EXPECT_DOUBLE_EQ(cell->describeLabel()->frame().width(), measuredWidth) << index;
                EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().height(), heights.titleHeight);
                EXPECT_EQ(cell->selectButton()->superview() != nullptr, fromWorkflow && selectable) << index;
            }
        }
    }
    // The main screen is shared, so its size must not stay at 375 by 667 for the tests that
    // follow.
    Screen::mainScreen().setSize(Size(320, 568));
}

namespace {

// The log-on screen as the root of the app: it only counts what is asked of its tab bar.
class TabBarRoot : public QXLogonViewController {
public:
    // Neither override calls the base class; the list keeps the calls in their order, repeats
    // included.
    void hideCustomTabbar() override { calls.push_back("hide"); }
    void showCustomTabbar() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

}

TEST_F(TreeScreenTest, DraggingUpHidesTheTabBarAndDraggingDownShowsIt)
{
    auto root = std::make_shared<TabBarRoot>();
    // The root is put into the session before the page is shown, as the page's hide and show calls
    // are expected to arrive there.
    session->logon = root;
    logOnAs("zhangwei");
    auto tree = showTree(QXTreeType::Positions);
    ASSERT_TRUE(waitFor([&] { return tree->treeView() != nullptr; }, 120));
    settle();
    auto table = tree->treeView();
    // The table tells the screen of every offset change.
    auto scrollTo = [&](double y) { table->setContentOffset(Point(0, y)); };
    scrollTo(30);
    EXPECT_TRUE(root->calls.empty()) << "a scroll that is no drag changes nothing";
    tree->scrollViewWillBeginDragging(*table);
    // Each offset is compared with the one before it, not with the start of the drag: 80 after 30
    // hides, 120 after 80 hides, and 60 after 120 shows although it is still beyond 30.
    scrollTo(80);
    scrollTo(120);
    scrollTo(60);
    tree->scrollViewDidEndDragging(*table, true);
    // The finger is off the table and it is still decelerating, so this move upwards in the list
    // adds no call.
    scrollTo(10);
    tree->scrollViewDidEndDecelerating(*table);
    EXPECT_EQ(root->calls, (std::vector<std::string> { "hide", "hide", "show" }));
    // The next drag compares with where the deceleration stopped.
    root->calls.clear();
    tree->scrollViewWillBeginDragging(*table);
    // 20 lies beyond 10, where the table stopped, but short of 60, where the last drag ended, so
    // only a comparison with 10 gives a hide.
    scrollTo(20);
    EXPECT_EQ(root->calls, (std::vector<std::string> { "hide" }));
}
