// The landscape report in the desktop window, its pages in WebKitGTK, opened through 功能导航 and
// 报表中心 as a user opens it: the toolbar under the grid is seen and takes clicks (‹ › go through
// the report's pages), and the grid's order numbers are not cut.
// The portrait report's action menu opens its charts, whose page draws as the screen slides up.
// The pictures each step leaves are written into QX_WINDOW_SNAPSHOTS when it names a folder.

#include "tests/app/window/AppWindowTestSupport.h"
#include "tests/net/ServerTestFixture.h"

#include "platform/gfx/Image.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/QXReportChartViewController.h"
#include "report/QXReportDataRender.h"
#include "report/QXReportDataViewController.h"
#include "platform/ui/NavigationController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportFieldModel.h"
#include "tests/report/DemoReports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

using namespace qx;

namespace {

class ReportWindowTest : public ServerTest {
protected:
    void SetUp() override
    {
        if (!GtkHost::initialize())
            GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
        ServerTest::SetUp();
        logOn();
        m_host.emplace();
        m_opener = std::make_shared<ViewController>();
        m_host->window().setRootViewController(m_opener);
        m_host->show();
        ASSERT_TRUE(m_host->runUntil([&] { return m_host->framesDrawn() > 0; }, 120)) << "the window was never drawn";
    }

    void TearDown() override
    {
        if (m_host) {
            if (m_opener && m_opener->presentedViewController())
                m_opener->dismissViewControllerAnimated(false);
            m_host->window().setRootViewController(nullptr);
            m_opener.reset();
            m_host.reset();
        }
        ServerTest::TearDown();
    }

    // What the window shows, also written as NAME.png into QX_WINDOW_SNAPSHOTS when it is set.
    Image screenshot(const std::string& name)
    {
        const char* folder = std::getenv("QX_WINDOW_SNAPSHOTS");
        std::filesystem::path path = folder && *folder ? std::filesystem::path(folder) / (name + ".png")
                                                       : std::filesystem::temp_directory_path() / ("qx_report_window_" + std::to_string(::getpid()) + ".png");
        Image shot = m_host->writeScreenshot(path) ? Image::fromFile(path) : Image();
        if (!folder || !*folder)
            std::filesystem::remove(path);
        return shot;
    }

    std::optional<GtkHost> m_host;
    std::shared_ptr<ViewController> m_opener;
};

} // namespace

namespace {

// The application itself in the window, logged on through its screens.
class LandscapeReportWindowTest : public AppWindowTest {
protected:
    // The landscape report screen that the window shows.
    static std::shared_ptr<QXLandscapeReportViewController> reportShown()
    {
        auto view = lastViewShown([](View& view) { return dynamic_cast<QXLandscapeReportViewController*>(view.viewController()) != nullptr; });
        return view ? std::static_pointer_cast<QXLandscapeReportViewController>(view->viewController()->shared_from_this()) : nullptr;
    }
};

} // namespace

TEST_F(LandscapeReportWindowTest, TheToolbarUnderTheGridShowsAndGoesThroughThePages)
{
    ASSERT_TRUE(walk("landscape-report-window", { walktest::logOnSteps, "report/walks/open-landscape.txt" }));
    auto screen = reportShown();
    ASSERT_NE(screen, nullptr) << "the menu did not open the landscape report";
    // The screen's scripts answer within ten seconds on a quiet machine; a loaded one may take
    // several times as long.
    screen->reportWebView()->engine().setScriptTimeout(120);
    auto grid = [&](const std::string& script) { return screen->reportWebView()->stringByEvaluatingJavaScriptFromString(script); };
    ASSERT_TRUE(m_host->runUntil([&] { return grid("String(document.querySelectorAll('#grid tbody tr[data-row]').length)") != "0"; }, 120))
        << "the grid never drew";
    std::string pages = screen->pagesText();
    std::string count = pages.substr(pages.find('/') + 1);
    settle();

    Size size = m_host->window().bounds().size;
    ASSERT_GT(size.width, size.height) << "the window did not turn";
    double pixels = m_host->pixelsPerPoint();
    double bar = QXLandscapeReportViewController::actionBarHeight;
    Image shot = windowPicture();
    ASSERT_FALSE(shot.isNull());
    ASSERT_GT(shot.pixelWidth(), shot.pixelHeight()) << "the window did not turn";
    // The toolbar's grey, not a white band, under the grid.
    Color band = shot.pixelColor(static_cast<int>(size.width / 2 * pixels), static_cast<int>((size.height - 3) * pixels));
    EXPECT_LT(band.red + band.green + band.blue, 2.95) << "a white band lies where the toolbar stands";
    // Nothing stands in front of the grid's page: it stays a live widget over the drawing.
    EXPECT_FALSE(screen->reportWebView()->engine().takesTouches());

    // Every order number of the page is whole in its cell.
    // A cell's text is laid out whole and cut only where it is painted, so its range is as wide as
    // the text; the cell's room is its width less its padding.
    std::string cut = grid("String(Array.prototype.filter.call(document.querySelectorAll('#grid tbody tr[data-row] td:first-child'),"
                           " function (cell) { var range = document.createRange(); range.selectNodeContents(cell);"
                           " var style = getComputedStyle(cell);"
                           " var room = cell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);"
                           " return range.getBoundingClientRect().width > room + 0.5; }).length)");
    EXPECT_EQ(cut, "0") << "order numbers cut in their cells";

    // › goes to the next page, ‹ back, each a click in the window where the button is drawn.
    Point next(size.width / 6 * 1.5, size.height - bar / 2);
    size_t queries = server.requestsForAction("doReportQuery").size();
    ASSERT_TRUE(m_host->simulateClick(next));
    EXPECT_TRUE(m_host->runUntil([&] { return screen->pagesText() == "2/" + count; }, 120))
        << screen->pagesText() << "; queries the click sent: " << server.requestsForAction("doReportQuery").size() - queries;
    settle();
    Point former(size.width / 6 * 0.5, size.height - bar / 2);
    ASSERT_TRUE(m_host->simulateClick(former));
    EXPECT_TRUE(m_host->runUntil([&] { return screen->pagesText() == "1/" + count; }, 120)) << screen->pagesText();
}

// The expense report, grouped by department from the start, opened from the menu: its first page
// stands in groups as its later pages do, and each group's line gives the group's size as the
// server holds it, or says that it counts the rows of this page where the group may go on beyond
// the page's edge.
TEST_F(LandscapeReportWindowTest, TheExpenseReportShowsEveryPageInGroupsCountedAsTheServerHoldsThem)
{
    ASSERT_TRUE(walk("landscape-expense-window", { walktest::logOnSteps, "report/walks/open-expense-landscape.txt" }));
    auto screen = reportShown();
    ASSERT_NE(screen, nullptr) << "the menu did not open the landscape report";
    screen->reportWebView()->engine().setScriptTimeout(120);
    auto grid = [&](const std::string& script) { return screen->reportWebView()->stringByEvaluatingJavaScriptFromString(script); };
    auto lines = [&] {
        return grid("Array.prototype.map.call(document.querySelectorAll('#grid tbody tr.group td'), function (cell) { return cell.textContent; }).join('|')");
    };
    ASSERT_TRUE(m_host->runUntil([&] { return grid("String(document.querySelectorAll('#grid tbody tr[data-row]').length)") == "15"; }, 120))
        << "the grid never drew its first page";
    auto queries = server.requestsForAction("doReportQuery");
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries.front().field("groupBy"), "Department");
    EXPECT_EQ(queries.front().field("start"), "0");

    // The rows of each department as the server holds them: the whole result, read without a page size.
    std::map<std::string, int> sizes;
    auto all = QXReportDataProcessor::create();
    all->setReportTplId(Value(demoReports::expenseReport));
    all->setLimit(Value());
    bool read = false;
    all->loadDataWithFinishedBlock([&](const QXOutcome& outcome) { read = outcome.success(); });
    ASSERT_TRUE(m_host->runUntil([&] { return read; }, 120));
    ASSERT_EQ(all->pageRows().size(), 40u);
    for (auto& row : all->pageRows()) {
        for (auto& field : row->reportFields()) {
            if (field->fieldMap() == Value("Department"))
                ++sizes[field->displayText()];
        }
    }
    // Each line reads "部门 (size)" with the group's size, or "部门 (本页 n 条)" with n at most its size.
    auto checkLines = [&](const std::string& page, const std::string& shown) {
        SCOPED_TRACE(page + ": " + shown);
        ASSERT_FALSE(shown.empty()) << "no group lines";
        size_t from = 0;
        while (from <= shown.size()) {
            size_t end = shown.find('|', from);
            std::string line = shown.substr(from, end == std::string::npos ? std::string::npos : end - from);
            std::string name = line.substr(0, line.find(" ("));
            std::string count = line.substr(line.find(" (") + 2);
            EXPECT_TRUE(sizes.contains(name)) << line;
            if (count.rfind("本页 ", 0) == 0)
                EXPECT_LE(std::stoi(count.substr(std::string("本页 ").size())), sizes[name]) << line;
            else
                EXPECT_EQ(std::stoi(count), sizes[name]) << line;
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
    };
    settle();
    std::string first = lines();
    checkLines("page 1", first);
    EXPECT_NE(first.find('|'), std::string::npos) << "the first page shows more than one group";
    std::filesystem::path folder = std::filesystem::current_path() / "walks" / "landscape-expense-window";
    EXPECT_TRUE(windowPicture().writePNG(folder / "expense-first-page.png"));
    // The page's end, with the line of the group that may go on to the next page.
    grid("document.getElementById('scroller').scrollTop = 100000; ''");
    settle();
    EXPECT_TRUE(windowPicture().writePNG(folder / "expense-first-page-end.png"));
    grid("document.getElementById('scroller').scrollTop = 0; ''");

    Size size = m_host->window().bounds().size;
    double bar = QXLandscapeReportViewController::actionBarHeight;
    ASSERT_TRUE(m_host->simulateClick(Point(size.width / 6 * 1.5, size.height - bar / 2)));
    ASSERT_TRUE(m_host->runUntil([&] { return screen->pagesText() == "2/3"; }, 120)) << screen->pagesText();
    ASSERT_TRUE(m_host->runUntil([&] { return lines() != first; }, 120));
    settle();
    std::string second = lines();
    checkLines("page 2", second);
    EXPECT_NE(second.find("本页"), std::string::npos) << "a middle page's edge groups count this page's rows";
    EXPECT_TRUE(windowPicture().writePNG(folder / "expense-second-page.png"));
}

// The portrait report opens its charts from its action menu: the chart screen, whose page has been
// loading since the report came, slides up over the report in the window and draws the report's graphs.
TEST_F(ReportWindowTest, ThePortraitReportMenuOpensChartsThatDrawTheirPage)
{
    auto report = std::make_shared<QXReportDataViewController>();
    report->setTitle("销售业绩统计");
    report->setReportTplId(Value(demoReports::salesReport));
    auto navigation = NavigationController::create(report);
    m_opener->presentViewController(navigation, false);
    auto render = report->dataRender();
    auto hasCharts = [&] {
        auto entries = render->menuEntries();
        return render->dataProcessor()->graphData().isString()
            && std::any_of(entries.begin(), entries.end(), [](auto& entry) { return entry.tag == QXReportDataRender::ActionChart; });
    };
    ASSERT_TRUE(m_host->runUntil(hasCharts, 120)) << "the report never loaded with its graphs";
    // The report screen has its charts' page loading before the menu is tapped.
    auto prepared = render->preparedChartScreen();
    ASSERT_NE(prepared, nullptr) << "the report with graphs prepared no charts";
    EXPECT_TRUE(prepared->pageRequested());
    EXPECT_EQ(prepared->webView()->window(), nullptr) << "the prepared page is not on screen";
    // The screen's scripts answer within ten seconds on a quiet machine; a loaded one may take
    // several times as long, and the test waits for the drawing rather than its time.
    prepared->webView()->engine().setScriptTimeout(120);

    render->menuActionWithTag(QXReportDataRender::ActionChart);
    auto presented = report->presentedViewController() ? report->presentedViewController() : navigation->presentedViewController();
    auto chart = std::dynamic_pointer_cast<QXReportChartViewController>(presented);
    ASSERT_NE(chart, nullptr) << "the menu did not present the charts";
    EXPECT_EQ(chart, prepared) << "the menu presents the prepared screen";
    ASSERT_TRUE(m_host->runUntil([&] { return chart->graphLoadSuccess(); }, 120))
        << "the chart page was never drawn; still loading: " << chart->webView()->isLoading()
        << ", alerts: " << ::testing::PrintToString(shown.alerts);
    ASSERT_TRUE(m_host->runUntil([&] { return !chart->isBeingPresented() && m_host->framesDrawn() > 0; }, 120));

    // The window shows the chart's lines and labels below the bar, not the white of an empty page.
    // The page paints its drawing in its own time after answering: the test takes the window's
    // picture frame after frame until the chart is in it.
    Size size = m_host->window().bounds().size;
    double pixels = m_host->pixelsPerPoint();
    auto drawnShare = [&](const Image& shot) {
        int samples = 0;
        int drawn = 0;
        for (double x = 20; x < size.width - 20; x += 4) {
            for (double y = 140; y < size.height - 40; y += 4) {
                Color colour = shot.pixelColor(static_cast<int>(x * pixels), static_cast<int>(y * pixels));
                ++samples;
                drawn += colour.red < 0.9 || colour.green < 0.9 || colour.blue < 0.9;
            }
        }
        return samples ? static_cast<double>(drawn) / samples : 0.0;
    };
    Image shot;
    auto chartShown = [&] {
        int frames = m_host->framesDrawn();
        m_host->window().setNeedsDisplay();
        if (!m_host->runUntil([&] { return m_host->framesDrawn() > frames; }, 120))
            return false;
        shot = screenshot("portrait-report-charts");
        return !shot.isNull() && drawnShare(shot) > 0.05;
    };
    EXPECT_TRUE(m_host->runUntil(chartShown, 120)) << "the chart's part of the window stayed white";
    ASSERT_FALSE(shot.isNull());
}
