// The walk of the landscape report: the program logs on to a development server and goes through the
// grid and chart pages as walks/open-landscape.txt and walks/landscape.txt say, with the pages drawn by WebKitGTK under xvfb-run
// (qxbpm --webkit). The snapshots stay in the test's folder (walks/landscape/) to be looked at.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"
#include "tests/report/DemoReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* pieGraph = "90c22df0-58bf-553f-bf9e-d21eaeb99c73";
// The phone turned on its side: 568 × 320 points.
constexpr double landscapeWidth = 568;

TEST(ReportWalkTest, TheLandscapeReportPagesSortsFreezesFollowsChartsAndOpensALinkedForm)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    std::string xvfbRun = QX_XVFB_RUN;
    if (xvfbRun.empty())
        GTEST_SKIP() << "the walk draws its pages in WebKitGTK, which needs xvfb-run";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("landscape");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "report/walks/open-landscape.txt", "report/walks/landscape.txt" }));

    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--head-images " + server.baseUrl() + " --webkit", .xvfbRun = xvfbRun });
    const std::string& output = run.output;
    ASSERT_EQ(run.status, 0) << output;

    // The detail of the tapped amount, and the linked form instance's screen at the end.
    EXPECT_NE(output.find("TextView frame={{15, 5}, {538, 28}} text=\"¥19,732.11\""), std::string::npos) << output;
    EXPECT_NE(output.find("基本信息"), std::string::npos);

    // What reached the server: the sort, the two follows (the report, then the pie graph the chart
    // page named) and the linked form instance.
    auto queries = server.requestsForAction("doReportQuery");
    EXPECT_TRUE(std::any_of(queries.begin(), queries.end(), [](auto& query) { return query.field("sort") == "Amount" && query.field("dir") == "DESC"; }));
    auto follows = server.requestsForAction("addPositionFocus");
    ASSERT_EQ(follows.size(), 2u);
    EXPECT_EQ(follows[0].field("graphId"), "");
    EXPECT_EQ(follows[1].field("graphId"), pieGraph);
    EXPECT_FALSE(server.requestsForAction("getFormData").empty());

    // Every snapshot holds the pages as drawn: a grid or chart snapshot is not the blank of a page
    // that was never drawn.
    for (const char* name : { "0-grid.png", "4-sorted.png", "5-frozen.png", "6-chart.png", "7-pie-followed.png" }) {
        auto picture = qx::Image::fromFile(folder / name);
        ASSERT_FALSE(picture.isNull()) << name;
        // The window stands landscape, and the page's part of it (between the bar at the top and
        // the action bar at the bottom) is not all white: something was drawn there.
        EXPECT_GT(picture.pixelWidth(), picture.pixelHeight()) << name << " is not the landscape window";
        EXPECT_TRUE(walktest::showsDrawing(folder / name, qx::Rect(landscapeWidth / 16, 60, landscapeWidth * 14 / 16, 220), 0.05, landscapeWidth));
    }
    server.stop();
}

// The sales report in portrait opens its charts from the action menu: the chart page, loaded as the
// chart screen comes up over the report, draws the first graph.
TEST(ReportWalkTest, ThePortraitReportMenuOpensItsChartsDrawn)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    std::string xvfbRun = QX_XVFB_RUN;
    if (xvfbRun.empty())
        GTEST_SKIP() << "the walk draws its pages in WebKitGTK, which needs xvfb-run";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("portrait-charts");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "report/walks/sales-report.txt", "report/walks/portrait-charts.txt" }));
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--head-images " + server.baseUrl() + " --webkit", .xvfbRun = xvfbRun });
    ASSERT_EQ(run.status, 0) << run.output;

    // The page drew the monthly graph first and named it to the screen, which asked whether it is
    // followed; the snapshot shows the chart below the tabs.
    bool named = false;
    for (auto& request : server.requestsForAction("checkIsFocus"))
        named |= request.field("graphId") == demoReports::monthlyGraph;
    EXPECT_TRUE(named) << "the chart page never drew its first graph";
    EXPECT_TRUE(walktest::showsDrawing(folder / "report-charts.png", qx::Rect(20, 140, 280, 300), 0.05));
    server.stop();
}

} // namespace
