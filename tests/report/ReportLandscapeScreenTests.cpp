// The landscape report screen over the development server, with the recording web engine in place
// of the grid and chart pages: the exact scripts each step sends and the commands it takes.
#include "foundation/QXJavaScriptString.h"
#include "foundation/QXLabel.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/QXScreenRegistry.h"
#include "platform/base/Date.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/ReportPageText.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportListCellModel.h"
#include "report/query/QXReportQueryTableViewCell.h"
#include "tests/net/ServerTestFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include "tests/report/DemoReports.h"

using qx::Value;

using demoReports::salesReport;
using demoReports::alertTexts;

namespace {

qx::RecordingWebEngine& engineOf(const std::shared_ptr<qx::WebView>& view)
{
    return static_cast<qx::RecordingWebEngine&>(view->engine());
}

} // namespace

class ReportLandscapeScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        opener = std::make_shared<qx::ViewController>();
        window->setRootViewController(opener);
        QXProgressHUD::setCurrentViewControllerSource([this] { return screen ? std::static_pointer_cast<qx::ViewController>(screen) : opener; });
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        screen.reset();
        opener.reset();
        ServerTest::TearDown();
    }

    void settleAll()
    {
        settle();
        qx::RunLoop::main().advance(1);
        qx::RunLoop::main().runUntilIdle();
    }

    // Presents the screen for the report and waits until it has drawn.
    void present(const char* tplId, const char* title = "销售业绩统计")
    {
        screen = std::make_shared<QXLandscapeReportViewController>();
        screen->setTitle(title);
        screen->setReportTplId(Value(tplId));
        opener->presentViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("checkIsFocus").empty() || !alertTexts().empty(); }, 120));
        settleAll();
    }

    // The last script the grid page was sent; a test that expects one and finds none fails here.
    std::string lastGridScript()
    {
        auto& scripts = engineOf(screen->reportWebView()).scripts();
        if (scripts.empty()) {
            ADD_FAILURE() << "the grid page was sent no script";
            return {};
        }
        return scripts.back();
    }

    // Does what asks the server for rows, then waits until the answer has come and the grid page has
    // been sent the script that draws it, however long a busy machine takes to answer.
    void actThenWaitForGridScript(const std::function<void()>& action)
    {
        size_t before = engineOf(screen->reportWebView()).scripts().size();
        action();
        EXPECT_TRUE(waitFor([&] { return engineOf(screen->reportWebView()).scripts().size() > before; })) << "the grid page was sent no new script";
        settleAll();
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> opener;
    std::shared_ptr<QXLandscapeReportViewController> screen;
};

TEST_F(ReportLandscapeScreenTest, FillsTheTurnedWindowLoadsBothPagesAndAnswersTheGridHandshake)
{
    present(salesReport);
    // The window has turned to the landscape size, and the screen fills it upright; both pages are
    // laid out at the landscape width, between the bar and the action bar.
    const qx::Rect landscape(0, 0, 568, 320);
    EXPECT_EQ(QXLandscapeReportViewController::landscapeSize(), landscape.size);
    EXPECT_EQ(window->frame(), landscape);
    EXPECT_EQ(screen->view()->frame(), landscape);
    EXPECT_EQ(screen->view()->transform(), qx::AffineTransform());
    auto& grid = engineOf(screen->reportWebView());
    auto& chart = engineOf(screen->graphWebView());
    EXPECT_EQ(screen->reportWebView()->frame(), landscape);
    EXPECT_EQ(grid.viewSize(), std::make_pair(568.0, 320.0 - 53 - 34));
    EXPECT_EQ(chart.viewSize(), std::make_pair(568.0, 320.0 - 53));
    EXPECT_EQ(screen->moreOperatorButton()->convertRectTo(screen->moreOperatorButton()->bounds(), window.get()), qx::Rect(524, 20, 44, 33));

    ASSERT_EQ(grid.loads().size(), 1u);
    EXPECT_EQ(grid.loads()[0].url, qx::WebPageBundle::pageURL("mobileReportGrid"));
    EXPECT_EQ(grid.loads()[0].mimeType, "text/html");
    ASSERT_EQ(chart.loads().size(), 1u);
    EXPECT_EQ(chart.loads()[0].url, qx::WebPageBundle::pageURL("mobileReportChart"));

    auto processor = screen->dataProcessor();
    EXPECT_FALSE(grid.navigate("command://LG"));
    ASSERT_EQ(grid.scripts().size(), 1u);
    Value cells = ReportPageText::gridCells(processor->pageRows());
    EXPECT_EQ(grid.scripts()[0], "loadGrid('" + processor->reportTplData().stringValue() + "', '" + processor->reportData().stringValue() + "', '"
            + QXJavaScriptString::escape(cells.toJSON()) + "', '[]')");
    // The page gets each row's cells as the portrait rows show them.
    ASSERT_FALSE(processor->pageRows().empty()) << processor->reportDataArray().size();
    Value firstRow = cells.at(0);
    for (auto& field : processor->pageRows()[0]->reportFields()) {
        if (!field->isFileColumn()) {
            EXPECT_EQ(firstRow.get(field->fieldMap().stringValue()).get("t"), Value(field->displayText())) << field->fieldMap().stringValue();
        }
    }

    chart.setAnswerForPrefix("drawReportChart(", "success");
    chart.finishLoad();
    ASSERT_EQ(chart.scripts().size(), 1u);
    EXPECT_EQ(chart.scripts()[0], "drawReportChart('" + processor->graphData().stringValue() + "','" + processor->reportTplData().stringValue() + "')");
    EXPECT_TRUE(screen->graphLoadSuccess());
    EXPECT_EQ(screen->pagesText(), "1/334");
    EXPECT_FALSE(screen->actionButton(QXLandscapeReportViewController::ActionPrevious)->isEnabled());
    EXPECT_TRUE(screen->actionButton(QXLandscapeReportViewController::ActionNext)->isEnabled());
}

TEST_F(ReportLandscapeScreenTest, PagesFreezesSortsGroupsAndShowsTheCellDetail)
{
    present(salesReport);
    auto& grid = engineOf(screen->reportWebView());
    auto processor = screen->dataProcessor();

    // Next and previous pages redraw the grid with the rows fetched.
    actThenWaitForGridScript([&] { screen->actionButton(QXLandscapeReportViewController::ActionNext)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); });
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "15");
    EXPECT_EQ(lastGridScript(), ReportPageText::loadData(processor->reportData(), processor->currentGroupField(), ReportPageText::gridCells(processor->pageRows()), Value::array()));
    EXPECT_EQ(lastGridScript().rfind("loadData('" + processor->reportData().stringValue() + "', '", 0), 0u);
    EXPECT_EQ(processor->pageRows().size(), 15u) << "the grid shows the page fetched, not every row so far";
    EXPECT_EQ(screen->pagesText(), "2/334");
    EXPECT_TRUE(screen->actionButton(QXLandscapeReportViewController::ActionPrevious)->isEnabled());
    actThenWaitForGridScript([&] { screen->actionButton(QXLandscapeReportViewController::ActionPrevious)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); });
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "0");
    EXPECT_EQ(screen->pagesText(), "1/334");
    actThenWaitForGridScript([&] { screen->selectPage(2); });
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "30");
    EXPECT_EQ(screen->pagesText(), "3/334");

    // A tap with text opens the detail and selects the column; an empty one closes it but still selects.
    EXPECT_FALSE(screen->moreOperatorButton()->isEnabled());
    EXPECT_FALSE(grid.navigate("command://detail%23QX%40%23%E5%8D%8E%E4%B8%9C%23QX%26%23x%23QX%24%23dataIndex%23QX%40%23Region"));
    EXPECT_EQ(screen->detailText(), std::optional<std::string>("华东:x"));
    EXPECT_TRUE(screen->moreOperatorButton()->isEnabled());
    EXPECT_EQ(screen->selectedFiled(), Value("Region"));
    EXPECT_FALSE(grid.navigate("command://scrolling#QX@#true"));
    EXPECT_EQ(screen->detailText(), std::nullopt);
    EXPECT_FALSE(grid.navigate("command://detail#QX@##QX$#dataIndex#QX@#Amount"));
    EXPECT_EQ(screen->detailText(), std::nullopt);
    EXPECT_EQ(screen->selectedFiled(), Value("Amount"));

    // Freezing the same column twice sends lock twice and the item toggles.
    EXPECT_EQ(screen->menuTitles()[0], "冻结此列");
    screen->lockGridList();
    EXPECT_EQ(lastGridScript(), "lock('Amount')");
    EXPECT_EQ(screen->menuTitles()[0], "解冻此列");
    screen->lockGridList();
    EXPECT_EQ(lastGridScript(), "lock('Amount')");
    EXPECT_EQ(screen->menuTitles()[0], "冻结此列");

    actThenWaitForGridScript([&] { screen->sortDESC(); });
    auto query = server.requestsForAction("doReportQuery").back();
    EXPECT_EQ(query.field("sort"), "Amount");
    EXPECT_EQ(query.field("dir"), "DESC");
    EXPECT_EQ(query.field("start"), "0");
    EXPECT_EQ(screen->pagesText(), "1/334");

    actThenWaitForGridScript([&] { screen->groupedBy(); });
    std::string grouped = lastGridScript();
    ASSERT_EQ(server.requestsForAction("doReportQuery").back().field("groupBy"), "Amount");
    ASSERT_GT(processor->pageGroups().count(), 0u);
    std::string cellsArgument = "', '" + QXJavaScriptString::escape(ReportPageText::gridCells(processor->pageRows()).toJSON()) + "', '"
        + QXJavaScriptString::escape(processor->pageGroups().toJSON()) + "')";
    EXPECT_EQ(grouped.substr(grouped.size() - cellsArgument.size() - 10), "', 'Amount" + cellsArgument);
    EXPECT_EQ(grouped, "loadData('" + processor->reportData().stringValue() + "', 'Amount" + cellsArgument);

    screen->actionButton(QXLandscapeReportViewController::ActionZoomIn)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(lastGridScript(), "zoomin()");
    screen->actionButton(QXLandscapeReportViewController::ActionZoomOut)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(lastGridScript(), "zoomout()");

    // Full screen reloads the grid page, which asks again; the frozen records stay.
    size_t loads = grid.loads().size();
    screen->actionButton(QXLandscapeReportViewController::ActionFullScreenOn)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(grid.loads().size(), loads + 1);
    EXPECT_EQ(grid.loads().back().kind, qx::RecordingWebEngine::LoadKind::Reload);
    EXPECT_EQ(screen->actionButton(QXLandscapeReportViewController::ActionFullScreenOff)->tag(), QXLandscapeReportViewController::ActionFullScreenOff);
}

// The cell detail shows a cell of the rows the grid shows: new rows in their place (a sort, a
// grouping, another page) close it, while a sort the server refuses leaves the rows, and the detail
// of one of them, as they were.
TEST_F(ReportLandscapeScreenTest, NewRowsInTheGridCloseTheDetailOfACellOfTheOldOnes)
{
    present(salesReport);
    auto& grid = engineOf(screen->reportWebView());
    // The text views in the screen's view tree that show the text.
    std::function<int(qx::View&, const std::string&)> shownIn = [&](qx::View& view, const std::string& text) {
        auto* textView = dynamic_cast<qx::TextView*>(&view);
        int count = textView && textView->text() == text ? 1 : 0;
        for (auto& child : view.subviews())
            count += shownIn(*child, text);
        return count;
    };
    auto tapCell = [&] {
        EXPECT_FALSE(grid.navigate("command://detail#QX@#华东一区#QX$#dataIndex#QX@#Region"));
        ASSERT_EQ(screen->detailText(), std::optional<std::string>("华东一区"));
        ASSERT_EQ(shownIn(*screen->view(), "华东一区"), 1);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        bool refused;
    } cases[] = {
        { "sorted up", [&] { screen->sortASC(); }, false },
        { "sorted down", [&] { screen->sortDESC(); }, false },
        { "grouped", [&] { screen->groupedBy(); }, false },
        { "the next page", [&] { screen->actionButton(QXLandscapeReportViewController::ActionNext)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); }, false },
        { "a refused sort", [&] { screen->sortDESC(); }, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        tapCell();
        if (c.refused) {
            server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"查询服务暂停"}})", {} });
            c.act();
            ASSERT_TRUE(waitFor([&] { return !alertTexts().empty(); }));
            settleAll();
            EXPECT_EQ(screen->detailText(), std::optional<std::string>("华东一区"));
            EXPECT_EQ(shownIn(*screen->view(), "华东一区"), 1);
            for (auto& alert : qx::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearCannedAnswers();
            continue;
        }
        actThenWaitForGridScript(c.act);
        EXPECT_EQ(lastGridScript().rfind("loadData(", 0), 0u);
        EXPECT_EQ(screen->detailText(), std::nullopt);
        EXPECT_EQ(shownIn(*screen->view(), "华东一区"), 0) << "the detail of a cell the grid no longer shows is still on the screen";
    }
}

// A page, sort, grouping or query of the grid that is refused, or whose connection drops, leaves the
// grid on the rows it shows: no new rows are drawn, and the page number, sort and grouping stay
// those of the rows shown, so the next page follows them. The user reads why: a refusal in the
// screen's alert, a dropped connection in the sender's alone.
TEST_F(ReportLandscapeScreenTest, AFailedPageSortOrQueryKeepsTheShownPageAndSaysWhy)
{
    present(salesReport);
    auto processor = screen->dataProcessor();
    auto press = [&](int action) { screen->actionButton(action)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); };
    actThenWaitForGridScript([&] { press(QXLandscapeReportViewController::ActionNext); });
    ASSERT_EQ(screen->pagesText(), "2/334");
    EXPECT_FALSE(engineOf(screen->reportWebView()).navigate("command://detail#QX@##QX$#dataIndex#QX@#Amount"));
    const Value sort = processor->currentSort(), dir = processor->currentDir(), group = processor->currentGroupField();

    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        { "next page", [&] { press(QXLandscapeReportViewController::ActionNext); } },
        { "previous page", [&] { press(QXLandscapeReportViewController::ActionPrevious); } },
        { "page from the list", [&] { screen->selectPage(9); } },
        { "sort", [&] { screen->sortDESC(); } },
        { "grouping", [&] { screen->groupedBy(); } },
        { "query", [&] {
             screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
             qx::RunLoop::main().advance(0.3);
             screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
         } },
    };
    for (auto& c : cases) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (refused ? ", refused" : ", connection dropped"));
            shown = {};
            if (refused)
                server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"查询服务暂停"}})", {} });
            else
                server.setFault(devserver::FaultKind::DropConnection, { "doReportQuery", -1 });
            size_t scripts = engineOf(screen->reportWebView()).scripts().size();
            c.act();
            ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }));
            settleAll();
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|查询服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            EXPECT_EQ(engineOf(screen->reportWebView()).scripts().size(), scripts) << "the grid was sent rows";
            EXPECT_EQ(screen->pagesText(), "2/334");
            EXPECT_EQ(processor->currentSort(), sort);
            EXPECT_EQ(processor->currentDir(), dir);
            EXPECT_EQ(processor->currentGroupField(), group);
            for (auto& alert : qx::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearFaults();
            server.clearCannedAnswers();
        }
    }
    actThenWaitForGridScript([&] { press(QXLandscapeReportViewController::ActionNext); });
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "30") << "the next page follows the rows shown";
    EXPECT_EQ(screen->pagesText(), "3/334");
}

TEST_F(ReportLandscapeScreenTest, ChartSwitchFollowsTheNamedGraphAndAlertsABrokenDraw)
{
    present(salesReport);
    auto& chart = engineOf(screen->graphWebView());
    chart.setAnswerForPrefix("drawReportChart(", "failure: no data");
    chart.finishLoad();
    EXPECT_FALSE(screen->graphLoadSuccess());

    screen->segmentChange(1);
    settleAll();
    EXPECT_FALSE(screen->isShowReportGrid());
    EXPECT_FALSE(screen->sureButton()->isEnabled());
    EXPECT_FALSE(screen->moreOperatorButton()->isEnabled());
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "图表数据已被破坏！|" });
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    EXPECT_FALSE(chart.navigate("command://focus%237dd8559a-b427-5502-8f09-b5f8514d018e"));
    settleAll();
    EXPECT_EQ(screen->currentGraphId(), Value("7dd8559a-b427-5502-8f09-b5f8514d018e"));
    EXPECT_EQ(server.requestsForAction("checkIsFocus").back().field("graphId"), "7dd8559a-b427-5502-8f09-b5f8514d018e");
    int before = screen->focusButton()->tag();
    screen->onFocusChange();
    settleAll();
    EXPECT_EQ(screen->focusButton()->tag(), 1 - before);
    auto action = server.requestsForAction(before == 0 ? "addPositionFocus" : "cancelPositionFocus");
    ASSERT_EQ(action.size(), 1u);
    EXPECT_EQ(action[0].field("tplType"), "4");

    screen->segmentChange(0);
    EXPECT_TRUE(screen->isShowReportGrid());
    EXPECT_TRUE(screen->sureButton()->isEnabled());
}

// A failed save puts the old title back and says why once: a refusal in the screen's alert with the
// server's message, a dropped connection in the sender's alert alone. (A dropped connection brought
// "保存失败" beside the sender's alert.)
TEST_F(ReportLandscapeScreenTest, AFailedSaveRestoresTheTitleAndSaysWhyOnce)
{
    present(salesReport);
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        shown = {};
        screen->onSaveReport();
        ASSERT_EQ(screen->sureButton()->tag(), 2);
        screen->inputTextField()->setText("我的查询");
        if (refused)
            server.setCannedAnswer({ "saveReportInstance", -1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"名称重复"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "saveReportInstance", -1 });
        screen->inputDone();
        EXPECT_EQ(screen->title(), "我的查询") << "the title shows while the save runs";
        ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }, 120));
        settleAll();
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "保存失败|名称重复" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        EXPECT_EQ(screen->title(), "销售业绩统计");
        EXPECT_EQ(screen->titleLabel()->text(), "销售业绩统计");
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        settleAll();
    }
}

// A report grouped from the start hands the grid its first page in groups, as every later page: the
// page's "LG" is answered with the groups of the rows it draws, and a group that reaches the page's
// edge while rows lie beyond it counts this page's rows, not the group's size.
TEST_F(ReportLandscapeScreenTest, AReportGroupedFromTheStartShowsItsFirstPageInGroupsCountedAsTheServerHoldsThem)
{
    present(demoReports::expenseReport, "费用明细");
    auto& grid = engineOf(screen->reportWebView());
    auto processor = screen->dataProcessor();
    auto first = server.requestsForAction("doReportQuery");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].field("groupBy"), "Department");
    EXPECT_EQ(first[0].field("start"), "0");

    // The groups of a page as lines "value (count)" or "value (本页 count 条)", and the whole result's
    // rows by department as the server holds them, read through a query without a page size.
    auto titles = [&] {
        std::vector<std::string> read;
        for (auto& group : processor->pageGroups().items())
            read.push_back(group.get("t").stringValue());
        return read;
    };
    std::map<std::string, int> sizes;
    auto all = QXReportDataProcessor::create();
    all->setReportTplId(Value(demoReports::expenseReport));
    all->setLimit(Value());
    bool read = false;
    all->loadDataWithFinishedBlock([&](const QXOutcome& outcome) { read = outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return read; }));
    for (auto& row : all->pageRows()) {
        for (auto& field : row->reportFields()) {
            if (field->fieldMap() == Value("Department"))
                ++sizes[field->displayText()];
        }
    }
    ASSERT_EQ(all->pageRows().size(), 40u);
    // Every line of a page either gives its group's size as the server holds it, or says it counts
    // the page's rows, which are fewer than or as many as the group holds.
    auto checkAgainstServer = [&](const std::string& page) {
        SCOPED_TRACE(page);
        size_t rowsInGroups = 0;
        for (auto& group : processor->pageGroups().items())
            rowsInGroups += group.get("r").count();
        EXPECT_EQ(rowsInGroups, processor->pageRows().size());
        for (auto& title : titles()) {
            std::string name = title.substr(0, title.find(" ("));
            ASSERT_TRUE(sizes.contains(name)) << title;
            std::string count = title.substr(title.find(" (") + 2);
            if (count.rfind("本页 ", 0) == 0)
                EXPECT_LE(std::stoi(count.substr(std::string("本页 ").size())), sizes[name]) << title;
            else
                EXPECT_EQ(std::stoi(count), sizes[name]) << title;
        }
    };

    EXPECT_FALSE(grid.navigate("command://LG"));
    ASSERT_GT(processor->pageGroups().count(), 1u);
    EXPECT_EQ(lastGridScript(), ReportPageText::loadGrid(processor->reportTplData(), processor->reportData(), ReportPageText::gridCells(processor->pageRows()), processor->pageGroups()));
    EXPECT_NE(lastGridScript().find(QXJavaScriptString::escape(processor->pageGroups().toJSON())), std::string::npos);
    checkAgainstServer("page 1");
    // The first page's first group begins the result; its last may go on.
    EXPECT_EQ(titles().back().find("本页"), titles().back().find(" (") + 2);

    actThenWaitForGridScript([&] { screen->actionButton(QXLandscapeReportViewController::ActionNext)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); });
    EXPECT_EQ(screen->pagesText(), "2/3");
    EXPECT_EQ(lastGridScript(), ReportPageText::loadData(processor->reportData(), Value("Department"), ReportPageText::gridCells(processor->pageRows()), processor->pageGroups()));
    checkAgainstServer("page 2");
    EXPECT_NE(titles().front().find("本页"), std::string::npos) << "the group the page begins in may have begun on page 1";

    actThenWaitForGridScript([&] { screen->actionButton(QXLandscapeReportViewController::ActionNext)->sendActionsForControlEvents(qx::ControlEventTouchUpInside); });
    EXPECT_EQ(screen->pagesText(), "3/3");
    checkAgainstServer("page 3");
    // The last page's last group ends the result; it counts this page's rows only when the page
    // begins in it too.
    if (titles().size() > 1) {
        EXPECT_EQ(titles().back().find("本页"), std::string::npos) << "the last page's last group ends the result";
    }

}

TEST_F(ReportLandscapeScreenTest, AFirstLoadFailureIsShownAndDataLinksOpenTheirScreens)
{
    present("no-such-report", "无");
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "加载失败|报表模板不存在！" });
    // The grid page still gets the template text, and a bare null for the rows.
    auto& grid = engineOf(screen->reportWebView());
    EXPECT_FALSE(grid.navigate("command://LG"));
    EXPECT_EQ(lastGridScript(), "loadGrid('(null)', null, '[]', '[]')");
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);

    // A report link opens another landscape screen, unwrapped; a link that does not parse opens nothing.
    EXPECT_FALSE(grid.navigate("command://dataLink#QX@#{\"linkType\":7"));
    settleAll();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(grid.navigate(R"(command://dataLink#QX@#{"linkType":3,"tplId":"r-2","title":"拜访","queryString":"[]"})"));
    settleAll();
    auto linked = std::dynamic_pointer_cast<QXLandscapeReportViewController>(screen->presentedViewController());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->title(), "拜访");
    EXPECT_EQ(linked->reportTplId(), Value("r-2"));
    EXPECT_EQ(linked->modalTransitionStyle(), qx::ModalTransitionStyle::CrossDissolve);
}

// A followed saved query opened landscape narrows the grid by the conditions the report has and
// names each condition of it that the report no longer has, which the query ran without.
TEST_F(ReportLandscapeScreenTest, ASavedQueryNamesTheConditionsTheReportNoLongerHas)
{
    const std::string shanghai = R"({"Id":"q-region","Operator":"select","DestValue":"中国|上海市"})";
    const std::string lost = R"({"Id":"区域","Operator":"0","DestValue":"华东"})";
    const std::string told = std::string(QXReportDataProcessor::leftOutConditionsTitle) + "|" + QXReportDataProcessor::leftOutConditionsMessage;
    struct Case {
        const char* name;
        std::string queryString;
        bool onlyShanghai;
        std::vector<std::string> alerts;
    };
    const Case cases[] {
        { "every condition is the report's", "[" + shanghai + "]", true, {} },
        { "one condition is lost", "[" + shanghai + "," + lost + "]", true, { told + "[区域 华东]" } },
        { "every condition is lost", "[" + lost + "]", false, { told + "[区域 华东]" } },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        size_t checks = server.requestsForAction("checkIsFocus").size();
        screen = std::make_shared<QXLandscapeReportViewController>();
        screen->setTitle("上海区域业绩");
        screen->setReportTplId(Value(salesReport));
        screen->setReportInstanceId(Value("saved-query"));
        screen->setQueryString(Value(test.queryString));
        opener->presentViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("checkIsFocus").size() > checks; }, 120));
        settleAll();

        EXPECT_EQ(alertTexts(), test.alerts);
        auto processor = screen->dataProcessor();
        if (test.onlyShanghai)
            EXPECT_LT(processor->totalReportDataCount(), 5000);
        else
            EXPECT_EQ(processor->totalReportDataCount(), 5000);
        ASSERT_FALSE(processor->pageRows().empty());
        for (auto& row : processor->pageRows()) {
            std::string region = row->valueForHeaderDic().get("区域").stringValue();
            if (test.onlyShanghai) {
                EXPECT_NE(region.find("上海市"), std::string::npos) << region;
            }
        }
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        opener->dismissViewControllerAnimated(false, nullptr);
        settleAll();
    }
}

// The window stands landscape while a landscape screen is in front, a linked landscape report
// included, and turns upright again when the last one closes.
TEST_F(ReportLandscapeScreenTest, TheWindowStaysTurnedWhileALandscapeScreenIsInFront)
{
    const qx::Rect upright(0, 0, 320, 568);
    const qx::Rect landscape(0, 0, 568, 320);
    EXPECT_EQ(window->frame(), upright);
    present(salesReport);
    EXPECT_EQ(window->frame(), landscape);
    auto& grid = engineOf(screen->reportWebView());
    EXPECT_FALSE(grid.navigate(R"(command://dataLink#QX@#{"linkType":3,"tplId":"r-2","title":"拜访","queryString":"[]"})"));
    settleAll();
    auto linked = screen->presentedViewController();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(window->frame(), landscape);
    EXPECT_EQ(linked->view()->frame(), landscape);
    screen->dismissViewControllerAnimated(false);
    settleAll();
    EXPECT_EQ(window->frame(), landscape);
    EXPECT_EQ(screen->view()->frame(), landscape);
    opener->dismissViewControllerAnimated(false);
    settleAll();
    EXPECT_EQ(window->frame(), upright);
    EXPECT_EQ(qx::Screen::mainScreen().interfaceOrientation(), qx::InterfaceOrientation::Portrait);
    EXPECT_EQ(opener->view()->frame(), upright);
}

TEST_F(ReportLandscapeScreenTest, TheBarsProgressRunsUntilTheGridHasDrawnOrAPageFailed)
{
    struct Case {
        const char* name;
        std::function<void(qx::RecordingWebEngine& grid)> step;
        bool running;
    };
    const Case cases[] = {
        { "drawn", [](qx::RecordingWebEngine& grid) { grid.setAnswerForPrefix("loadGrid(", "success"); grid.navigate("command://LG"); }, false },
        { "not drawn", [](qx::RecordingWebEngine& grid) { grid.setAnswerForPrefix("loadGrid(", "error"); grid.navigate("command://LG"); }, true },
        { "failed", [](qx::RecordingWebEngine& grid) { grid.failLoad(); }, false },
    };
    for (auto& c : cases) {
        present(salesReport);
        EXPECT_TRUE(screen->isShowingProgress()) << c.name;
        c.step(engineOf(screen->reportWebView()));
        EXPECT_EQ(screen->isShowingProgress(), c.running) << c.name;
        opener->dismissViewControllerAnimated(false);
        settleAll();
    }
}

TEST_F(ReportLandscapeScreenTest, TheColumnMenuAndThePageListActOnTheGrid)
{
    present(salesReport);
    auto& grid = engineOf(screen->reportWebView());
    EXPECT_FALSE(grid.navigate("command://detail#QX@#x#QX$#dataIndex#QX@#Amount"));

    // The column menu opens in the screen's view, under the bar, and acts on the tapped column.
    screen->moreOperatorButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    auto menu = screen->columnMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->superview().get(), screen->view().get());
    std::vector<std::string> titles;
    for (auto& item : menu->items())
        titles.push_back(item->title);
    EXPECT_EQ(titles, (std::vector<std::string> { "冻结此列", "按此列升序排序", "按此列降序排序", "按此列分组" }));
    ASSERT_TRUE(menu->tapItemWithTitle("冻结此列"));
    EXPECT_EQ(lastGridScript(), "lock('Amount')");
    EXPECT_EQ(menu->superview(), nullptr) << "a chosen item closes the menu";
    screen->moreOperatorButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(screen->columnMenu()->items()[0]->title, "解冻此列");
    ASSERT_TRUE(screen->columnMenu()->tapItemWithTitle("按此列升序排序"));
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("sort"), "Amount");
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("dir"), "ASC");

    // The page list offers every page over a clear cover; choosing one fetches it and closes both.
    screen->actionButton(QXLandscapeReportViewController::ActionPageList)->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    auto list = screen->selectMenuView();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->superview(), nullptr);
    EXPECT_NE(screen->coverView(), nullptr);
    auto pages = screen->selectMenuTexts();
    ASSERT_EQ(pages.size(), 334u);
    EXPECT_EQ(pages[0], "第 1 页");
    EXPECT_EQ(pages[333], "第 334 页");
    // The page-list button sits in the action bar at the bottom, so the list opens upward, ending at
    // the button's top, no higher than the bar.
    qx::RunLoop::main().advance(0.5);
    EXPECT_NEAR(list->frame().maxY(), QXLandscapeReportViewController::landscapeSize().height - QXLandscapeReportViewController::actionBarHeight, 0.5);
    EXPECT_GE(list->frame().minY(), QXLandscapeReportViewController::barHeight + 5 - 0.5);
    // Grown to its height, the list shows a row in every 40 points of it, not only the rows that
    // fitted the list as it started opening.
    EXPECT_GE(list->visibleCells().size(), static_cast<size_t>(list->frame().height() / 40));
    screen->selectMenuRow(2);
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "30");
    EXPECT_EQ(screen->pagesText(), "3/334");
    EXPECT_EQ(list->superview(), nullptr);
    EXPECT_EQ(screen->coverView(), nullptr);
}

TEST_F(ReportLandscapeScreenTest, ConditionEditorsWriteTheirValueIntoTheRow)
{
    present(salesReport);
    auto control = std::make_shared<qx::View>(qx::Rect(100, 120, 200, 30));
    screen->view()->addSubview(control);
    std::vector<std::pair<Value, Value>> written;
    auto writer = [&](const Value& value, const Value& code) { written.emplace_back(value, code); };

    // A choice: dictionaries show and write their "Name"; an operator label brings its code.
    screen->editCondition(control, "部门", Value(), QXLandscapeReportViewController::EditChoice,
        Value::fromJSON(R"([{"Name":"销售部","Id":"d1"},"大于"])"), writer);
    EXPECT_EQ(screen->selectMenuTexts(), (std::vector<std::string> { "销售部", "大于" }));
    screen->selectMenuRow(0);
    screen->editCondition(control, "金额", Value(), QXLandscapeReportViewController::EditChoice, Value::fromJSON(R"(["大于"])"), writer);
    screen->selectMenuRow(0);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], std::make_pair(Value("销售部"), Value()));
    EXPECT_EQ(written[1], std::make_pair(Value("大于"), Value(">")));
    EXPECT_EQ(screen->selectMenuView()->superview(), nullptr);
    // An empty list opens nothing.
    screen->editCondition(control, "部门", Value(), QXLandscapeReportViewController::EditChoice, Value::fromJSON("[]"), writer);
    EXPECT_EQ(screen->selectMenuView()->superview(), nullptr);
    EXPECT_EQ(screen->coverView(), nullptr);

    // A date: the old day at midnight, written with its time; an unreadable old value starts today
    // at midnight, and so does an empty one, which writes today at 00:00, never the time of day;
    // cancelling writes nothing.
    written.clear();
    screen->editCondition(control, "日期", Value("2026-03-05"), QXLandscapeReportViewController::EditDate, Value(), writer);
    ASSERT_NE(screen->dateSelectWindow()->superview(), nullptr);
    EXPECT_EQ(screen->datePicker()->date().format("yyyy-MM-dd HH:mm"), "2026-03-05 00:00");
    screen->selectDateDone();
    EXPECT_EQ(screen->dateSelectWindow()->superview(), nullptr);
    screen->editCondition(control, "日期", Value("05/03/2026"), QXLandscapeReportViewController::EditDate, Value(), writer);
    EXPECT_EQ(screen->datePicker()->date().format("yyyy-MM-dd HH:mm:ss"), qx::Date::now().startOfDay().format("yyyy-MM-dd HH:mm:ss"));
    screen->cancelSelectDate();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(Value("2026-03-05T00:00:00"), Value()));
    screen->editCondition(control, "日期", Value(), QXLandscapeReportViewController::EditDate, Value(), writer);
    screen->selectDateDone();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], std::make_pair(Value(qx::Date::now().format("yyyy-MM-dd") + "T00:00:00"), Value()));

    // A text: the input opens on the old value; the query button finishes it and goes back to
    // running the query. A tap on the cover leaves without writing.
    written.clear();
    screen->editCondition(control, "客户", Value("华东"), QXLandscapeReportViewController::EditText, Value(), writer);
    EXPECT_EQ(screen->inputTextField()->text(), "华东");
    EXPECT_EQ(screen->sureButton()->tag(), 2);
    screen->inputTextField()->setText("华南");
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(written, (std::vector<std::pair<Value, Value>> { { Value("华南"), Value() } }));
    EXPECT_EQ(screen->sureButton()->tag(), 1);
    screen->onSaveReport();
    ASSERT_NE(screen->coverView(), nullptr);
    // A finger on the cover between the input window and the landscape keyboard.
    EXPECT_EQ(qx::Keyboard::shared().frame(), qx::Rect(0, 320 - qx::Keyboard::defaultLandscapeHeight, 568, qx::Keyboard::defaultLandscapeHeight));
    window->tap(qx::Point(300, 135));
    settleAll();
    EXPECT_EQ(screen->sureButton()->tag(), 0) << "leaving the title input brings back the query panel's button";
    EXPECT_EQ(screen->coverView(), nullptr);
    EXPECT_EQ(written.size(), 1u);
}

// The return key finishes the text input as the query button does, whichever input is open and on
// either side of the segment: on the chart side, where the query button is off, the return key is
// the only way to finish a saved query's title. A value typed for a condition goes into its row; a
// title names the saved query, which the history then lists.
TEST_F(ReportLandscapeScreenTest, TheReturnKeyFinishesEitherInputOnEitherSide)
{
    present(salesReport);
    auto control = std::make_shared<qx::View>(qx::Rect(100, 120, 200, 30));
    screen->view()->addSubview(control);
    struct Case {
        const char* what;
        long side;
        bool title;
        const char* typed;
    } cases[] = {
        { "a condition's value on the grid side", 0, false, "华南" },
        { "a saved query's title on the grid side", 0, true, "华南客户" },
        { "a condition's value on the chart side", 1, false, "华北" },
        { "a saved query's title on the chart side", 1, true, "华北图表" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        screen->segmentChange(test.side);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settleAll();
        bool queryButtonOn = test.side == 0;
        ASSERT_EQ(screen->sureButton()->isEnabled(), queryButtonOn);
        std::vector<std::pair<Value, Value>> written;
        size_t saves = server.requestsForAction("saveReportInstance").size();
        if (test.title)
            screen->onSaveReport();
        else
            screen->editCondition(control, "客户", Value(), QXLandscapeReportViewController::EditText, Value(),
                [&](const Value& value, const Value& code) { written.emplace_back(value, code); });
        ASSERT_EQ(screen->sureButton()->tag(), 2);
        ASSERT_TRUE(screen->inputTextField()->isFirstResponder()) << "the input does not have the keyboard";

        window->insertText(test.typed);
        window->pressReturn();
        settleAll();
        EXPECT_EQ(screen->coverView(), nullptr) << "the input is still open";
        EXPECT_FALSE(screen->inputTextField()->isFirstResponder());
        EXPECT_EQ(screen->sureButton()->isEnabled(), queryButtonOn);
        if (!test.title) {
            EXPECT_EQ(written, (std::vector<std::pair<Value, Value>> { { Value(test.typed), Value() } }));
            EXPECT_EQ(screen->sureButton()->tag(), 1);
            continue;
        }
        EXPECT_EQ(screen->sureButton()->tag(), 0);
        EXPECT_EQ(screen->title(), test.typed);
        EXPECT_EQ(screen->titleLabel()->text(), test.typed);
        ASSERT_TRUE(waitFor([&] {
            auto hud = QXProgressHUDView::HUDForView(*screen->view());
            return hud && hud->labelText() == "已加入查询历史";
        }, 120)) << "no completion shown";
        ASSERT_EQ(server.requestsForAction("saveReportInstance").size(), saves + 1);
        EXPECT_EQ(server.requestsForAction("saveReportInstance").back().field("name"), test.typed);
        auto& history = screen->dataProcessor()->historyListData();
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](auto& entry) { return entry->name() == Value(test.typed); }))
            << "the saved query is not in the history";
        EXPECT_EQ(screen->focusButton()->tag(), 0) << "the new saved query is not followed";
        QXProgressHUD::hudDismiss();
        settleAll();
    }
}

TEST_F(ReportLandscapeScreenTest, TheQueryPanelOpensUnderTheBarRunsTheQueryAndCloses)
{
    present(salesReport);
    double height = QXLandscapeReportViewController::landscapeSize().height;
    auto panel = screen->conditionInputView();
    EXPECT_EQ(panel->frame().minY(), height) << "parked below the screen";

    // Open: the bar keeps only the close button, the title "筛选" and the button that runs the query.
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().advance(0.3);
    EXPECT_TRUE(screen->isConditionInputViewShown());
    EXPECT_EQ(panel->frame().minY(), QXLandscapeReportViewController::barHeight);
    EXPECT_EQ(screen->sureButton()->tag(), 1);
    EXPECT_EQ(screen->sureButton()->frame().minX(), QXLandscapeReportViewController::landscapeSize().width - 44);
    EXPECT_EQ(screen->backButton()->tag(), 1);
    EXPECT_EQ(screen->titleLabel()->text(), "筛选");
    EXPECT_TRUE(screen->segment()->isHidden());
    EXPECT_TRUE(screen->focusButton()->isHidden());
    EXPECT_FALSE(screen->sureButton()->isHidden());

    // Run: the query goes from offset 0, the panel closes at once and the bar comes back.
    size_t queries = server.requestsForAction("doReportQuery").size();
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_FALSE(screen->isConditionInputViewShown());
    EXPECT_EQ(screen->sureButton()->tag(), 0);
    EXPECT_EQ(screen->titleLabel()->text(), "销售业绩统计");
    EXPECT_FALSE(screen->segment()->isHidden());
    settleAll();
    ASSERT_EQ(server.requestsForAction("doReportQuery").size(), queries + 1);
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "0");
    EXPECT_EQ(panel->frame().minY(), height);

    // The close button with the panel open only closes it: no query and the screen stays.
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    screen->backButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settleAll();
    EXPECT_FALSE(screen->isConditionInputViewShown());
    EXPECT_EQ(screen->backButton()->tag(), 0);
    EXPECT_EQ(server.requestsForAction("doReportQuery").size(), queries + 1);
    EXPECT_EQ(opener->presentedViewController(), screen);
}

// The panel lists the report's query conditions as the shared condition rows; a value typed for
// a row through the screen's own text input reaches the query the panel runs. One tap on the query
// button while the value is typed finishes it and runs the query, as a tap acts on every other
// screen while a text is typed.
TEST_F(ReportLandscapeScreenTest, TheQueryPanelListsTheConditionRowsAndRunsWhatWasTyped)
{
    present(salesReport);
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().advance(0.3);
    auto panel = screen->conditionInputView();
    ASSERT_GE(panel->numberOfRowsInSection(0), 5);
    window->layoutNow();
    auto first = std::dynamic_pointer_cast<QXReportQueryTableViewCell>(panel->cellForRow(qx::IndexPath(0, 0)));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->valueLabelStart());
    first->valueLabelStart()->action()(*first->valueLabelStart());
    ASSERT_EQ(screen->sureButton()->tag(), 2) << "the row's edit opened the screen's text input";
    screen->inputTextField()->setText("南");
    size_t queries = server.requestsForAction("doReportQuery").size();
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_EQ(screen->coverView(), nullptr) << "the input is still open";
    EXPECT_FALSE(screen->isConditionInputViewShown()) << "the panel stayed open: the tap only finished the value";
    EXPECT_EQ(screen->sureButton()->tag(), 0);
    settleAll();
    ASSERT_EQ(server.requestsForAction("doReportQuery").size(), queries + 1);
    EXPECT_NE(server.requestsForAction("doReportQuery").back().field("queryString").find(R"({"Id":"q-customer","Operator":"like","DestValue":"南"})"),
        std::string::npos)
        << server.requestsForAction("doReportQuery").back().field("queryString");
}

TEST_F(ReportLandscapeScreenTest, AReportThatNeedsConditionsOpensTheQueryPanel)
{
    present("c4eb10b9-6fa3-5682-b908-e72ffa171f82", "客户拜访记录");
    EXPECT_TRUE(screen->isConditionInputViewShown());
    ASSERT_EQ(alertTexts().size(), 1u);
    EXPECT_EQ(alertTexts()[0].rfind("加载失败|请输入查询条件", 0), 0u) << alertTexts()[0];
}

// A follow acts only on what is shown. On the chart side the follow button takes taps only while the
// page shows a graph it has named for the chart data it was last given: not before it has named one,
// not on the empty state of a query without rows (whose chart data hold no graph, however late the
// page's name of the graph before comes), and a tap there sends nothing. The grid side follows the
// report whatever the charts hold. (The chart side followed the graph of the query before, or the
// report in a graph's place.)
TEST_F(ReportLandscapeScreenTest, TheChartSideFollowsOnlyAGraphItShows)
{
    present(salesReport);
    auto& chart = engineOf(screen->graphWebView());
    chart.setAnswerForPrefix("drawReportChart(", "success");
    chart.finishLoad();
    settleAll();
    auto processor = screen->dataProcessor();
    auto follows = [&] { return server.requestsForAction("addPositionFocus").size() + server.requestsForAction("cancelPositionFocus").size(); };
    auto lastFollowedGraph = [&] {
        auto requests = server.requests();
        auto last = std::find_if(requests.rbegin(), requests.rend(), [](auto& request) { return request.action == "addPositionFocus" || request.action == "cancelPositionFocus"; });
        return last == requests.rend() ? std::string("(none)") : last->field("graphId");
    };
    const std::string graph = "7dd8559a-b427-5502-8f09-b5f8514d018e";

    screen->segmentChange(1);
    settleAll();
    EXPECT_FALSE(screen->focusButton()->isEnabled()) << "no graph named yet";
    screen->onFocusChange();
    settleAll();
    EXPECT_EQ(follows(), 0u) << "the report was followed in the graph's place";

    EXPECT_FALSE(chart.navigate("command://focus%23" + graph));
    settleAll();
    EXPECT_TRUE(screen->chartShowsGraph());
    EXPECT_TRUE(screen->focusButton()->isEnabled());

    // A query that matches no row: the page draws its empty state.
    processor->setQueryString(Value(R"([{"Id":"q-amount","Operator":">=","DestValue":"99999999"}])"));
    bool done = false;
    processor->startFilterWithFinishedBlock([&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 120));
    settleAll();
    ASSERT_EQ(chart.scripts().size(), 2u) << "the chart was not drawn again";
    EXPECT_FALSE(processor->holdsGraph(Value(graph)));
    EXPECT_FALSE(screen->chartShowsGraph());
    EXPECT_FALSE(screen->focusButton()->isEnabled()) << "the empty chart offers a follow";
    EXPECT_FALSE(chart.navigate("command://focus%23" + graph)) << "the page's name of the graph before";
    settleAll();
    EXPECT_FALSE(screen->focusButton()->isEnabled());
    screen->onFocusChange();
    settleAll();
    EXPECT_EQ(follows(), 0u) << "a graph not in this query's charts was followed";

    // The grid side follows the report itself.
    screen->segmentChange(0);
    settleAll();
    EXPECT_TRUE(screen->focusButton()->isEnabled());
    screen->onFocusChange();
    settleAll();
    ASSERT_EQ(follows(), 1u);
    EXPECT_EQ(lastFollowedGraph(), "");

    // Every row again: the page names a graph of the new data, and the follow names it.
    processor->setQueryString(Value("[]"));
    done = false;
    processor->startFilterWithFinishedBlock([&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 120));
    settleAll();
    screen->segmentChange(1);
    settleAll();
    EXPECT_FALSE(screen->focusButton()->isEnabled());
    EXPECT_FALSE(chart.navigate("command://focus%23" + graph));
    settleAll();
    EXPECT_TRUE(screen->focusButton()->isEnabled());
    size_t before = follows();
    screen->onFocusChange();
    settleAll();
    ASSERT_EQ(follows(), before + 1);
    EXPECT_EQ(lastFollowedGraph(), graph);
}

// The chart page draws the processor's chart data again whenever they change: after a query by the
// grade 优 it shows that query's totals, not every row's, whether the chart is chosen after the
// answer came or stood in front when it came; new data the page cannot draw are told as the first
// drawing's are. (The chart kept what it drew when its page loaded, under any later query.)
TEST_F(ReportLandscapeScreenTest, TheChartDrawsTheChartDataOfTheQueryItStandsUnder)
{
    struct Case {
        const char* what;
        bool chartInFrontWhileAsked;
        const char* answer;
        std::vector<std::string> alerts;
    } cases[] = {
        { "the chart chosen after the query's answer", false, "success", {} },
        { "the chart in front when the answer came", true, "success", {} },
        { "the chart in front when data it cannot draw came", true, "failure: no data", { "图表数据已被破坏！|" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        present(salesReport);
        auto& chart = engineOf(screen->graphWebView());
        chart.setAnswerForPrefix("drawReportChart(", "success");
        chart.finishLoad();
        ASSERT_EQ(chart.scripts().size(), 1u);
        auto processor = screen->dataProcessor();
        const Value everyRow = processor->graphData();

        processor->setQueryString(Value(R"([{"Id":"q-grade","Operator":"select","DestValue":"优"}])"));
        size_t asked = server.requestsForAction("getGraphData").size();
        screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        qx::RunLoop::main().advance(0.3);
        chart.setAnswerForPrefix("drawReportChart(", test.answer);
        screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
        if (test.chartInFrontWhileAsked)
            screen->segmentChange(1);
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getGraphData").size() > asked; }, 120));
        settleAll();
        EXPECT_NE(server.requestsForAction("getGraphData").back().field("queryString").find("优"), std::string::npos);
        ASSERT_NE(processor->graphData(), everyRow) << "the query's chart data are every row's";
        if (!test.chartInFrontWhileAsked) {
            screen->segmentChange(1);
            settleAll();
        }
        ASSERT_EQ(chart.scripts().size(), 2u) << "the chart was not drawn again";
        EXPECT_EQ(chart.scripts().back(), "drawReportChart('" + processor->graphData().stringValue() + "','" + processor->reportTplData().stringValue() + "')");
        EXPECT_EQ(screen->graphLoadSuccess(), std::string(test.answer) == "success");
        EXPECT_EQ(alertTexts(), test.alerts);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        opener->dismissViewControllerAnimated(false);
        settleAll();
    }
}

// 图表 tapped before the chart page has loaded (a busy machine, a quick tap) is no broken chart: the
// bar's progress runs until the page has loaded and drawn the processor's chart data, and only a
// drawing that then fails is told. (The switch alerted "图表数据已被破坏！" at once.)
TEST_F(ReportLandscapeScreenTest, TheChartChosenBeforeItsPageHasLoadedIsDrawnWhenItHas)
{
    struct Case {
        const char* what;
        const char* answer;
        std::vector<std::string> alerts;
    } cases[] = {
        { "a drawing that succeeds", "success", {} },
        { "a drawing that fails", "failure: no data", { "图表数据已被破坏！|" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        present(salesReport);
        auto& grid = engineOf(screen->reportWebView());
        grid.setAnswerForPrefix("loadGrid(", "success");
        EXPECT_FALSE(grid.navigate("command://LG"));
        ASSERT_FALSE(screen->isShowingProgress());
        auto& chart = engineOf(screen->graphWebView());

        // A finger on the segment's right half, "图表".
        auto segment = screen->segment();
        qx::Rect shown = segment->convertRectTo(segment->bounds(), window.get());
        window->tap(qx::Point(shown.x() + shown.width() * 0.75, shown.midY()));
        settleAll();
        ASSERT_FALSE(screen->isShowReportGrid());
        EXPECT_TRUE(alertTexts().empty()) << "a chart page still loading was told as broken";
        EXPECT_TRUE(screen->isShowingProgress());
        EXPECT_TRUE(chart.scripts().empty());

        chart.setAnswerForPrefix("drawReportChart(", test.answer);
        chart.finishLoad();
        settleAll();
        ASSERT_EQ(chart.scripts().size(), 1u);
        auto processor = screen->dataProcessor();
        EXPECT_EQ(chart.scripts()[0], "drawReportChart('" + processor->graphData().stringValue() + "','" + processor->reportTplData().stringValue() + "')");
        EXPECT_FALSE(screen->isShowingProgress());
        EXPECT_EQ(alertTexts(), test.alerts);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        opener->dismissViewControllerAnimated(false);
        settleAll();
    }
}

// The bar stands in front of the text input and its cover, so its controls take taps while a text is
// typed. Each such tap finishes the input first, as the return key does, then acts: a condition's
// value reaches its row, a title names the saved query, and nothing comes in front of an open input.
// (Save emptied the field into a title input and dropped the value; the segment brought the chart
// over the open input; follow, the column menu and close acted as if nothing were typed.)
TEST_F(ReportLandscapeScreenTest, ATapOnTheBarWhileTypingFinishesTheInputThenActs)
{
    present(salesReport);
    auto& chart = engineOf(screen->graphWebView());
    chart.setAnswerForPrefix("drawReportChart(", "success");
    chart.finishLoad();
    auto control = std::make_shared<qx::View>(qx::Rect(100, 120, 200, 30));
    screen->view()->addSubview(control);
    std::vector<Value> written;
    auto typeValue = [&] {
        screen->editCondition(control, "客户", Value(), QXLandscapeReportViewController::EditText, Value(), [&](const Value& value, const Value&) { written.push_back(value); });
    };
    auto typeTitle = [&] { screen->saveButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside); };
    auto centre = [&](const std::shared_ptr<qx::View>& view) { return view->convertRectTo(view->bounds(), window.get()).center(); };
    auto followed = [&] {
        EXPECT_TRUE(waitFor([&] { return server.requestsForAction("addPositionFocus").size() + server.requestsForAction("cancelPositionFocus").size() > 0; }, 120))
            << "follow did not act";
        settleAll();
    };
    auto savedAs = [&](const char* name) {
        EXPECT_TRUE(waitFor([&] { return !server.requestsForAction("saveReportInstance").empty(); }, 120));
        settleAll();
        auto saves = server.requestsForAction("saveReportInstance");
        EXPECT_FALSE(saves.empty() || saves.back().field("name") != name) << "the title typed was not saved";
        EXPECT_EQ(screen->title(), name);
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* typed;
        std::function<qx::Point()> tapped;
        std::function<void(const char* typed)> acted;
    } cases[] = {
        { "save while a value is typed", typeValue, "华南", [&] { return centre(screen->saveButton()); },
            [&](const char* typed) {
                EXPECT_EQ(written, std::vector<Value> { Value(typed) });
                EXPECT_EQ(screen->inputTextField()->tag(), 1) << "the title input did not open";
                EXPECT_EQ(screen->inputTextField()->text(), "");
                EXPECT_EQ(screen->sureButton()->tag(), 2);
            } },
        { "图表 while a value is typed", typeValue, "华北",
            [&] {
                qx::Rect shown = screen->segment()->convertRectTo(screen->segment()->bounds(), window.get());
                return qx::Point(shown.x() + shown.width() * 0.75, shown.midY());
            },
            [&](const char* typed) {
                EXPECT_EQ(written, std::vector<Value> { Value(typed) });
                EXPECT_FALSE(screen->isShowReportGrid());
                EXPECT_EQ(screen->coverView(), nullptr) << "the chart came in front of an open input";
                EXPECT_FALSE(screen->inputTextField()->isFirstResponder());
                screen->segment()->setSelectedSegmentIndex(0);
                screen->segmentChange(0);
            } },
        { "follow while a value is typed", typeValue, "华东", [&] { return centre(screen->focusButton()); },
            [&](const char* typed) {
                EXPECT_EQ(written, std::vector<Value> { Value(typed) });
                EXPECT_EQ(screen->coverView(), nullptr);
                followed();
            } },
        { "follow while a title is typed", typeTitle, "华东客户", [&] { return centre(screen->focusButton()); },
            [&](const char* typed) {
                savedAs(typed);
                followed();
            } },
        { "the column menu while a title is typed", typeTitle, "华东金额", [&] { return centre(screen->moreOperatorButton()); },
            [&](const char* typed) {
                savedAs(typed);
                auto menu = screen->columnMenu();
                EXPECT_TRUE(menu && menu->superview()) << "the column menu did not open";
                if (menu)
                    menu->removeFromSuperview();
            } },
        { "close while a value is typed in the query panel",
            [&] {
                screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
                qx::RunLoop::main().advance(0.3);
                typeValue();
            },
            "华中", [&] { return centre(screen->backButton()); },
            [&](const char* typed) {
                EXPECT_EQ(written, std::vector<Value> { Value(typed) });
                EXPECT_FALSE(screen->isConditionInputViewShown());
                EXPECT_EQ(opener->presentedViewController(), screen);
            } },
    };
    EXPECT_FALSE(engineOf(screen->reportWebView()).navigate("command://detail#QX@##QX$#dataIndex#QX@#Amount"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        written.clear();
        server.clearRequests();
        test.open();
        ASSERT_TRUE(screen->inputTextField()->isFirstResponder()) << "the input does not have the keyboard";
        ASSERT_NE(screen->coverView(), nullptr);
        window->insertText(test.typed);
        window->tap(test.tapped());
        settleAll();
        test.acted(test.typed);
        // Whatever the tap opened is left as a tap on the cover leaves it.
        if (screen->coverView())
            window->tap(qx::Point(300, 135));
        QXProgressHUD::hudDismiss();
        settleAll();
    }
}

// Saving under the conditions of a query already saved replaces that entry: the save deletes it,
// then saves the new title. A follow tapped while such a title is typed finishes the input first and
// then follows the query that stands after the save, the one just saved with its conditions, never
// the entry the save deleted. (The follow named the deleted entry, which the followed items listed as
// 未命名 and opened without its conditions.)
TEST_F(ReportLandscapeScreenTest, AFollowTappedWhileANewTitleIsTypedFollowsTheQuerySavedByIt)
{
    present(salesReport);
    auto processor = screen->dataProcessor();
    processor->setQueryString(Value(R"([{"Id":"q-grade","Operator":"select","DestValue":"优"}])"));
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    qx::RunLoop::main().advance(0.3);
    size_t queried = server.requestsForAction("doReportQuery").size();
    screen->sureButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() > queried; }, 120));
    settleAll();
    auto centre = [&](const std::shared_ptr<qx::View>& view) { return view->convertRectTo(view->bounds(), window.get()).center(); };

    // The first title, finished by the return key.
    window->tap(centre(screen->saveButton()));
    ASSERT_TRUE(screen->inputTextField()->isFirstResponder());
    window->insertText("TA1");
    screen->inputTextField()->returnKeyPressed();
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("saveReportInstance").empty(); }, 120));
    settleAll();
    settleAll();
    const Value first = processor->reportInstanceId();
    ASSERT_TRUE(first.isString() && !first.stringValue().empty());

    // The second, under the same conditions, finished by the follow button.
    server.clearRequests();
    window->tap(centre(screen->saveButton()));
    ASSERT_TRUE(screen->inputTextField()->isFirstResponder());
    window->insertText("TB2");
    window->tap(centre(screen->focusButton()));
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("addPositionFocus").empty(); }, 120)) << "follow did not act";
    settleAll();
    auto deletions = server.requestsForAction("deleteReportInstance");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].field("ids"), first.stringValue());
    auto saves = server.requestsForAction("saveReportInstance");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].field("name"), "TB2");
    const Value second = processor->reportInstanceId();
    ASSERT_TRUE(second.isString() && !second.stringValue().empty());
    EXPECT_NE(second, first);
    auto follows = server.requestsForAction("addPositionFocus");
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].field("instanceId"), second.stringValue()) << "the follow names the entry the save deleted";
    for (auto& check : server.requestsForAction("checkIsFocus"))
        EXPECT_NE(check.field("instanceId"), first.stringValue()) << "the follow asked about the entry the save deleted";
    EXPECT_EQ(screen->focusButton()->tag(), 1) << "the button does not show the saved query followed";
    EXPECT_EQ(screen->title(), "TB2");
}
