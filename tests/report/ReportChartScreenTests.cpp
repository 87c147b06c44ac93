// The chart screen over the development server, with the recording web engine in place of the page:
// the exact scripts it sends, the commands it takes and refuses, and the follow button.
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebView.h"
#include "report/QXReportChartViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "tests/net/ServerTestFixture.h"
#include "tests/report/DemoReports.h"

#include <optional>

using qx::Value;

using demoReports::salesReport;
using demoReports::monthlyGraph;
using demoReports::alertTexts;

class ReportChartScreenTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        logOn();
        window = std::make_shared<qx::Window>(qx::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        QXProgressHUD::setCurrentViewControllerSource([this] { return screen; });
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        window.reset();
        screen.reset();
        ServerTest::TearDown();
    }

    // The outcome of the last loadedProcessor().
    QXOutcome m_loaded = QXOutcome::failed();

    std::shared_ptr<QXReportDataProcessor> loadedProcessor()
    {
        auto processor = QXReportDataProcessor::create();
        processor->setReportTplId(Value(salesReport));
        bool done = false;
        processor->loadDataWithFinishedBlock([&](const QXOutcome& outcome) {
            m_loaded = outcome;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }, 120));
        settle();
        return processor;
    }

    // Shows the screen in a navigation controller and answers the engine of its page.
    qx::RecordingWebEngine* show(std::shared_ptr<QXReportChartViewController> chart)
    {
        screen = chart;
        window->setRootViewController(qx::NavigationController::create(chart));
        settle();
        return chart->webView() ? &static_cast<qx::RecordingWebEngine&>(chart->webView()->engine()) : nullptr;
    }

    void settleAll()
    {
        settle();
        qx::RunLoop::main().advance(1);
        qx::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<QXReportChartViewController> screen;
};

TEST_F(ReportChartScreenTest, FromTheReportMenuItLoadsThePageAndDrawsEveryGraphWithTwoArguments)
{
    auto processor = loadedProcessor();
    ASSERT_TRUE(m_loaded.success());
    ASSERT_TRUE(processor->graphData().isString());
    size_t requests = server.requests().size();
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setTitle("图表");
    chart->setDataProcessor(processor);
    auto* engine = show(chart);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(server.requests().size(), requests) << "the shared processor is not loaded again";
    ASSERT_EQ(engine->loads().size(), 1u);
    EXPECT_EQ(engine->loads()[0].kind, qx::RecordingWebEngine::LoadKind::Data);
    EXPECT_EQ(engine->loads()[0].mimeType, "text/html");
    EXPECT_EQ(engine->loads()[0].textEncodingName, "UTF-8");
    EXPECT_EQ(engine->loads()[0].url, qx::WebPageBundle::pageURL("mobileReportChart"));
    EXPECT_NE(engine->loads()[0].text().find("drawReportChart"), std::string::npos);

    engine->setAnswerForPrefix("drawReportChart(", "success");
    engine->finishLoad();
    settleAll();
    ASSERT_EQ(engine->scripts().size(), 1u);
    EXPECT_EQ(engine->scripts()[0],
        "drawReportChart('" + processor->graphData().stringValue() + "','" + processor->reportTplData().stringValue() + "')");
    EXPECT_TRUE(chart->graphLoadSuccess());
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(customNavigationBar(*chart)->rightButtonView(), chart->focusButton());
}

TEST_F(ReportChartScreenTest, TheNamedGraphIsLookedUpInTheFollowCacheThenAskedAndFollowedByTheButton)
{
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setDataProcessor(loadedProcessor());
    auto* engine = show(chart);
    ASSERT_NE(engine, nullptr);
    engine->setAnswerForPrefix("drawReportChart(", "success");
    engine->finishLoad();
    settleAll();

    // The page's own resources load; every command is refused, known or not.
    EXPECT_TRUE(engine->navigate(qx::WebPageBundle::pageURL("mobileReportChart")));
    EXPECT_FALSE(engine->navigate("command://something"));
    EXPECT_FALSE(engine->navigate("command://detail#QX@#a#QX$#dataIndex#QX@#b"));
    EXPECT_TRUE(chart->graphId().isNone());
    EXPECT_TRUE(server.requestsForAction("checkIsFocus").empty());

    EXPECT_FALSE(engine->navigate(std::string("command://focus%23") + monthlyGraph));
    EXPECT_EQ(chart->graphId(), Value(monthlyGraph));
    settleAll();
    auto checks = server.requestsForAction("checkIsFocus");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].field("graphId"), monthlyGraph);
    // The demonstration user follows the monthly graph.
    EXPECT_EQ(chart->focusButton()->tag(), 1);

    // The button takes no second tap until the answer has come, so a double tap sends one request.
    chart->focusButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    EXPECT_FALSE(chart->focusButton()->isEnabled());
    settleAll();
    EXPECT_TRUE(chart->focusButton()->isEnabled());
    auto cancels = server.requestsForAction("cancelPositionFocus");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].field("tplType"), "4");
    EXPECT_EQ(cancels[0].field("graphId"), monthlyGraph);
    EXPECT_EQ(chart->focusButton()->tag(), 0);

    // The cache now answers for this graph: naming it again asks the server nothing.
    size_t before = server.requestsForAction("checkIsFocus").size();
    EXPECT_FALSE(engine->navigate(std::string("command://focus#") + monthlyGraph));
    settleAll();
    EXPECT_EQ(server.requestsForAction("checkIsFocus").size(), before);
    EXPECT_EQ(chart->focusButton()->tag(), 0);

    chart->focusButton()->sendActionsForControlEvents(qx::ControlEventTouchUpInside);
    settleAll();
    auto adds = server.requestsForAction("addPositionFocus");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].field("tplType"), "4");
    EXPECT_EQ(chart->focusButton()->tag(), 1);
}

// A follow acts only on the graph shown: the button is off until the page names a graph of the chart
// data it was last given, and off again on the empty state of a query without rows, whose data hold
// no graph, however late the page's name of the graph before comes; a tap then sends nothing. (It
// followed the graph of the query before, or, before any was named, the report itself.)
TEST_F(ReportChartScreenTest, TheFollowButtonActsOnlyOnAGraphTheChartsShow)
{
    auto processor = loadedProcessor();
    ASSERT_TRUE(m_loaded.success());
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setDataProcessor(processor);
    auto* engine = show(chart);
    ASSERT_NE(engine, nullptr);
    engine->setAnswerForPrefix("drawReportChart(", "success");
    engine->finishLoad();
    settleAll();
    auto follows = [&] { return server.requestsForAction("addPositionFocus").size() + server.requestsForAction("cancelPositionFocus").size(); };

    EXPECT_FALSE(chart->focusButton()->isEnabled()) << "no graph named yet";
    chart->onFocusChange(*chart->focusButton());
    settleAll();
    EXPECT_EQ(follows(), 0u) << "the report was followed in a graph's place";

    EXPECT_FALSE(engine->navigate(std::string("command://focus%23") + monthlyGraph));
    settleAll();
    EXPECT_TRUE(chart->chartShowsGraph());
    EXPECT_TRUE(chart->focusButton()->isEnabled());

    // A query that matches no row: the page draws its empty state.
    processor->setQueryString(Value(R"([{"Id":"q-amount","Operator":">=","DestValue":"99999999"}])"));
    bool done = false;
    processor->startFilterWithFinishedBlock([&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 120));
    settleAll();
    ASSERT_EQ(engine->scripts().size(), 2u) << "the charts were not drawn again";
    EXPECT_FALSE(chart->chartShowsGraph());
    EXPECT_FALSE(chart->focusButton()->isEnabled()) << "the empty chart offers a follow";
    EXPECT_FALSE(engine->navigate(std::string("command://focus%23") + monthlyGraph)) << "the page's name of the graph before";
    settleAll();
    EXPECT_FALSE(chart->focusButton()->isEnabled());
    chart->onFocusChange(*chart->focusButton());
    settleAll();
    EXPECT_EQ(follows(), 0u) << "a graph not in this query's charts was followed";

    // Every row again: the graph the page names is followed.
    processor->setQueryString(Value("[]"));
    done = false;
    processor->startFilterWithFinishedBlock([&](const QXOutcome&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 120));
    settleAll();
    EXPECT_FALSE(engine->navigate(std::string("command://focus%23") + monthlyGraph));
    settleAll();
    ASSERT_TRUE(chart->focusButton()->isEnabled());
    chart->onFocusChange(*chart->focusButton());
    settleAll();
    ASSERT_EQ(follows(), 1u);
    auto sent = server.requestsForAction(chart->focusButton()->tag() == 0 ? "cancelPositionFocus" : "addPositionFocus");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("graphId"), monthlyGraph);
}

// A graph followed under a saved query that matches no row opens on the page's empty state, which
// names no graph; the follow button still acts on the graph it was opened for: it shows that the
// graph is followed, and a tap unfollows it. (The button stayed off there, so a followed graph whose
// query had lost its rows could not be unfollowed from its own screen.)
TEST_F(ReportChartScreenTest, AFollowedGraphWhoseQueryHasNoRowsCanBeUnfollowed)
{
    const Value noRows(R"([{"Id":"q-amount","Operator":">=","DestValue":"99999999"}])");
    auto saved = QXReportDataProcessor::create();
    saved->setReportTplId(Value(salesReport));
    saved->setQueryString(noRows);
    auto finish = [&](auto start) {
        std::optional<QXOutcome> ended;
        start([&](const QXOutcome& outcome) { ended = outcome; });
        EXPECT_TRUE(waitFor([&] { return ended.has_value(); }, 120));
        return ended && ended->success();
    };
    ASSERT_TRUE(finish([&](auto done) { saved->realSaveReportDataWithTitle(Value("大额订单"), done); }));
    ASSERT_TRUE(finish([&](auto done) { saved->addPositionFocusWithGraphId(Value(monthlyGraph), done); }));

    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setReportTplId(Value(salesReport));
    chart->setReportInstanceId(saved->reportInstanceId());
    chart->setQueryString(noRows);
    chart->setGraphId(Value(monthlyGraph));
    screen = chart;
    window->setRootViewController(qx::NavigationController::create(chart));
    auto& engine = static_cast<qx::RecordingWebEngine&>(chart->webView()->engine());
    engine.setAnswerForPrefix("drawReportChart(", "success");
    engine.finishLoad();
    ASSERT_TRUE(waitFor([&] { return !engine.scripts().empty(); }, 120));
    settleAll();
    EXPECT_FALSE(chart->dataProcessor()->holdsGraph(Value(monthlyGraph))) << "the query's charts hold the graph";
    ASSERT_TRUE(waitFor([&] { return chart->focusButton()->tag() == 1; }, 120)) << "the followed graph is not shown as followed";
    EXPECT_TRUE(chart->focusButton()->isEnabled());

    chart->onFocusChange(*chart->focusButton());
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("cancelPositionFocus").empty(); }, 120));
    settleAll();
    EXPECT_EQ(server.requestsForAction("cancelPositionFocus").back().field("graphId"), monthlyGraph);
    EXPECT_EQ(chart->focusButton()->tag(), 0);
    EXPECT_TRUE(chart->focusButton()->isEnabled());
}

// A graph followed under a saved query draws the rows of the conditions its report has, and names
// the condition of that query which the report no longer has, once the report has loaded.
TEST_F(ReportChartScreenTest, AFollowedGraphNamesTheConditionsOfItsQueryTheReportNoLongerHas)
{
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setReportTplId(Value(salesReport));
    chart->setQueryString(Value(R"([{"Id":"q-grade","Operator":"select","DestValue":"优"},{"Id":"区域","Operator":"0","DestValue":"华东"}])"));
    chart->setGraphId(Value(monthlyGraph));
    auto* engine = show(chart);
    ASSERT_NE(engine, nullptr);
    engine->setAnswerForPrefix("drawReportChart(", "success");
    engine->finishLoad();
    ASSERT_TRUE(waitFor([&] { return !engine->scripts().empty(); }, 120));
    settleAll();
    EXPECT_EQ(alertTexts(), std::vector<std::string> { std::string(QXReportDataProcessor::leftOutConditionsTitle) + "|"
                                + QXReportDataProcessor::leftOutConditionsMessage + "[区域 华东]" });
    // The graph's rows are those of the grade the report has; the lost condition went nowhere.
    std::string sent = server.requestsForAction("getGraphData").back().field("queryString");
    EXPECT_NE(sent.find(R"({"Id":"q-grade","Operator":"select","DestValue":"优"})"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("华东"), std::string::npos) << sent;
}

TEST_F(ReportChartScreenTest, AFollowedGraphLoadsItsOwnProcessorAndNamesTheGraphEscaped)
{
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setTitle("月度");
    chart->setReportTplId(Value(salesReport));
    chart->setGraphId(Value(monthlyGraph));
    screen = chart;
    window->setRootViewController(qx::NavigationController::create(chart));
    ASSERT_TRUE(waitFor([&] { return !server.requestsForAction("getGraphData").empty(); }, 120));
    settle();
    ASSERT_NE(chart->webView()->superview(), nullptr) << "the page is shown once the report has loaded";
    auto& engine = static_cast<qx::RecordingWebEngine&>(chart->webView()->engine());
    EXPECT_EQ(server.requestsForAction("getReportTemplate").size(), 1u);
    EXPECT_EQ(server.requestsForAction("getGraphData").size(), 1u);
    EXPECT_EQ(chart->focusButton()->tag(), 0);
    engine.setAnswerForPrefix("drawReportChart(", "success");
    engine.finishLoad();
    settleAll();
    auto processor = chart->dataProcessor();
    ASSERT_EQ(engine.scripts().size(), 1u);
    EXPECT_EQ(engine.scripts()[0], "drawReportChart('" + processor->graphData().stringValue() + "','"
            + processor->reportTplData().stringValue() + "','" + monthlyGraph + "')");

    // A graph id of the page that would close its argument goes in escaped.
    engine.clearRecords();
    chart->setGraphId(Value("g'); alert('x"));
    engine.finishLoad();
    settleAll();
    ASSERT_EQ(engine.scripts().size(), 1u);
    EXPECT_NE(engine.scripts()[0].find("','g@#@); alert(@#@x')"), std::string::npos) << engine.scripts()[0];
}

// A followed graph's page loads while its report does, and is drawn only once the report has
// come, whether the page finished loading before the report or after it; a page that failed before
// the report came is loaded again once, when the screen shows it.
TEST_F(ReportChartScreenTest, AFollowedGraphsPageLoadsWithItsReportAndIsDrawnWhenBothAreThere)
{
    enum class Page { FinishesFirst, FailsFirst, FinishesAfter };
    for (Page page : { Page::FinishesFirst, Page::FailsFirst, Page::FinishesAfter }) {
        SCOPED_TRACE(static_cast<int>(page));
        auto chart = std::make_shared<QXReportChartViewController>();
        chart->setReportTplId(Value(salesReport));
        chart->setGraphId(Value(monthlyGraph));
        screen = chart;
        window->setRootViewController(qx::NavigationController::create(chart));
        // The report's requests are in flight: their answers come only when the run loop turns.
        auto& engine = static_cast<qx::RecordingWebEngine&>(chart->webView()->engine());
        ASSERT_EQ(engine.loads().size(), 1u) << "the page loads at once";
        EXPECT_EQ(engine.loads()[0].url, qx::WebPageBundle::pageURL("mobileReportChart"));
        EXPECT_EQ(chart->webView()->superview(), nullptr);
        engine.setAnswerForPrefix("drawReportChart(", "success");
        if (page == Page::FinishesFirst)
            engine.finishLoad();
        if (page == Page::FailsFirst)
            engine.failLoad();
        EXPECT_TRUE(engine.scripts().empty()) << "nothing is drawn before the report has come";

        ASSERT_TRUE(waitFor([&] { return chart->webView()->superview() != nullptr; }, 120));
        settleAll();
        if (page == Page::FinishesAfter) {
            EXPECT_TRUE(engine.scripts().empty());
            engine.finishLoad();
            settleAll();
        }
        if (page == Page::FailsFirst) {
            // The page that failed unseen is loaded again once the report is there; failing again,
            // it is not tried a third time and nothing is drawn.
            EXPECT_EQ(engine.loads().size(), 2u) << "the failed page is loaded again";
            engine.failLoad();
            settleAll();
            EXPECT_EQ(engine.loads().size(), 2u);
            EXPECT_TRUE(engine.scripts().empty());
            EXPECT_FALSE(chart->graphLoadSuccess());
            continue;
        }
        EXPECT_EQ(engine.loads().size(), 1u) << "the page is loaded once";
        auto processor = chart->dataProcessor();
        ASSERT_EQ(engine.scripts().size(), 1u);
        EXPECT_EQ(engine.scripts()[0], "drawReportChart('" + processor->graphData().stringValue() + "','"
                + processor->reportTplData().stringValue() + "','" + monthlyGraph + "')");
        EXPECT_TRUE(chart->graphLoadSuccess());
    }
}

TEST_F(ReportChartScreenTest, FailuresAlertAndStopTheProgress)
{
    // The report cannot be loaded: no page, and one message: the server's refusal in the screen's
    // alert, a dropped connection in the sender's alert alone. (A dropped connection brought
    // "加载失败" beside the sender's alert.)
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        shown = {};
        if (!refused)
            server.setFault(devserver::FaultKind::DropConnection, { "getReportTemplate", -1 });
        auto missing = std::make_shared<QXReportChartViewController>();
        missing->setReportTplId(Value(refused ? "no-such-report" : salesReport));
        missing->setGraphId(Value(monthlyGraph));
        screen = missing;
        window->setRootViewController(qx::NavigationController::create(missing));
        ASSERT_TRUE(waitFor([&] { return !alertTexts().empty() || !shown.alerts.empty(); }, 120));
        settleAll();
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|报表模板不存在！" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        EXPECT_EQ(missing->webView()->superview(), nullptr) << "no page is shown";
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        settleAll();
    }

    // The page cannot draw what it was given.
    auto chart = std::make_shared<QXReportChartViewController>();
    chart->setDataProcessor(loadedProcessor());
    auto* engine = show(chart);
    engine->setAnswerForPrefix("drawReportChart(", "failure: no data");
    engine->finishLoad();
    settleAll();
    EXPECT_FALSE(chart->graphLoadSuccess());
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "图表数据已被破坏！|" });
}

// The charts opened from the report's menu share the report's processor, whose query may answer
// while they are shown (a query run just before they were opened): the page draws the query's chart
// data when they come, not only at the next showing, and a failing drawing of them alerts at once.
// A query that leaves the chart data as they were draws nothing.
TEST_F(ReportChartScreenTest, ShownChartsDrawTheSharedProcessorsNewChartDataWhenTheyCome)
{
    struct Case {
        const char* what;
        const char* query;
        const char* answer;
        size_t drawings;
        std::vector<std::string> alerts;
    } cases[] = {
        { "a query by the grade 优", R"([{"Id":"q-grade","Operator":"select","DestValue":"优"}])", "success", 2, {} },
        { "a query whose chart data the page cannot draw", R"([{"Id":"q-grade","Operator":"select","DestValue":"优"}])", "failure: no data", 2, { "图表数据已被破坏！|" } },
        { "a query that keeps the chart data", "[]", "success", 1, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto processor = loadedProcessor();
        ASSERT_TRUE(m_loaded.success());
        auto chart = std::make_shared<QXReportChartViewController>();
        chart->setDataProcessor(processor);
        auto* engine = show(chart);
        ASSERT_NE(engine, nullptr);
        engine->setAnswerForPrefix("drawReportChart(", "success");
        engine->finishLoad();
        settleAll();
        ASSERT_EQ(engine->scripts().size(), 1u);

        engine->setAnswerForPrefix("drawReportChart(", test.answer);
        processor->setQueryString(Value(test.query));
        bool done = false;
        processor->startFilterWithFinishedBlock([&](const QXOutcome&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }, 120));
        settleAll();
        ASSERT_EQ(engine->scripts().size(), test.drawings);
        EXPECT_EQ(engine->scripts().back(), "drawReportChart('" + processor->graphData().stringValue() + "','" + processor->reportTplData().stringValue() + "')");
        EXPECT_EQ(alertTexts(), test.alerts);
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->setRootViewController(nullptr);
        screen.reset();
        settleAll();
    }
}
