// The portrait report screen, its grid and its temporary folder over the development server on the
// virtual clock: paging, pinned rows, the action menu, picking into the folder and filling a form
// from it, and the bar menu's requests.
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXLabel.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXThinProgressBar.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "report/QXBounceMenuItem.h"
#include "report/QXBounceMenuView.h"
#include "report/QXReportChartViewController.h"
#include "report/QXReportDataRender.h"
#include "report/QXReportDataViewController.h"
#include "report/QXReportSettingViewController.h"
#include "report/QXReportTableViewCell.h"
#include "report/QXTempFolderViewController.h"
#include "report/query/QXFilterHistoryRender.h"
#include "report/query/QXFilterHistoryViewController.h"
#include "report/query/QXReportFilterViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportListCellModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportOperator.h"
#include "report/model/ReportText.h"
#include "tests/net/ServerTestFixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include "tests/report/DemoReports.h"

using qx::Value;

using demoReports::salesReport;
using demoReports::visitsReport;
using demoReports::stockReport;
using demoReports::alertTexts;

class ReportPortraitScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        opener = std::make_shared<qx::ViewController>();
        window->setRootViewController(opener);
        QXProgressHUD::setCurrentViewControllerSource([this]() -> std::shared_ptr<qx::ViewController> {
            std::shared_ptr<qx::ViewController> top = opener;
            while (top && top->presentedViewController())
                top = top->presentedViewController();
            return top;
        });
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        QXScreenRegistry::unregisterAll();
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
        settle();
    }

    // Presents the report screen and waits for its first page.
    void present(const char* tplId, std::function<void(QXReportDataViewController&)> configure = nullptr)
    {
        screen = std::make_shared<QXReportDataViewController>();
        screen->setReportTplId(Value(tplId));
        if (configure)
            configure(*screen);
        opener->presentViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("doReportQuery").empty(); }, 120));
        settleAll();
        // The one-time guide covers the window on the first report screen.
        if (auto guide = screen->guidePage())
            screen->guidePageTaped();
    }

    std::shared_ptr<QXReportDataRender> grid() { return screen->dataRender(); }
    std::shared_ptr<qx::TableView> table() { return grid()->reportTableView(); }
    std::shared_ptr<QXReportDataProcessor> processor() { return grid()->dataProcessor(); }
    // The recording engine of a chart screen's page, answering the page's drawing as drawn.
    static qx::RecordingWebEngine& drawingEngine(QXReportChartViewController& chart)
    {
        auto& engine = static_cast<qx::RecordingWebEngine&>(chart.webView()->engine());
        engine.setAnswerForPrefix("drawReportChart(", "success");
        return engine;
    }

    void nextPage()
    {
        ASSERT_TRUE(table()->refreshFooter());
        size_t before = server.requestsForAction("doReportQuery").size();
        table()->refreshFooter()->sendActionsForControlEvents(qx::ControlEventValueChanged);
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() > before; }, 120));
        settleAll();
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> opener;
    std::shared_ptr<QXReportDataViewController> screen;
};

TEST_F(ReportPortraitScreenTest, LoadsTheFirstPagePagesOnAndRenewsTheFooterAfterANotifiedReload)
{
    present(stockReport);
    EXPECT_EQ(screen->title(), "库存汇总表") << "a screen without a title takes the template's name";
    EXPECT_EQ(grid()->dataCount(), 15);
    EXPECT_EQ(grid()->total(), 20);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 15);
    auto first = processor()->reportDataArray()[0];
    EXPECT_EQ(table()->rectForRow(qx::IndexPath(0, 0)).height(), first->height() + 60);
    EXPECT_TRUE(table()->refreshHeader());

    nextPage();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "15");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
    EXPECT_FALSE(table()->refreshFooter()) << "everything is loaded";

    // A form submitted elsewhere reloads the first page; paging must work again without a new appearance.
    qx::NotificationCenter::defaultCenter().post("formDataSubmitDone");
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").back().field("start") == "0"; }, 120));
    settleAll();
    EXPECT_EQ(table()->numberOfRowsInSection(0), 15);
    ASSERT_TRUE(table()->refreshFooter()) << "the footer comes back with the reloaded first page";
    nextPage();
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
}

// A flick over the loaded rows and back: the list keeps a few cells and gives them row after row,
// each showing its own row's values at the row's own height.
TEST_F(ReportPortraitScreenTest, AFlickReusesAFewCellsForEveryRow)
{
    present(salesReport);
    auto rows = processor()->reportDataArray();
    ASSERT_GE(rows.size(), 10u);
    auto list = table();
    double end = list->contentSize().height - list->bounds().height();
    ASSERT_GT(end, 0);
    std::set<const QXReportTableViewCell*> cells;
    size_t mostShown = 0;
    std::set<long> seen;
    auto look = [&](double offset) {
        list->setContentOffset(qx::Point(0, offset));
        auto shown = list->indexPathsForVisibleRows();
        mostShown = std::max(mostShown, shown.size());
        for (auto& path : shown) {
            auto cell = std::dynamic_pointer_cast<QXReportTableViewCell>(list->cellForRow(path));
            ASSERT_TRUE(cell);
            cells.insert(cell.get());
            seen.insert(path.row);
            const auto& row = rows[static_cast<size_t>(path.row)];
            EXPECT_EQ(cell->reportLineModel(), row);
            EXPECT_EQ(cell->reportContentView()->valueLabels()[0]->text(), row->reportFields()[0]->displayText());
            EXPECT_EQ(cell->frame().height(), row->height() + QXReportDataRender::rowPadding);
        }
    };
    for (double offset = 0; offset < end; offset += 150)
        look(offset);
    for (double offset = end; offset > 0; offset -= 150)
        look(offset);
    EXPECT_EQ(seen.size(), rows.size()) << "every loaded row was shown";
    EXPECT_LE(cells.size(), mostShown + 1) << "cells are reused, not made per row";
}

// A query's result shows from its first row, wherever the list had been scrolled before.
TEST_F(ReportPortraitScreenTest, AQueryResultShowsFromItsFirstRow)
{
    present(stockReport);
    nextPage();
    table()->setContentOffset(qx::Point(0, 1500));
    grid()->redrawAfterQuery()();
    EXPECT_EQ(table()->contentOffset().y, -table()->contentInset().top);
    EXPECT_TRUE(table()->cellForRow(qx::IndexPath(0, 0))) << "the first row is on screen";
}

TEST_F(ReportPortraitScreenTest, PinnedRowsOpenThePaneLeaveTheListAndAllComeBackOnReappearance)
{
    present(salesReport, [](QXReportDataViewController& s) { s.setTitle("销售业绩统计"); });
    EXPECT_EQ(screen->title(), "销售业绩统计");
    auto render = grid();
    auto lines = processor()->reportDataArray();
    ASSERT_GE(lines.size(), 3u);
    double height = render->bounds().height();

    render->frozenChangeWithReportLine(lines[0]);
    settleAll();
    auto pane = render->frozenListTableView();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_NEAR(pane->frame().height(), std::min(height * 0.5, lines[0]->height()), 1e-6);
    EXPECT_EQ(table()->rectForRow(qx::IndexPath(0, 0)).height(), 0) << "a pinned row leaves the main list";
    EXPECT_EQ(pane->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(table()->refreshHeader()) << "no pull-down while the pane is open";
    EXPECT_NEAR(table()->frame().y(), pane->frame().height() + 10, 1e-6);
    EXPECT_EQ(table()->cornerRadius(), 8);
    EXPECT_EQ(render->splitMarkImageView()->superview(), render);

    // A second pinned row goes on top; the open pane keeps its height.
    double paneHeight = pane->frame().height();
    render->frozenChangeWithReportLine(lines[2]);
    settleAll();
    EXPECT_EQ(render->beFrozenLines().front(), lines[2]);
    EXPECT_EQ(pane->frame().height(), paneHeight);

    // A drag of the divider moves it; small moves and moves too high are ignored.
    double markY = render->splitMarkImageView()->center().y;
    auto touchAt = [&](double y) { return qx::TouchList { std::make_shared<qx::Touch>(1, window.get(), render, render->convertPointTo(qx::Point(100, y), nullptr), 0, 1) }; };
    render->touchesBegan(touchAt(markY));
    render->touchesMoved(touchAt(markY + 2));
    EXPECT_EQ(pane->frame().height(), paneHeight);
    render->touchesMoved(touchAt(markY + 30));
    EXPECT_EQ(pane->frame().height(), paneHeight + 30);
    render->touchesMoved(touchAt(30));
    EXPECT_EQ(pane->frame().height(), paneHeight + 30);
    render->touchesEnded(touchAt(markY + 30));

    // Coming back to the screen releases every pinned row and closes the pane.
    render->viewDidAppear();
    settleAll();
    EXPECT_TRUE(render->beFrozenLines().empty());
    EXPECT_FALSE(lines[0]->isFrozen());
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(pane->frame().height(), 0);
    EXPECT_EQ(table()->frame(), render->bounds());
    EXPECT_TRUE(table()->refreshHeader());
    EXPECT_EQ(render->splitMarkImageView()->superview(), nullptr);
}

TEST_F(ReportPortraitScreenTest, PinningEveryLoadedRowFetchesTheNextPage)
{
    present(salesReport);
    auto lines = processor()->reportDataArray();
    size_t before = server.requestsForAction("doReportQuery").size();
    for (auto& line : lines)
        grid()->frozenChangeWithReportLine(line);
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() > before; }, 120));
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").back().field("start"), "15");
    EXPECT_EQ(grid()->dataCount(), 30);
}

// The first page, the next page, a pull-down, the page that pinning every row fetches and a sort
// that are refused, or whose connection drops, end the progress and say why: a refusal in the
// screen's alert, a dropped connection in the sender's alone. The rows shown stay.
TEST_F(ReportPortraitScreenTest, AFailedLoadOfRowsEndsTheProgressAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* report;
        // Fails the next query by `fail` and asks for rows; the first load fails before the screen opens.
        std::function<void(const std::function<void()>& fail)> act;
        int rowsLeft;
    } cases[] = {
        { "first page", stockReport, [&](const std::function<void()>& fail) { fail(); present(stockReport); }, 0 },
        { "next page", stockReport, [&](const std::function<void()>& fail) { present(stockReport); fail(); nextPage(); }, 15 },
        { "pull-down", stockReport, [&](const std::function<void()>& fail) {
             present(stockReport);
             fail();
             table()->refreshHeader()->sendActionsForControlEvents(qx::ControlEventValueChanged);
         },
            15 },
        { "pinning every row", salesReport, [&](const std::function<void()>& fail) {
             present(salesReport);
             fail();
             for (auto& line : processor()->reportDataArray())
                 grid()->frozenChangeWithReportLine(line);
         },
            15 },
        { "sort", salesReport, [&](const std::function<void()>& fail) {
             present(salesReport);
             fail();
             grid()->menuActionWithTag(QXReportDataRender::ActionSortDescending);
             auto chooser = std::dynamic_pointer_cast<QXReportSettingViewController>(screen->presentedViewController());
             ASSERT_NE(chooser, nullptr);
             settleAll();
             chooser->tableViewDidSelectRow(*tableView(*chooser), qx::IndexPath(3, 0));
         },
            15 },
    };
    for (auto& c : cases) {
        for (bool refused : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (refused ? ", refused" : ", connection dropped"));
            shown = {};
            c.act([&] {
                if (refused)
                    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"查询服务暂停"}})", {} });
                else
                    server.setFault(devserver::FaultKind::DropConnection, { "doReportQuery", -1 });
            });
            ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }));
            settleAll();
            EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar still runs";
            EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|查询服务暂停" } : std::vector<std::string> {});
            EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
            EXPECT_EQ(table()->numberOfRowsInSection(0), c.rowsLeft);
            for (auto& alert : qx::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            server.clearFaults();
            server.clearCannedAnswers();
            opener->dismissViewControllerAnimated(false);
            settleAll();
        }
    }
}

TEST_F(ReportPortraitScreenTest, TheActionMenuOffersWhatTheReportHasAndSortsThroughTheChooser)
{
    present(salesReport);
    auto titles = [](const std::vector<QXReportDataRender::MenuEntry>& entries) {
        std::vector<std::string> names;
        for (auto& entry : entries)
            names.push_back(entry.title);
        return names;
    };
    EXPECT_EQ(titles(grid()->menuEntries()), (std::vector<std::string> { "查询", "查询历史", "隐藏", "突出", "降序", "升序", "横屏", "统计", "图表" }));
    grid()->setEnableFilter(false);
    grid()->setEnableLandscape(false);
    EXPECT_EQ(titles(grid()->menuEntries()), (std::vector<std::string> { "查询历史", "隐藏", "突出", "降序", "升序", "统计", "图表" }));

    // The floating button opens the menu over the screen; its entries carry the tags.
    grid()->actionButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    std::shared_ptr<QXBounceMenuView> menu;
    for (auto& view : screen->view()->subviews()) {
        if (auto found = std::dynamic_pointer_cast<QXBounceMenuView>(view))
            menu = found;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->buttons().size(), 7u);
    EXPECT_EQ(menu->buttons()[1]->tag(), QXReportDataRender::ActionHide);

    // "降序" presents the chooser; a row sorts by its column and reloads.
    grid()->menuActionWithTag(QXReportDataRender::ActionSortDescending);
    auto chooser = std::dynamic_pointer_cast<QXReportSettingViewController>(screen->presentedViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title(), "请选择要降序排列的列");
    settleAll();
    chooser->tableViewDidSelectRow(*tableView(*chooser), qx::IndexPath(3, 0));
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").back().field("sort") == "Amount"; }, 120));
    settleAll();
    auto sorted = server.requestsForAction("doReportQuery").back();
    EXPECT_EQ(sorted.field("dir"), "DESC");
    EXPECT_EQ(sorted.field("start"), "0");
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // A report without graphs offers no chart.
    screen->dismissViewControllerAnimated(false);
    settleAll();
    server.clearRequests();
    present(visitsReport);
    auto names = titles(grid()->menuEntries());
    EXPECT_EQ(std::count(names.begin(), names.end(), "图表"), 0);
}

// The menu's chart screen is made once the report has loaded and loads its page unseen, so that the
// menu opens a page that is ready and draws at once, whether the page finished before the tap or after.
TEST_F(ReportPortraitScreenTest, TheMenusChartsLoadTheirPageWithTheReportAndDrawWhenOpened)
{
    enum class Page { FinishesBeforeTheTap, FinishesAfterTheTap };
    for (Page page : { Page::FinishesBeforeTheTap, Page::FinishesAfterTheTap }) {
        SCOPED_TRACE(static_cast<int>(page));
        present(salesReport);
        auto chart = grid()->preparedChartScreen();
        ASSERT_NE(chart, nullptr) << "a report with graphs prepares its charts";
        auto& engine = drawingEngine(*chart);
        ASSERT_EQ(engine.loads().size(), 1u) << "the page loads before the menu is tapped";
        EXPECT_EQ(engine.loads()[0].url, qx::WebPageBundle::pageURL("mobileReportChart"));
        EXPECT_EQ(chart->webView()->superview(), nullptr);
        if (page == Page::FinishesBeforeTheTap)
            engine.finishLoad();
        settleAll();
        EXPECT_TRUE(engine.scripts().empty()) << "nothing is drawn before the charts are opened";

        grid()->menuActionWithTag(QXReportDataRender::ActionChart);
        EXPECT_EQ(screen->presentedViewController(), chart) << "the menu presents the prepared screen";
        settleAll();
        if (page == Page::FinishesAfterTheTap) {
            EXPECT_TRUE(engine.scripts().empty());
            engine.finishLoad();
            settleAll();
        }
        EXPECT_EQ(chart->webView()->superview(), chart->view());
        ASSERT_EQ(engine.scripts().size(), 1u);
        EXPECT_EQ(engine.scripts()[0],
            "drawReportChart('" + processor()->graphData().stringValue() + "','" + processor()->reportTplData().stringValue() + "')");
        EXPECT_TRUE(chart->graphLoadSuccess());

        // Closed and opened again, the same page draws again.
        screen->dismissViewControllerAnimated(false);
        settleAll();
        grid()->menuActionWithTag(QXReportDataRender::ActionChart);
        settleAll();
        EXPECT_EQ(screen->presentedViewController(), chart);
        EXPECT_EQ(engine.scripts().size(), 2u);
        EXPECT_EQ(engine.loads().size(), 1u) << "one page for the report screen";

        screen->dismissViewControllerAnimated(false);
        settleAll();
        opener->dismissViewControllerAnimated(false);
        settleAll();
    }

    // A report without graphs prepares nothing.
    present(visitsReport);
    EXPECT_EQ(grid()->preparedChartScreen(), nullptr);
}

// A prepared page that failed unseen, or whose page ended while the charts were closed, is loaded
// again when the charts are opened and draws then, instead of leaving the screen blank.
TEST_F(ReportPortraitScreenTest, APreparedChartPageThatFailedLoadsAgainWhenTheChartsOpen)
{
    present(salesReport);
    auto chart = grid()->preparedChartScreen();
    ASSERT_NE(chart, nullptr);
    auto& engine = drawingEngine(*chart);
    engine.failLoad();
    settleAll();

    grid()->menuActionWithTag(QXReportDataRender::ActionChart);
    settleAll();
    ASSERT_EQ(engine.loads().size(), 2u) << "the failed page is loaded again when the charts open";
    EXPECT_TRUE(engine.scripts().empty());
    engine.finishLoad();
    settleAll();
    ASSERT_EQ(engine.scripts().size(), 1u);
    EXPECT_TRUE(chart->graphLoadSuccess());

    // The page fails while the charts are closed: opened again, it loads again and draws.
    screen->dismissViewControllerAnimated(false);
    settleAll();
    engine.failLoad(qx::WebError(qx::WebError::pageProcessEndedDomain, 1, "The page's process ended."));
    settleAll();
    grid()->menuActionWithTag(QXReportDataRender::ActionChart);
    settleAll();
    EXPECT_EQ(screen->presentedViewController(), chart);
    ASSERT_EQ(engine.loads().size(), 3u);
    EXPECT_EQ(engine.scripts().size(), 1u) << "nothing is drawn on a page that is not there";
    engine.finishLoad();
    settleAll();
    EXPECT_EQ(engine.scripts().size(), 2u);
    EXPECT_TRUE(chart->graphLoadSuccess());
}

// A query draws the report again: the charts opened after it draw the query's graphs on the page
// prepared before it.
TEST_F(ReportPortraitScreenTest, ChartsOpenedAfterAQueryDrawItsGraphsOnThePreparedPage)
{
    present(salesReport);
    auto chart = grid()->preparedChartScreen();
    ASSERT_NE(chart, nullptr);
    auto& engine = drawingEngine(*chart);
    engine.finishLoad();
    settleAll();
    grid()->menuActionWithTag(QXReportDataRender::ActionChart);
    settleAll();
    ASSERT_EQ(engine.scripts().size(), 1u);
    // The page names the graph on show (the user chose its tab): the follow button moves to it, and
    // what is drawn stays every graph.
    EXPECT_FALSE(chart->shouldStartLoad(std::string("command://focus#") + demoReports::monthlyGraph));
    EXPECT_EQ(chart->graphId(), Value(demoReports::monthlyGraph));
    std::string before = processor()->graphData().stringValue();
    screen->dismissViewControllerAnimated(false);
    settleAll();

    // The query sheet's work: a condition, the filter, then the report drawn again.
    std::shared_ptr<QXReportQueryModel> customer;
    for (auto& model : processor()->reportQueryColumns()) {
        if (model->Id() == Value("q-customer"))
            customer = model;
    }
    ASSERT_NE(customer, nullptr);
    customer->setOperator(ReportOperator::labelForCode("like", customer->queryDataType()));
    customer->setOperatorName(Value("like"));
    customer->setDestValue(Value("电"));
    size_t graphsAsked = server.requestsForAction("getGraphData").size();
    bool filtered = false;
    processor()->startFilterWithFinishedBlock([&](const QXOutcome&) { filtered = true; });
    ASSERT_TRUE(waitFor([&] { return filtered; }, 120));
    settleAll();
    ASSERT_GT(server.requestsForAction("getGraphData").size(), graphsAsked);
    ASSERT_NE(processor()->graphData().stringValue(), before) << "the query's graphs differ from the report's";
    grid()->redrawAfterQuery()();
    EXPECT_EQ(grid()->preparedChartScreen(), chart) << "the query keeps the report screen's one page";

    grid()->menuActionWithTag(QXReportDataRender::ActionChart);
    settleAll();
    EXPECT_EQ(engine.loads().size(), 1u);
    ASSERT_EQ(engine.scripts().size(), 2u);
    EXPECT_EQ(engine.scripts()[1],
        "drawReportChart('" + processor()->graphData().stringValue() + "','" + processor()->reportTplData().stringValue() + "')");
    EXPECT_TRUE(chart->graphLoadSuccess());
}

// A load or query that finds no row says 暂无数据 in the list, as the landscape grid does, instead of
// a blank page that could as well be loading; rows that come later take its place.
TEST_F(ReportPortraitScreenTest, AReportWithoutRowsSaysSo)
{
    const char* nothing = R"([{"Id":"q-amount","Operator":">=","DestValue":"99999999"}])";
    present(salesReport, [&](QXReportDataViewController& screen) { screen.setQueryString(Value(nothing)); });
    EXPECT_EQ(processor()->totalReportDataCount(), 0);
    EXPECT_TRUE(grid()->showsNoRows()) << "the first load found no row and the list is blank";

    // The query sheet's work: conditions that match rows, then the report drawn again; then none.
    for (const char* queryString : { R"([{"Id":"q-grade","Operator":"select","DestValue":"优"}])", nothing }) {
        processor()->setQueryString(Value(queryString));
        processor()->prepareReportQueryColunmsWithData(processor()->reportTplModel()->queryColumns());
        bool filtered = false;
        processor()->startFilterWithFinishedBlock([&](const QXOutcome&) { filtered = true; });
        ASSERT_TRUE(waitFor([&] { return filtered; }, 120));
        settleAll();
        grid()->redrawAfterQuery()();
        EXPECT_EQ(grid()->showsNoRows(), processor()->reportDataArray().empty()) << queryString;
        EXPECT_EQ(table()->numberOfRowsInSection(0), static_cast<long>(processor()->reportDataArray().size()));
    }
    EXPECT_TRUE(grid()->showsNoRows());
}

// A saved query opened from the followed items or run again from the history narrows the rows by
// the conditions the report has, and the screen names any condition of it that the report no
// longer has (and so could not apply) instead of showing the wider result under the query's name.
TEST_F(ReportPortraitScreenTest, ASavedQueryNamesTheConditionsTheReportNoLongerHas)
{
    const std::string shanghai = R"({"Id":"q-region","Operator":"select","DestValue":"中国|上海市"})";
    const std::string lostRegion = R"({"Id":"区域","Operator":"0","DestValue":"华东"})";
    const std::string lostMonth = R"({"Id":"q-old-date","Operator":"ThisMonth","StartValue":"","EndValue":""})";
    const std::string lostRange = R"({"Id":"q-old-amount","Operator":"range","DestValue":"","StartValue":"100","EndValue":"200"})";
    const std::string lostEmpty = R"({"Id":"q-old-customer","Operator":"like","DestValue":""})";
    const std::string title = QXReportDataProcessor::leftOutConditionsTitle;
    const std::string message = QXReportDataProcessor::leftOutConditionsMessage;
    struct Case {
        const char* name;
        std::string queryString;
        bool onlyShanghai;
        std::vector<std::string> alerts;
    };
    const Case cases[] {
        { "every condition is the report's", "[" + shanghai + "]", true, {} },
        { "one condition is lost", "[" + lostRegion + "," + shanghai + "]", true, { title + "|" + message + "[区域 华东]" } },
        { "every condition is lost", "[" + lostRegion + "," + lostMonth + "," + lostRange + "]", false,
            { title + "|" + message + "[区域 华东][q-old-date 本月][q-old-amount 100~200]" } },
        { "a lost condition without a value narrowed nothing", "[" + lostEmpty + "," + shanghai + "]", true, {} },
    };
    // As the followed items open a saved query; waits until the first load has ended.
    auto open = [&](const std::string& queryString) {
        screen = std::make_shared<QXReportDataViewController>();
        screen->setTitle("上海区域业绩");
        screen->setReportTplId(Value(salesReport));
        screen->setReportInstanceId(Value("saved-query"));
        screen->setQueryString(Value(queryString));
        opener->presentViewController(screen, false);
        bool ended = waitFor([&] { return screen->moreButton() != nullptr; }, 120);
        settleAll();
        if (auto guide = screen->guidePage())
            screen->guidePageTaped();
        return ended;
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(open(test.queryString));
        EXPECT_EQ(alertTexts(), test.alerts);
        ASSERT_TRUE(grid()->lastLoadSucceeded());
        int64_t total = processor()->totalReportDataCount();
        if (test.onlyShanghai) {
            EXPECT_GT(total, 0);
            EXPECT_LT(total, 5000);
        } else {
            EXPECT_EQ(total, 5000) << "no condition of the report was set";
        }
        ASSERT_FALSE(processor()->reportDataArray().empty());
        for (auto& row : processor()->reportDataArray()) {
            std::string region = row->valueForHeaderDic().get("区域").stringValue();
            if (test.onlyShanghai) {
                EXPECT_NE(region.find("上海市"), std::string::npos) << region;
            }
        }
        // Told once: the alert does not come again with the next rows.
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        grid()->reloadReportData();
        settleAll();
        EXPECT_TRUE(alertTexts().empty());
        opener->dismissViewControllerAnimated(false, nullptr);
        settleAll();
    }

    // The history runs a saved query again on the report shown; one whose condition the report has
    // lost since is told when the sheet has closed.
    ASSERT_TRUE(open("[]"));
    processor()->setQueryString(Value("[" + lostRegion + "," + shanghai + "]"));
    bool saved = false;
    processor()->saveReportDataWithTitle(Value("华东区域"), [&](const QXOutcome& outcome) { saved = outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return saved; }, 120));
    processor()->setQueryString(Value("[]"));
    settleAll();
    EXPECT_TRUE(alertTexts().empty()) << "setting a query string tells nothing before a query has run";
    grid()->menuActionWithTag(QXReportDataRender::ActionQueryHistory);
    settleAll();
    auto history = std::dynamic_pointer_cast<QXFilterHistoryViewController>(screen->presentedViewController());
    ASSERT_NE(history, nullptr);
    history->dataRender()->layoutIfNeeded();
    ASSERT_TRUE(waitFor([&] { return history->dataRender()->tableView()->numberOfRowsInSection(0) == 1; }, 120));
    size_t queries = server.requestsForAction("doReportQuery").size();
    history->dataRender()->tableViewDidSelectRow(*history->dataRender()->tableView(), qx::IndexPath(0, 0));
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("doReportQuery").size() > queries; }, 120));
    settleAll();
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "the history has closed";
    EXPECT_EQ(alertTexts(), std::vector<std::string> { title + "|" + message + "[区域 华东]" });
    EXPECT_LT(processor()->totalReportDataCount(), 5000);
}

TEST_F(ReportPortraitScreenTest, AFirstLoadThatNeedsConditionsOpensTheQuerySheetThenSaysWhy)
{
    server.setCannedAnswer({ "doReportQuery", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":false,"message":"请输入查询条件：[客户]"}})", {} });
    screen = std::make_shared<QXReportDataViewController>();
    screen->setReportTplId(Value(salesReport));
    opener->presentViewController(screen, false);
    ASSERT_TRUE(waitFor([&] { return screen->presentedViewController() != nullptr; }, 120));
    EXPECT_TRUE(alertTexts().empty()) << "the alert waits for the sheet to be up";
    settleAll();
    auto sheet = std::dynamic_pointer_cast<QXReportFilterViewController>(screen->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->dataProcessor(), processor());
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "加载失败|请输入查询条件：[客户]" });
    // The bar's buttons still come, and the progress stops.
    EXPECT_NE(screen->moreButton(), nullptr);
    // No graphs came, so no chart page loads until a query draws the report.
    EXPECT_EQ(grid()->preparedChartScreen(), nullptr);
    grid()->redrawAfterQuery()();
    ASSERT_NE(grid()->preparedChartScreen(), nullptr);
    EXPECT_TRUE(grid()->preparedChartScreen()->pageRequested());
}

TEST_F(ReportPortraitScreenTest, TheQueryEntriesOfTheMenuOpenTheSheetAndTheHistory)
{
    present(salesReport);
    grid()->menuActionWithTag(QXReportDataRender::ActionQuery);
    auto sheet = std::dynamic_pointer_cast<QXReportFilterViewController>(screen->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->dataProcessor(), processor());
    screen->dismissViewControllerAnimated(false);
    settleAll();
    size_t queries = server.requestsForAction("doReportQuery").size();
    grid()->menuActionWithTag(QXReportDataRender::ActionQueryHistory);
    auto history = std::dynamic_pointer_cast<QXFilterHistoryViewController>(screen->presentedViewController());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->title(), "查询历史");
    EXPECT_EQ(history->dataProcessor(), processor());
    settleAll();
    EXPECT_EQ(server.requestsForAction("doReportQuery").size(), queries) << "opening the history runs nothing";
}

namespace {

// The followed saved query of the sales report (上海区域业绩) and its conditions.
constexpr const char* followedQuery = "3de953ab-ff71-584b-adf7-371b5e818df6";
constexpr const char* followedQueryData = R"([{"Id":"q-region","Operator":"select","DestValue":"中国|上海市"}])";

} // namespace

// The query history shows what the server holds each time it is opened and when it is pulled:
// queries saved from elsewhere after the report opened are listed. A pull that fails says why and
// keeps the list. (It showed the list read when the report opened, and had no pull.)
TEST_F(ReportPortraitScreenTest, TheHistoryShowsWhatTheServerHoldsWhenOpenedAndPulled)
{
    present(salesReport);
    auto elsewhere = QXReportDataProcessor::create();
    elsewhere->setReportTplId(Value(salesReport));
    auto saveElsewhere = [&](const char* title, const char* region) {
        elsewhere->setQueryString(Value(std::string(R"([{"Id":"q-region","Operator":"select","DestValue":")") + region + "\"}]"));
        std::optional<QXOutcome> saved;
        elsewhere->realSaveReportDataWithTitle(Value(title), [&](const QXOutcome& outcome) { saved = outcome; });
        ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
        ASSERT_TRUE(saved->success());
    };
    auto listed = [](QXFilterHistoryRender& history) {
        std::set<std::string> names;
        long rows = history.tableView()->numberOfRowsInSection(0);
        for (auto& entry : history.dataSourceArray())
            names.insert(entry->name().stringValue());
        EXPECT_EQ(rows, static_cast<long>(names.size())) << "the table shows another list than the processor's";
        return names;
    };
    // What the history held when the report opened.
    std::set<std::string> before;
    for (auto& entry : processor()->historyListData())
        before.insert(entry->name().stringValue());
    auto with = [&](std::initializer_list<const char*> saved) {
        auto names = before;
        names.insert(saved.begin(), saved.end());
        return names;
    };
    saveElsewhere("北京的单", "中国|北京市");

    grid()->menuActionWithTag(QXReportDataRender::ActionQueryHistory);
    auto history = std::dynamic_pointer_cast<QXFilterHistoryViewController>(screen->presentedViewController());
    ASSERT_NE(history, nullptr);
    settleAll();
    auto render = history->dataRender();
    ASSERT_TRUE(render);
    EXPECT_EQ(listed(*render), with({ "北京的单" }));

    saveElsewhere("武汉的单", "中国|湖北省");
    auto pull = render->tableView()->refreshHeader();
    ASSERT_TRUE(pull) << "the history has no pull";
    pull->sendActionsForControlEvents(qx::ControlEventValueChanged);
    settleAll();
    EXPECT_EQ(listed(*render), with({ "北京的单", "武汉的单" }));
    EXPECT_FALSE(pull->isRefreshing());

    server.setCannedAnswer({ "getListReportData", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"服务器忙"}})", {} });
    pull->sendActionsForControlEvents(qx::ControlEventValueChanged);
    settleAll();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { std::string(QXFailureAlert::loadFailedTitle) + "|服务器忙" }));
    EXPECT_EQ(listed(*render), with({ "北京的单", "武汉的单" }));
    EXPECT_FALSE(pull->isRefreshing());
}

// After a saved query is run again from the history, the follow entry of the bar's menu shows the
// state of that query, and following acts on it; the query followed before stays followed. A tap
// on an entry that still shows the state of the query before first shows that of the query on
// screen and changes nothing. (The menu kept 取消关注 of the query before, and its tap checked the
// rerun query alone and said 已取消关注.)
TEST_F(ReportPortraitScreenTest, TheFollowEntryActsOnTheQueryRunAgainFromTheHistory)
{
    present(salesReport, [](QXReportDataViewController& screen) {
        screen.setReportInstanceId(Value(followedQuery));
        screen.setQueryString(Value(followedQueryData));
    });
    ASSERT_TRUE(waitFor([&] { return screen->focusMenuItemTag() == 1; })) << "the followed query is not shown as followed";
    EXPECT_EQ(screen->focusMenuItem()->title, "取消关注");

    // Another query saved elsewhere, run again from the history screen.
    auto elsewhere = QXReportDataProcessor::create();
    elsewhere->setReportTplId(Value(salesReport));
    elsewhere->setQueryString(Value(R"([{"Id":"q-region","Operator":"select","DestValue":"中国|北京市"}])"));
    std::optional<QXOutcome> saved;
    elsewhere->realSaveReportDataWithTitle(Value("北京的单"), [&](const QXOutcome& outcome) { saved = outcome; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    const Value rerun = elsewhere->reportInstanceId();
    ASSERT_TRUE(rerun.isString());

    grid()->menuActionWithTag(QXReportDataRender::ActionQueryHistory);
    auto history = std::dynamic_pointer_cast<QXFilterHistoryViewController>(screen->presentedViewController());
    ASSERT_NE(history, nullptr);
    settleAll();
    auto render = history->dataRender();
    auto entries = render->dataSourceArray();
    auto found = std::find_if(entries.begin(), entries.end(), [&](auto& entry) { return entry->Id() == rerun; });
    ASSERT_NE(found, entries.end());
    render->tableViewDidSelectRow(*render->tableView(), qx::IndexPath(static_cast<long>(found - entries.begin()), 0));
    // The history closes once the query has answered, in an animation on the virtual clock.
    for (int turn = 0; turn < 30 && screen->presentedViewController(); ++turn)
        settleAll();
    ASSERT_FALSE(screen->presentedViewController());
    ASSERT_EQ(processor()->reportInstanceId(), rerun);
    ASSERT_TRUE(waitFor([&] { return screen->focusMenuItemTag() == 0; })) << "the entry shows the follow state of the query before";
    EXPECT_EQ(screen->focusMenuItem()->title, "添加关注");

    auto hudText = [&] {
        auto hud = QXProgressHUDView::HUDForView(*screen->view());
        return hud ? hud->labelText() : std::string();
    };
    server.clearRequests();
    screen->focusMenuItem()->action();
    ASSERT_TRUE(waitFor([&] { return screen->focusMenuItemTag() == 1; }));
    EXPECT_EQ(hudText(), "已关注");
    settleAll();
    ASSERT_EQ(server.requestsForAction("addPositionFocus").size(), 1u);
    EXPECT_EQ(server.requestsForAction("addPositionFocus")[0].field("instanceId"), rerun.stringValue());
    EXPECT_TRUE(server.requestsForAction("cancelPositionFocus").empty());
    auto followed = [&](const char* instance) {
        auto asker = QXReportDataProcessor::create();
        asker->setReportTplId(Value(salesReport));
        asker->setReportInstanceId(Value(instance));
        std::optional<QXOutcome> checked;
        asker->checkIsFocusWithGraphId(Value(), [&](const QXOutcome& outcome) { checked = outcome; });
        EXPECT_TRUE(waitFor([&] { return checked.has_value(); }));
        return checked && checked->success() && asker->isFocused();
    };
    EXPECT_TRUE(followed(followedQuery)) << "the query followed before is no longer followed";
    EXPECT_TRUE(followed(rerun.stringValue().c_str()));

    // The report as a whole stands again (as when the saved query is deleted in the history), and
    // 取消关注 is tapped before the screen has shown its state: the tap reads the state and changes
    // nothing.
    processor()->setReportInstanceId(Value());
    server.clearRequests();
    qx::RunLoop::main().advance(5);
    settleAll();
    ASSERT_EQ(hudText(), "") << "the notice of the follow is still up";
    ASSERT_EQ(screen->focusMenuItemTag(), 1);
    screen->focusMenuItem()->action();
    ASSERT_TRUE(waitFor([&] { return screen->focusMenuItemTag() == 0 && !server.requestsForAction("checkIsFocus").empty(); }));
    EXPECT_EQ(hudText(), "");
    settleAll();
    EXPECT_TRUE(server.requestsForAction("cancelPositionFocus").empty());
    EXPECT_TRUE(server.requestsForAction("addPositionFocus").empty());
    EXPECT_EQ(screen->focusMenuItem()->title, "添加关注") << "the report as a whole is not followed";
}

TEST_F(ReportPortraitScreenTest, TheFolderPinsRemovesClearsAndNeverSendsARemovalWithoutAnId)
{
    present(stockReport);
    auto lines = processor()->reportDataArray();
    ASSERT_TRUE(lines[0]->isForPick());
    EXPECT_EQ(screen->menuItems().front()->title, "购物车");
    auto cell = std::make_shared<QXReportTableViewCell>();
    for (size_t i = 0; i < 3; ++i) {
        grid()->portraitReportCellPickedReportData(*cell, lines[i]);
        ASSERT_TRUE(waitFor([&] { return !lines[i]->Id().isNoneOrNull(); }, 120));
    }
    settleAll();
    EXPECT_EQ(screen->tempFolderItem()->title, "购物车(3)");

    screen->showTempFolder();
    auto folder = std::dynamic_pointer_cast<QXTempFolderViewController>(screen->presentedViewController());
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(waitFor([&] { return folder->haveLoadData(); }, 120));
    settleAll();
    EXPECT_EQ(folder->title(), "购物车");
    EXPECT_EQ(folder->fillToFormButton()->currentTitle(), "创建 [全部控件演示]");
    ASSERT_EQ(folder->dataSourceArray().size(), 3u);
    EXPECT_TRUE(folder->fillToFormButton()->isEnabled());
    auto rows = folder->dataSourceArray();
    EXPECT_EQ(rows[0]->valueForCaptionDic().get("品名"), rows[0]->valueForHeaderDic().get("品名"));

    // Pinning opens the list on top, at most half the screen below the bar.
    folder->frozenChangeWithReportLine(rows[1]);
    settleAll();
    auto pane = folder->frozenListTableView();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_NEAR(pane->frame().height(), std::min((568 - 64) * 0.5, rows[1]->height()), 1e-6);
    EXPECT_EQ(folder->mainTableView()->rectForRow(qx::IndexPath(1, 0)).height(), 0);

    // Taking the pinned row out removes it from both lists.
    Value pinnedId = rows[1]->Id();
    folder->removeReportLine(rows[1]);
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("deleteReportTempFolderItems").empty(); }, 120));
    settleAll();
    EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems")[0].field("ids"), pinnedId.stringValue());
    EXPECT_EQ(folder->dataSourceArray().size(), 2u);
    EXPECT_TRUE(folder->beFrozenLines().empty()) << "a row that left the folder does not stay pinned";
    EXPECT_TRUE(pane->isHidden());
    EXPECT_TRUE(rows[1]->Id().isNoneOrNull());
    EXPECT_EQ(processor()->tempFolderLines().size(), 2u);

    // A row without an item id asks the server for nothing.
    folder->removeReportLine(rows[1]);
    settleAll();
    EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems").size(), 1u);

    // Emptying asks first; "确定" clears everything.
    folder->clearTempFolderButtonClicked(*folder->clearButton());
    auto shownAlerts = qx::AlertView::visibleAlerts();
    ASSERT_EQ(shownAlerts.size(), 1u);
    EXPECT_EQ(shownAlerts[0]->message(), "您确定要清空所有已加入到购物车中的数据吗？");
    window->tapView(*shownAlerts[0]->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("clearReportTempFolderItems").empty(); }, 120));
    settleAll();
    EXPECT_TRUE(folder->dataSourceArray().empty());
    folder->mainTableView()->reloadData();
    folder->mainTableView()->numberOfRowsInSection(0);
    EXPECT_FALSE(folder->fillToFormButton()->isEnabled()) << "nothing to fill from an empty folder";
}

// A folder whose items cannot be loaded ends its progress bar, says why once and offers nothing to
// fill: a refusal in its own alert, a dropped connection in the sender's alert alone. (A dropped
// connection brought "加载失败" beside the sender's alert.)
TEST_F(ReportPortraitScreenTest, TheFolderThatFailsToLoadSaysWhyAndKeepsTheFillButtonOff)
{
    present(stockReport);
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        shown = {};
        if (refused)
            server.setCannedAnswer({ "getReportTempFolderItems", 1, 200, "application/json; charset=utf-8",
                R"({"dto":{"success":false,"message":"临时文件夹读取失败"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getReportTempFolderItems", -1 });
        screen->showTempFolder();
        auto folder = std::dynamic_pointer_cast<QXTempFolderViewController>(screen->presentedViewController());
        ASSERT_NE(folder, nullptr);
        EXPECT_FALSE(folder->fillToFormButton()->isEnabled()) << "nothing to fill before the rows are loaded";
        ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }, 120));
        settleAll();
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|临时文件夹读取失败" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        EXPECT_EQ(QXThinProgressBar::shared()->superview(), nullptr) << "the progress bar ended";
        EXPECT_FALSE(folder->haveLoadData());
        folder->mainTableView()->reloadData();
        folder->mainTableView()->numberOfRowsInSection(0);
        EXPECT_FALSE(folder->fillToFormButton()->isEnabled());
        if (refused) {
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-temp-folder-refused.png"));
        }
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        screen->dismissViewControllerAnimated(false);
        settleAll();
    }
}

TEST_F(ReportPortraitScreenTest, TheFolderCreatesAFormWhoseListFieldHoldsThePickedRows)
{
    present(stockReport);
    auto lines = processor()->reportDataArray();
    auto cell = std::make_shared<QXReportTableViewCell>();
    for (size_t i = 0; i < 3; ++i) {
        grid()->portraitReportCellPickedReportData(*cell, lines[i]);
        ASSERT_TRUE(waitFor([&] { return !lines[i]->Id().isNoneOrNull(); }, 120));
    }
    settleAll();
    screen->showTempFolder();
    auto folder = std::dynamic_pointer_cast<QXTempFolderViewController>(screen->presentedViewController());
    ASSERT_TRUE(waitFor([&] { return folder->haveLoadData(); }, 120));
    settleAll();

    folder->fillToForm(*folder->fillToFormButton());
    settleAll();
    auto form = std::dynamic_pointer_cast<QXFormDataViewController>(screen->presentedViewController());
    ASSERT_NE(form, nullptr) << "the folder closed and the new form came up over the report";
    EXPECT_EQ(form->title(), "新建全部控件演示");
    EXPECT_EQ(form->formTplId(), Value("tpl-controls"));
    auto formProcessor = form->dataProcessor();
    ASSERT_TRUE(waitFor([&] { return !formProcessor->reportDataPickerFields().empty(); }, 120));
    auto field = formProcessor->reportDataPickerFields().front();
    EXPECT_EQ(field->value().count(), 3u);
    EXPECT_EQ(field->reportPickDic().get("dataIds").stringValue(),
        lines[0]->Id().stringValue() + "," + lines[1]->Id().stringValue() + "," + lines[2]->Id().stringValue());
}

// The report's rows show which of them are in the temporary folder ("移出购物车"). Whatever takes
// items out of the server's folder while the report lies under another screen (the folder's own
// removal or emptying, or a new form made from the folder and saved, which clears what it took),
// the rows of those items show "加入购物车" when the report shows again, and a tap puts them in
// again instead of asking to remove an item the server no longer holds.
TEST_F(ReportPortraitScreenTest, TheRowsMarksFollowTheFolderWhenTheReportShowsAgain)
{
    present(stockReport);
    auto lines = processor()->reportDataArray();
    ASSERT_GE(lines.size(), 3u);
    auto pickTitle = [&](size_t row) {
        auto cell = std::dynamic_pointer_cast<QXReportTableViewCell>(table()->cellForRow(qx::IndexPath(static_cast<long>(row), 0)));
        return cell ? cell->pickDataButton()->currentTitle() : std::string("(no cell)");
    };
    auto openFolder = [&] {
        screen->showTempFolder();
        auto folder = std::dynamic_pointer_cast<QXTempFolderViewController>(screen->presentedViewController());
        EXPECT_NE(folder, nullptr);
        EXPECT_TRUE(folder && waitFor([&] { return folder->haveLoadData(); }, 120));
        settleAll();
        return folder;
    };
    struct Case {
        const char* name;
        // Takes items out of the folder while a screen lies over the report, and closes that screen.
        std::function<void()> takeOut;
        // The rows among the three picked that leave the folder.
        std::vector<size_t> gone;
    };
    const Case cases[] = {
        { "taken out in the folder", [&] {
             auto folder = openFolder();
             ASSERT_EQ(folder->dataSourceArray().size(), 3u);
             size_t before = server.requestsForAction("deleteReportTempFolderItems").size();
             folder->removeReportLine(folder->dataSourceArray()[1]);
             ASSERT_TRUE(waitFor([&] { return server.requestsForAction("deleteReportTempFolderItems").size() > before; }, 120));
             settleAll();
             screen->dismissViewControllerAnimated(false);
         },
            { 1 } },
        { "emptied in the folder", [&] {
             auto folder = openFolder();
             folder->clearTempFolderButtonClicked(*folder->clearButton());
             auto shownAlerts = qx::AlertView::visibleAlerts();
             ASSERT_EQ(shownAlerts.size(), 1u);
             size_t before = server.requestsForAction("clearReportTempFolderItems").size();
             window->tapView(*shownAlerts[0]->buttonAtIndex(1));
             ASSERT_TRUE(waitFor([&] { return server.requestsForAction("clearReportTempFolderItems").size() > before; }, 120));
             settleAll();
             screen->dismissViewControllerAnimated(false);
         },
            { 0, 1, 2 } },
        { "made into a new form that was saved", [&] {
             auto folder = openFolder();
             folder->fillToForm(*folder->fillToFormButton());
             settleAll();
             auto form = std::dynamic_pointer_cast<QXFormDataViewController>(screen->presentedViewController());
             ASSERT_NE(form, nullptr);
             auto formProcessor = form->dataProcessor();
             ASSERT_TRUE(waitFor([&] { return !formProcessor->reportDataPickerFields().empty(); }, 120));
             // What a successful save does with the picked rows: it takes their items out of the folder.
             size_t before = server.requestsForAction("deleteReportTempFolderItems").size();
             formProcessor->deleteReportTempFolderItems();
             ASSERT_TRUE(waitFor([&] { return server.requestsForAction("deleteReportTempFolderItems").size() > before; }, 120));
             settleAll();
             settleAll();
             screen->dismissViewControllerAnimated(false);
         },
            { 0, 1, 2 } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        for (size_t row = 0; row < 3; ++row) {
            if (ReportText::isPresent(lines[row]->Id()))
                continue;
            grid()->portraitReportCellPickedReportData(*std::make_shared<QXReportTableViewCell>(), lines[row]);
            ASSERT_TRUE(waitFor([&] { return ReportText::isPresent(lines[row]->Id()); }, 120));
        }
        settleAll();
        table()->reloadData();
        table()->layoutIfNeeded();
        for (size_t row = 0; row < 3; ++row)
            EXPECT_EQ(pickTitle(row), "移出购物车") << row;

        item.takeOut();
        settleAll();
        table()->layoutIfNeeded();
        for (size_t row = 0; row < 3; ++row) {
            bool gone = std::find(item.gone.begin(), item.gone.end(), row) != item.gone.end();
            EXPECT_EQ(ReportText::isPresent(lines[row]->Id()), !gone) << row;
            EXPECT_EQ(pickTitle(row), gone ? "加入购物车" : "移出购物车") << row;
        }
        if (std::string(item.name) == "made into a new form that was saved") {
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/report-marks-after-new-form.png"));
        }
        // A tap on a row that left the folder puts it in again; no removal reaches the server.
        size_t removals = server.requestsForAction("deleteReportTempFolderItems").size();
        size_t additions = server.requestsForAction("addReportTempFolderItem").size();
        grid()->portraitReportCellPickedReportData(*std::make_shared<QXReportTableViewCell>(), lines[item.gone.front()]);
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("addReportTempFolderItem").size() > additions; }, 120));
        EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems").size(), removals);
        settleAll();
    }
}

// A saved form takes its picked rows out of the folder of the report they came from, and only that
// report's folder is emptied: a report screen whose folder holds other items keeps its count, its
// folder lines and its rows' marks.
TEST_F(ReportPortraitScreenTest, ASavedFormEmptiesOnlyTheFolderOfTheReportItWasFilledFrom)
{
    present(stockReport);
    auto lines = processor()->reportDataArray();
    ASSERT_GE(lines.size(), 2u);
    for (size_t row = 0; row < 2; ++row) {
        grid()->portraitReportCellPickedReportData(*std::make_shared<QXReportTableViewCell>(), lines[row]);
        ASSERT_TRUE(waitFor([&] { return ReportText::isPresent(lines[row]->Id()); }, 120));
    }
    settleAll();
    ASSERT_EQ(processor()->tempFolderCount(), 2);
    ASSERT_EQ(screen->tempFolderItem()->title, "购物车(2)");
    screen->showTempFolder();
    auto folder = std::dynamic_pointer_cast<QXTempFolderViewController>(screen->presentedViewController());
    ASSERT_TRUE(folder && waitFor([&] { return folder->haveLoadData(); }, 120));
    settleAll();
    ASSERT_EQ(processor()->tempFolderLines().size(), 2u);
    folder->fillToForm(*folder->fillToFormButton());
    settleAll();
    auto form = std::dynamic_pointer_cast<QXFormDataViewController>(screen->presentedViewController());
    ASSERT_NE(form, nullptr);
    auto formProcessor = form->dataProcessor();
    ASSERT_TRUE(waitFor([&] { return !formProcessor->reportDataPickerFields().empty(); }, 120));

    // What a successful save does with the picked rows, for rows picked from another pick report's
    // folder and then for this report's.
    auto saveFilledFrom = [&](const char* reportTplId) {
        formProcessor->fillReportDataToListFiled(Value("sub-items"), processor()->tempFolderLines(), Value(reportTplId));
        size_t before = server.requestsForAction("deleteReportTempFolderItems").size();
        formProcessor->deleteReportTempFolderItems();
        ASSERT_TRUE(waitFor([&] { return server.requestsForAction("deleteReportTempFolderItems").size() > before; }, 120));
        EXPECT_EQ(server.requestsForAction("deleteReportTempFolderItems").back().field("reportTplId"), reportTplId);
        settleAll();
        settleAll();
    };
    saveFilledFrom("another-pick-report");
    EXPECT_EQ(processor()->tempFolderCount(), 2);
    EXPECT_EQ(screen->tempFolderItem()->title, "购物车(2)");
    EXPECT_EQ(processor()->tempFolderLines().size(), 2u);
    EXPECT_TRUE(ReportText::isPresent(lines[0]->Id()) && ReportText::isPresent(lines[1]->Id()));

    saveFilledFrom(stockReport);
    EXPECT_EQ(processor()->tempFolderCount(), 0);
    EXPECT_EQ(screen->tempFolderItem()->title, "购物车");
    EXPECT_TRUE(processor()->tempFolderLines().empty());
    EXPECT_FALSE(ReportText::isPresent(lines[0]->Id()) || ReportText::isPresent(lines[1]->Id()));
}

TEST_F(ReportPortraitScreenTest, TheBarMenuCountsWorkflowDraftsByWorkflowTemplateAndAFailedSaveSaysWhy)
{
    present(salesReport, [](QXReportDataViewController& s) {
        s.setEnableCreateAndDelete(true);
        s.setCreateObjType(2);
        s.setObjTplId(Value("0af182eb-5fc9-5753-b019-5d6cb3107e33"));
        s.setObjTplName(Value("采购申请"));
        s.setObjRoleActionModel(QXBaseModel::modelWithDicData<QXRoleActionModel>(Value::dictionary({ { "C", true }, { "D", true } })));
    });
    std::vector<std::string> titles;
    for (auto& item : screen->menuItems())
        titles.push_back(item->title);
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 1, titles.end()), (std::vector<std::string> { "批量删除", "记住本次查询", "添加关注" }));
    EXPECT_NE(screen->createButton(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("getListWorkflowData").empty(); }, 120));
    settleAll();
    auto count = server.requestsForAction("getListWorkflowData")[0];
    EXPECT_EQ(count.field("wfTplId"), "0af182eb-5fc9-5753-b019-5d6cb3107e33");
    EXPECT_FALSE(count.hasField("formTplId"));
    EXPECT_EQ(count.field("queryKey"), R"([{"id":"status","value1":"0","value2":""}])");
    EXPECT_EQ(screen->draftMenuItem()->title.rfind("草稿箱(", 0), 0u) << screen->draftMenuItem()->title;

    // A failed save takes the busy indicator down and says why once: a refusal in the screen's alert
    // with the server's message, a dropped connection in the sender's alert alone.
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        shown = {};
        if (refused)
            server.setCannedAnswer({ "saveReportInstance", -1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"名称重复"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "saveReportInstance", -1 });
        screen->inputTextField()->setText("我的查询");
        screen->textFieldShouldReturn(*screen->inputTextField());
        ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }, 120));
        settleAll();
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "保存失败|名称重复" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::unknownOutcomeTitle });
        EXPECT_TRUE(screen->view()->findViewsWithText("正在执行").empty()) << "the busy indicator is gone";
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        settleAll();
    }
}
