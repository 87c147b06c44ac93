// The report screens in the desktop window, walked as a user walks them, showing what is so:
// - a query that matches no row shows the chart page's empty state (暂无数据) on the landscape
//   screen's chart side, on the charts of the portrait report's menu and on a followed graph, where
//   the charts of the query before it stood (pictures before and after differ), and the portrait
//   list says 暂无数据 too;
// - a follow tapped while a new title is typed follows the query saved under that title, which the
//   followed items list and open with its conditions;
// - a condition's list arrow lists the values of the form field its template names (the customers),
//   and a condition whose template names none has no arrow and sends nothing;
// - a query saved elsewhere is in the query history when it opens, and once run from there the bar's
//   menu shows and changes the follow state of that query;
// - a followed saved query that holds a condition its report no longer has opens with the rows of
//   the conditions the report has, under an alert that names the one left out, which takes its tap.
// The pictures stay in the build folder's walks/report-*.

#include "tests/app/window/AppWindowTestSupport.h"

#include "foundation/QXLabel.h"
#include "platform/base/FileSystem.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportChartViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXReportQueryTableViewCell.h"

#include <string>

using namespace qx;

namespace {

constexpr const char* salesAnalysisId = "3b8d2f6e-5c1a-5e47-9a0b-6d2c8e4f1a73";
constexpr const char* salesReportId = "fd9f16f2-f097-5a67-8414-237fb2a90896";
constexpr const char* regionsGraphId = "90c22df0-58bf-553f-bf9e-d21eaeb99c73";
// The amount no order reaches.
constexpr const char* noOrderAmount = "99999999";

QXLandscapeReportViewController* landscapeReportInFront()
{
    auto view = lastViewShown([](View& view) { return dynamic_cast<QXLandscapeReportViewController*>(view.viewController()) != nullptr; });
    return view ? dynamic_cast<QXLandscapeReportViewController*>(view->viewController()) : nullptr;
}

QXReportChartViewController* chartScreenInFront()
{
    auto view = lastViewShown([](View& view) { return dynamic_cast<QXReportChartViewController*>(view.viewController()) != nullptr; });
    return view ? dynamic_cast<QXReportChartViewController*>(view->viewController()) : nullptr;
}

// The condition row in sight whose condition has the id.
std::shared_ptr<QXReportQueryTableViewCell> conditionRowInSight(const char* conditionId)
{
    auto view = lastViewShown([conditionId](View& view) {
        auto row = dynamic_cast<QXReportQueryTableViewCell*>(&view);
        return row && row->queryModel() && row->queryModel()->Id() == Value(conditionId);
    });
    return std::dynamic_pointer_cast<QXReportQueryTableViewCell>(view);
}

// Whether the chart page shows its empty state and no chart, with its text.
bool chartPageShowsNoData(WebView& page)
{
    return page.stringByEvaluatingJavaScriptFromString(
               "(function () { var shown = function (id) { return getComputedStyle(document.getElementById(id)).display !== 'none'; };"
               " return String(shown('empty') && !shown('frame') && document.getElementById('empty').textContent === '暂无数据'); })()")
        == "true";
}

std::vector<std::string> alertsInSight()
{
    std::vector<std::string> texts;
    for (auto& alert : AlertView::visibleAlerts())
        texts.push_back(alert->title());
    return texts;
}

class ReportTruthWindowTest : public AppWindowTest {
protected:
    std::filesystem::path pictures(const std::string& folder) { return std::filesystem::current_path() / "walks" / folder; }

    // Taps the middle of a view as the pointer would.
    ::testing::AssertionResult tapView(const std::shared_ptr<View>& view)
    {
        if (!view || !view->window())
            return ::testing::AssertionFailure() << "the view is not in sight";
        if (!m_script->tap(view->convertRectTo(view->bounds(), nullptr).center()))
            return ::testing::AssertionFailure() << "the tap did not land";
        return ::testing::AssertionSuccess();
    }

    // Types a value into a condition row's value through the text input, as a user does.
    ::testing::AssertionResult typeCondition(const char* conditionId, const char* header, const char* value)
    {
        auto row = conditionRowInSight(conditionId);
        if (!row)
            return ::testing::AssertionFailure() << "no row of " << conditionId << " in sight";
        if (auto tapped = tapView(row->valueLabelStart()); !tapped)
            return tapped;
        return steps(std::string("waitfor \"请输入 ") + header + "\" 15\nwaitstill 20\ntype \"" + value + "\"\nkey return\nwaitstill 20\n");
    }

    // Waits until the server has been asked for the action as many times.
    bool asked(const char* action, size_t count = 1)
    {
        return m_host->runUntil([&] { return server.requestsForAction(action).size() >= count; }, 120);
    }

    // Runs a processor's request with the block it is given and waits for its end.
    ::testing::AssertionResult finish(const std::function<void(std::function<void(const QXOutcome&)>)>& request)
    {
        std::optional<QXOutcome> ended;
        request([&](const QXOutcome& outcome) { ended = outcome; });
        if (!m_host->runUntil([&] { return ended.has_value(); }, 120))
            return ::testing::AssertionFailure() << "the request did not end";
        if (!ended->success())
            return ::testing::AssertionFailure() << ended->message().description();
        return ::testing::AssertionSuccess();
    }
};

enum class ChartScreen { Landscape, PortraitMenu, FollowedGraph };

struct NoRowsChartCase {
    const char* name;
    ChartScreen screen;
};

class NoRowsChartWindowTest : public ReportTruthWindowTest, public ::testing::WithParamInterface<NoRowsChartCase> { };

} // namespace

TEST_P(NoRowsChartWindowTest, AQueryWithoutRowsShowsTheEmptyChart)
{
    const NoRowsChartCase& test = GetParam();
    const std::string folder = std::string("report-no-rows-") + test.name;
    // The part of the window the chart stands in.
    const Rect chartPart = test.screen == ChartScreen::Landscape ? Rect(0, 60, 568, 200) : Rect(0, 70, 320, 400);
    std::optional<Image> before;
    WebView* page = nullptr;
    switch (test.screen) {
    case ChartScreen::Landscape: {
        ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
        auto* screen = landscapeReportInFront();
        ASSERT_NE(screen, nullptr);
        page = screen->graphWebView().get();
        ASSERT_TRUE(steps("tap \"图表\"\nwaitdrawn 0 80 568 200 120 0.95\nwaitstill 20\n"));
        settle();
        before = windowPicture();
        before->writePNG(pictures(folder) / "every-row.png");
        ASSERT_TRUE(steps("tap \"报表\"\nwaitstill 20\ntap 497 36\nwaitfor \"筛选\" 30\nwaitstill 20\n"));
        ASSERT_TRUE(typeCondition("q-amount", "金额", noOrderAmount));
        auto processor = screen->dataProcessor();
        size_t charts = server.requestsForAction("getGraphData").size();
        ASSERT_TRUE(steps("tap 546 36\nwaitgone \"筛选\" 30\nwaitstill 20\n"));
        ASSERT_TRUE(asked("getGraphData", charts + 1));
        ASSERT_TRUE(m_host->runUntil([&] { return processor->totalReportDataCount() == 0 && processor->reportDataArray().empty(); }, 120));
        settle();
        windowPicture().writePNG(pictures(folder) / "grid-no-rows.png");
        ASSERT_TRUE(steps("tap \"图表\"\nwaitstill 20\n"));
        break;
    }
    case ChartScreen::PortraitMenu: {
        ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/sales-report.txt" }));
        ASSERT_TRUE(steps("tap 275 488\nwaitfor \"图表\" 60\nwaitstill 20\ntap \"图表\"\nwaitdrawn 20 140 280 300 120\nwaitstill 20\n"));
        settle();
        before = windowPicture();
        before->writePNG(pictures(folder) / "every-row.png");
        ASSERT_TRUE(steps("tap 30 42\nwaitfor \"订单号\" 30\nwaitstill 20\ntap 275 488\nwaitfor \"查询\" 30\nwaitstill 20\ntap \"查询\"\nwaitfor \"编辑查询\" 30\nwaitstill 20\n"));
        ASSERT_TRUE(typeCondition("q-amount", "金额", noOrderAmount));
        ASSERT_TRUE(steps("tap \"查询\"\nwaitgone \"编辑查询\" 30\nwaitfor \"暂无数据\" 60\nwaitgone \"筛选完成\" 30\nwaitstill 20\n"));
        EXPECT_FALSE(HeadlessHost::findText("订单号")) << "rows still show under a query without rows";
        settle();
        windowPicture().writePNG(pictures(folder) / "list-no-rows.png");
        ASSERT_TRUE(steps("tap 275 488\nwaitfor \"图表\" 60\nwaitstill 20\ntap \"图表\"\nwaitstill 20\n"));
        break;
    }
    case ChartScreen::FollowedGraph: {
        ASSERT_TRUE(walk(folder, { walktest::logOnSteps }));
        // A query without rows saved, and a graph of the report followed under it.
        auto processor = QXReportDataProcessor::create();
        processor->setReportTplId(Value(salesReportId));
        processor->setQueryString(Value(std::string(R"([{"Id":"q-amount","Operator":">=","DestValue":")") + noOrderAmount + "\"}]"));
        ASSERT_TRUE(finish([&](auto done) { processor->realSaveReportDataWithTitle(Value("大额订单"), done); }));
        ASSERT_TRUE(finish([&](auto done) { processor->addPositionFocusWithGraphId(Value(regionsGraphId), done); }));
        ASSERT_TRUE(steps("tap 120 543\nwaitfor \"销售业绩统计的[各区域销售占比]\" 30\nwaitstill 20\ntap \"销售业绩统计的[各区域销售占比]\"\nwaitstill 20\n"));
        break;
    }
    }
    if (!page) {
        ASSERT_TRUE(m_host->runUntil([&] { return chartScreenInFront() != nullptr; }, 60));
        page = chartScreenInFront()->webView().get();
    }
    EXPECT_TRUE(m_host->runUntil([&] { return chartPageShowsNoData(*page); }, 120)) << "the chart page does not show its empty state";
    settle();
    Image after = windowPicture();
    after.writePNG(pictures(folder) / "no-rows.png");
    EXPECT_TRUE(alertsInSight().empty()) << alertsInSight()[0];
    if (before) {
        EXPECT_GT(differingShare(*before, after, chartPart), 0.02) << "the chart of every row still shows";
    }
    // The followed graph's star shows it followed and takes a tap, though the page names no graph.
    if (test.screen == ChartScreen::FollowedGraph) {
        auto star = chartScreenInFront()->focusButton();
        EXPECT_TRUE(m_host->runUntil([&] { return star->tag() == 1; }, 60)) << "the followed graph is not shown as followed";
        EXPECT_TRUE(star->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, NoRowsChartWindowTest,
    ::testing::Values(NoRowsChartCase { "Landscape", ChartScreen::Landscape }, NoRowsChartCase { "PortraitMenu", ChartScreen::PortraitMenu },
        NoRowsChartCase { "FollowedGraph", ChartScreen::FollowedGraph }),
    [](const ::testing::TestParamInfo<NoRowsChartCase>& info) { return std::string(info.param.name); });

// Saving under the conditions of a query already saved replaces it. A follow tapped while the new
// title is typed finishes the input and follows the query saved under that title; the followed
// items list it by that title and open it with its conditions.
TEST_F(ReportTruthWindowTest, AFollowTappedWhileTypingANewTitleFollowsTheSavedQuery)
{
    const std::string folder = "report-follow-while-typing";
    ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
    auto* screen = landscapeReportInFront();
    ASSERT_NE(screen, nullptr);
    auto processor = screen->dataProcessor();
    // The grade 优 chosen from its list, then the query run.
    ASSERT_TRUE(steps("tap 497 36\nwaitfor \"筛选\" 30\nwaitstill 20\n"));
    auto grade = conditionRowInSight("q-grade");
    ASSERT_TRUE(grade);
    ASSERT_TRUE(tapView(grade->pullDownButton()));
    ASSERT_TRUE(steps("waitfor \"优\" 30\nwaitstill 20\ntap \"优\"\nwaitstill 20\ntap 546 36\nwaitgone \"筛选\" 30\nwaitstill 20\n"));
    ASSERT_TRUE(m_host->runUntil([&] { return processor->totalReportDataCount() > 0 && processor->totalReportDataCount() < 5000; }, 120));
    const int64_t gradeRows = processor->totalReportDataCount();

    ASSERT_TRUE(steps("tap 448 36\nwaitfor \"请设置一个便于识别的个性标题\" 15\nwaitstill 20\ntype \"TA1\"\nkey return\nwaitfor \"已加入查询历史\" 30\nwaitstill 20\n"));
    const Value first = processor->reportInstanceId();
    ASSERT_TRUE(first.isString());
    server.clearRequests();
    ASSERT_TRUE(steps("tap 448 36\nwaitfor \"请设置一个便于识别的个性标题\" 15\nwaitstill 20\ntype \"TB2\"\nwaitstill 20\n"));
    windowPicture().writePNG(pictures(folder) / "typing.png");
    ASSERT_TRUE(steps("tap 399 36\n"));
    ASSERT_TRUE(asked("addPositionFocus")) << "the follow did not act";
    settle();
    windowPicture().writePNG(pictures(folder) / "followed.png");
    const Value second = processor->reportInstanceId();
    ASSERT_TRUE(second.isString());
    EXPECT_NE(second, first);
    EXPECT_EQ(server.requestsForAction("saveReportInstance").at(0).field("name"), "TB2");
    EXPECT_EQ(server.requestsForAction("addPositionFocus").at(0).field("instanceId"), second.stringValue())
        << "the follow names the query the save replaced";

    // The followed items list the query by its title and open it with its conditions.
    ASSERT_TRUE(steps("tap 22 37\nwaitfor \"库存汇总表\" 30\nwaitstill 20\ntap 30 42\nwaitgone \"库存汇总表\" 30\nwaitstill 20\ntap 120 543\nwaitfor \"销售业绩分析(TB2)\" 30\nwaitstill 20\n"));
    windowPicture().writePNG(pictures(folder) / "followed-items.png");
    ASSERT_TRUE(steps("tap \"销售业绩分析(TB2)\"\nwaitstill 20\n"));
    ASSERT_TRUE(m_host->runUntil([&] { return landscapeReportInFront() != nullptr && landscapeReportInFront()->dataProcessor()->totalReportDataCount() > 0; }, 120));
    auto opened = landscapeReportInFront()->dataProcessor();
    EXPECT_EQ(opened->totalReportDataCount(), gradeRows) << "the followed query opened without its conditions";
    EXPECT_NE(opened->queryString().stringValue().find("优"), std::string::npos) << opened->queryString().stringValue();
    ASSERT_TRUE(steps("waitdrawn 0 80 568 200 120\nwaitstill 20\n"));
    settle();
    windowPicture().writePNG(pictures(folder) / "opened.png");
}

// The 客户 condition's arrow lists the customers of the form field its template names; a condition
// whose template names no form (the stock report's 品名) has no arrow, and a tap where one would
// stand sends nothing and alerts nothing.
TEST_F(ReportTruthWindowTest, AListArrowListsWhatItsFormFieldHoldsAndOnlyThere)
{
    const std::string folder = "report-list-arrows";
    ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
    ASSERT_TRUE(steps("tap 497 36\nwaitfor \"筛选\" 30\nwaitstill 20\n"));
    auto customer = conditionRowInSight("q-customer");
    ASSERT_TRUE(customer);
    ASSERT_TRUE(tapView(customer->pullDownButton())) << "the customer condition has no arrow in sight";
    ASSERT_TRUE(steps("waitfor \"华东建工集团\" 30\nwaitstill 20\n"));
    EXPECT_TRUE(alertsInSight().empty());
    auto asked = server.requestsForAction("getDistinctField");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("formTplId"), "form-sales-order");
    EXPECT_EQ(asked[0].field("field"), "Customer");
    settle();
    windowPicture().writePNG(pictures(folder) / "customers.png");
    ASSERT_TRUE(steps("tap \"华东建工集团\"\nwaitstill 20\ntap 22 37\nwaitstill 20\n"));

    // The stock report, portrait, its query sheet.
    ASSERT_TRUE(steps("tap 22 37\nwaitfor \"库存汇总表\" 30\nwaitstill 20\ntap \"库存汇总表\"\nwaitfor \"品名\" 90\nwaitstill 20\ntap 160 456\nwaitstill 20\ntap 160 456\nwaitstill 20\n"
                      "tap 275 488\nwaitfor \"查询\" 30\nwaitstill 20\ntap \"查询\"\nwaitfor \"编辑查询\" 30\nwaitstill 20\n"));
    auto item = conditionRowInSight("q-item");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->pullDownButton()->window()) << "a condition without a form field offers a list";
    server.clearRequests();
    Rect row = item->convertRectTo(item->bounds(), nullptr);
    ASSERT_TRUE(m_script->tap(Point(row.maxX() - 25, row.y() + 25)));
    ASSERT_TRUE(steps("waitstill 20\nwait 1\n"));
    EXPECT_TRUE(server.requestsForAction("getDistinctField").empty()) << "a request that can only fail was sent";
    EXPECT_TRUE(alertsInSight().empty()) << alertsInSight()[0];
    settle();
    windowPicture().writePNG(pictures(folder) / "no-arrow.png");
}

// The followed saved query 上海区域业绩 opened from the followed items; a query saved elsewhere
// afterwards is in the query history when it opens, and once it has run from there the bar's menu
// offers to follow it (添加关注), which follows it and leaves 上海区域业绩 followed.
TEST_F(ReportTruthWindowTest, TheHistoryListsAnOutsideSaveAndTheMenuFollowsTheQueryRunFromIt)
{
    const std::string folder = "report-history-follow";
    ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "home/walks/focus-saved-query.txt" }));
    auto elsewhere = QXReportDataProcessor::create();
    elsewhere->setReportTplId(Value(salesReportId));
    elsewhere->setQueryString(Value(R"([{"Id":"q-region","Operator":"select","DestValue":"中国|北京市"}])"));
    ASSERT_TRUE(finish([&](auto done) { elsewhere->realSaveReportDataWithTitle(Value("北京的单"), done); }));
    const Value saved = elsewhere->reportInstanceId();

    ASSERT_TRUE(steps(R"(tap 295 42
waitfor "取消关注" 30
waitstill 20
)"));
    windowPicture().writePNG(pictures(folder) / "1-menu-followed.png");
    ASSERT_TRUE(steps(R"(tap 160 300
waitgone "取消关注" 30
waitstill 20
tap 275 488
waitfor "查询历史" 30
waitstill 20
tap "查询历史"
waitfor "北京的单" 30
waitstill 20
)"));
    settle();
    windowPicture().writePNG(pictures(folder) / "2-history-after-outside-save.png");

    ASSERT_TRUE(steps(R"(tap "北京的单"
waitgone "北京的单" 30
waitstill 20
waitgone "筛选完成" 30
waitstill 20
tap 295 42
waitfor "添加关注" 30
waitstill 20
absent "取消关注"
)"));
    settle();
    windowPicture().writePNG(pictures(folder) / "3-menu-after-rerun.png");

    server.clearRequests();
    ASSERT_TRUE(steps(R"(tap "添加关注"
waitfor "已关注" 30
waitstill 20
)"));
    ASSERT_EQ(server.requestsForAction("addPositionFocus").size(), 1u);
    EXPECT_EQ(server.requestsForAction("addPositionFocus")[0].field("instanceId"), saved.stringValue());
    EXPECT_TRUE(server.requestsForAction("cancelPositionFocus").empty());
    ASSERT_TRUE(steps(R"(waitgone "已关注" 30
waitstill 20
tap 295 42
waitfor "取消关注" 30
waitstill 20
)"));
    settle();
    windowPicture().writePNG(pictures(folder) / "4-menu-followed-rerun.png");

    // Both saved queries are followed.
    for (const std::string& instance : { std::string("3de953ab-ff71-584b-adf7-371b5e818df6"), saved.stringValue() }) {
        auto asker = QXReportDataProcessor::create();
        asker->setReportTplId(Value(salesReportId));
        asker->setReportInstanceId(Value(instance));
        ASSERT_TRUE(finish([&](auto done) { asker->checkIsFocusWithGraphId(Value(), done); }));
        EXPECT_TRUE(asker->isFocused()) << instance;
    }
}

namespace {

// A copy of the demonstration's data set whose followed saved query 上海区域业绩 also holds the
// condition 区域 = 华东, which its report does not have.
std::string dataWithALostCondition()
{
    std::filesystem::path copy = walktest::freshFolder("report-lost-condition-data") / "data";
    std::filesystem::copy(devserver::DevServer::defaultDataDirectory(), copy, std::filesystem::copy_options::recursive);
    const std::string saved = R"([{\"Id\":\"q-region\",\"Operator\":\"select\",\"DestValue\":\"中国|上海市\"}])";
    const std::string lost = R"([{\"Id\":\"区域\",\"Operator\":\"0\",\"DestValue\":\"华东\"},{\"Id\":\"q-region\",\"Operator\":\"select\",\"DestValue\":\"中国|上海市\"}])";
    for (const char* name : { "focus.json", "templates.json" }) {
        std::string text = qx::FileSystem::read((copy / name).string()).value_or("");
        size_t at = text.find(saved);
        if (at == std::string::npos) {
            ADD_FAILURE() << name << " holds no saved query of the Shanghai rows";
            continue;
        }
        text.replace(at, saved.size(), lost);
        if (!qx::FileSystem::writeAtomically((copy / name).string(), text))
            ADD_FAILURE() << name << " could not be written";
    }
    return copy.string();
}

class LostConditionWindowTest : public AppWindowTest {
protected:
    LostConditionWindowTest()
        : AppWindowTest(dataWithALostCondition())
    {
    }
};

} // namespace

// The followed saved query opened from the followed items in the window: the alert stands in front
// of the report with the condition's name, its 确定 takes the click, and the rows are Shanghai's.
TEST_F(LostConditionWindowTest, AFollowedSavedQueryNamesTheConditionItsReportLost)
{
    ASSERT_TRUE(walk("report-lost-condition", { walktest::logOnSteps, "home/walks/focus-saved-query-lost.txt" }));
}
