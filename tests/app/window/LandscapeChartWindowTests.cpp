// The landscape report's chart under a query, in the desktop window: after a query by the grade 优,
// 图表 shows that query's totals, which differ from every row's drawn before it and are the chart data
// the processor holds. (The chart kept every row's totals, drawn when its page loaded, under the
// query.) The window's pictures before and after stay in the build folder's walks/landscape-chart-query.
//
// A line chart's thin line and labels are dark in about one sample in twenty of its part of the
// screen, the grade 优's chart in fewer (4.9 %), so the chart is awaited at the level 0.95, where its
// light grid lines count too (9 % of the samples; a white page none). Brought to the front, the
// chart page may still show its earlier drawing for a moment, or nothing, before the query's: the
// screen is awaited until its chart differs from every row's, which a wait for any drawing passed on.

#include "tests/app/window/AppWindowTestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXReportQueryTableViewCell.h"

#include <string>

using namespace qx;

namespace {

QXLandscapeReportViewController* landscapeScreen()
{
    auto view = lastViewShown([](View& view) { return dynamic_cast<QXLandscapeReportViewController*>(view.viewController()) != nullptr; });
    return view ? dynamic_cast<QXLandscapeReportViewController*>(view->viewController()) : nullptr;
}

// The labels and values of the graph the chart page shows.
std::string drawnGraph(WebView& page)
{
    return page.stringByEvaluatingJavaScriptFromString(
        "JSON.stringify(typeof graphs !== 'undefined' && graphs[current] ? { labels: graphs[current].labels, values: graphs[current].values } : null)");
}

// The labels and values of the first graph of the processor's chart data, read as the page reads them.
std::string heldGraph(WebView& page, QXReportDataProcessor& processor)
{
    return page.stringByEvaluatingJavaScriptFromString("(function () { var graph = readGraphs('" + processor.graphData().stringValue() + "','"
        + processor.reportTplData().stringValue() + "')[0]; return JSON.stringify({ labels: graph.labels, values: graph.values }); })()");
}

class LandscapeChartWindowTest : public AppWindowTest { };

} // namespace

TEST_F(LandscapeChartWindowTest, TheChartAfterAQueryShowsTheQuerysTotals)
{
    const std::string folder = "landscape-chart-query";
    ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
    auto* screen = landscapeScreen();
    ASSERT_NE(screen, nullptr);
    auto processor = screen->dataProcessor();
    auto page = screen->graphWebView();
    auto pictures = std::filesystem::current_path() / "walks" / folder;

    ASSERT_TRUE(steps("tap \"图表\"\nwaitdrawn 0 80 568 200 120 0.95\nwaitstill 20\n"));
    std::string everyRow;
    ASSERT_TRUE(m_host->runUntil([&] { return (everyRow = drawnGraph(*page)) != "null"; }, 60)) << "the chart page drew nothing";
    EXPECT_EQ(everyRow, heldGraph(*page, *processor));
    settle();
    Image everyRowPicture = windowPicture();
    everyRowPicture.writePNG(pictures / "every-row.png");

    // The query panel from the grid side, the grade 优 chosen from its list, then the query run.
    ASSERT_TRUE(steps("tap \"报表\"\nwaitstill 20\ntap 497 36\nwaitfor \"筛选\" 30\nwaitstill 20\n"));
    auto table = screen->conditionInputView();
    std::shared_ptr<View> gradeChoice;
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto cell = std::dynamic_pointer_cast<QXReportQueryTableViewCell>(table->cellForRow(IndexPath(row, 0)));
        if (cell && cell->queryModel() && cell->queryModel()->Id() == Value("q-grade"))
            gradeChoice = cell->pullDownButton();
    }
    ASSERT_TRUE(gradeChoice && gradeChoice->window()) << "the grade's list button is not in sight";
    ASSERT_TRUE(m_script->tap(gradeChoice->convertRectTo(gradeChoice->bounds(), nullptr).center()));
    ASSERT_TRUE(steps("waitfor \"优\" 30\nwaitstill 20\ntap \"优\"\nwaitstill 20\n"));
    const Value chartDataBefore = processor->graphData();
    ASSERT_TRUE(steps("tap 546 36\nwaitgone \"筛选\" 30\nwaitstill 20\n"));
    ASSERT_TRUE(m_host->runUntil([&] { return processor->graphData() != chartDataBefore; }, 120)) << "the query's chart data did not come";

    ASSERT_TRUE(steps("tap \"图表\"\n"));
    const Rect chartPart(0, 80, 568, 200);
    ASSERT_TRUE(m_host->runUntil([&] { return differingShare(windowPicture(), everyRowPicture, chartPart) > 0.01; }, 120))
        << "the screen still shows every row's chart";
    ASSERT_TRUE(steps("waitdrawn 0 80 568 200 120 0.95\nwaitstill 20\n"));
    settle();
    std::string queried = drawnGraph(*page);
    EXPECT_NE(queried, everyRow) << "the chart still shows every row's totals under the query";
    EXPECT_EQ(queried, heldGraph(*page, *processor)) << "the chart does not show the processor's chart data";
    windowPicture().writePNG(pictures / "grade-you.png");
}

// The grid's bar lies over the grid page's own screen, translucent: back on the grid side after the
// chart, nothing of the chart page behind shows through it. (The chart page's picture, which the
// window keeps from the first time a view stood in front of that page, showed its axis labels faintly
// through the bar, the grid's web view leaving the strip under its bar undrawn.)
TEST_F(LandscapeChartWindowTest, NothingOfTheChartShowsThroughTheGridsBar)
{
    const std::string folder = "landscape-chart-bar";
    ASSERT_TRUE(walk(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
    auto* screen = landscapeScreen();
    ASSERT_NE(screen, nullptr);
    auto page = screen->graphWebView();
    auto pictures = std::filesystem::current_path() / "walks" / folder;
    ASSERT_TRUE(steps("waitstill 20\n"));
    settle();
    Image before = windowPicture();
    before.writePNG(pictures / "grid-before.png");

    ASSERT_TRUE(steps("tap \"图表\"\nwaitdrawn 0 80 568 200 120 0.95\nwaitstill 20\n"));
    ASSERT_TRUE(m_host->runUntil([&] { return drawnGraph(*page) != "null"; }, 60)) << "the chart page drew nothing";
    settle();
    // A view in front of part of the chart page (a message, a progress) has the window draw the
    // page from pictures; the grid side is chosen while it stands there.
    auto message = std::make_shared<View>(Rect(200, 150, 160, 40));
    message->setBackgroundColor(Color(0, 0, 0, 0.7));
    screen->view()->addSubview(message);
    ASSERT_TRUE(m_host->runUntil([&] { return !page->picture().isNull(); }, 60)) << "the window took no picture of the chart page";
    windowPicture().writePNG(pictures / "chart.png");
    ASSERT_TRUE(steps("tap \"报表\"\nwaitstill 20\n"));
    message->removeFromSuperview();
    settle();
    Image after = windowPicture();
    after.writePNG(pictures / "grid-after.png");

    Size size = m_host->window().bounds().size;
    double pixels = m_host->pixelsPerPoint();
    double bar = QXLandscapeReportViewController::actionBarHeight;
    int differing = 0;
    double largest = 0;
    for (int y = static_cast<int>((size.height - bar) * pixels); y < static_cast<int>(size.height * pixels); ++y) {
        for (int x = 0; x < static_cast<int>(size.width * pixels); ++x) {
            if (x >= before.pixelWidth() || y >= before.pixelHeight() || x >= after.pixelWidth() || y >= after.pixelHeight())
                continue;
            auto a = before.pixelColor(x, y);
            auto b = after.pixelColor(x, y);
            double difference = std::max({ std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue) });
            largest = std::max(largest, difference);
            differing += difference > 2.5 / 255;
        }
    }
    EXPECT_EQ(differing, 0) << "the bar differs from before the chart in " << differing << " pixels, by at most " << largest * 255 << " of 255";
}
