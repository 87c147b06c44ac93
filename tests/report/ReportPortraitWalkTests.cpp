// The walk of the portrait report screens: the program logs on to a development server and goes
// through the sales and stock reports as walks/portrait.txt says, leaving its snapshots in
// walks/portrait/ to be looked at.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "tests/report/DemoReports.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using demoReports::salesReport;
using demoReports::stockReport;

namespace {

TEST(ReportPortraitWalkTest, PagesHidesHighlightsFollowsALinkAndFillsAFormFromTheFolder)
{
    std::filesystem::path source = std::getenv("QX_SOURCE_DIR");
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / "portrait";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto logon = qx::FileSystem::read((source / "tests" / "form" / "ui" / "walks" / "logon.txt").string());
    auto steps = qx::FileSystem::read((source / "tests" / "report" / "walks" / "portrait.txt").string());
    ASSERT_TRUE(logon && steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps));

    std::string command = "cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --real-clock --script walk.txt";
    auto run = runCommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "stock-new-form.png"));

    // The sales report paged past its thirtieth row.
    bool thirdPage = false;
    for (auto& request : server.requestsForAction("doReportQuery"))
        thirdPage |= request.field("reportTplId") == salesReport && request.field("start") == "30";
    EXPECT_TRUE(thirdPage);
    // The linked order opened its form instance.
    bool linkedForm = false;
    for (auto& request : server.requests())
        linkedForm |= request.field("formInstanceId") == "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
    EXPECT_TRUE(linkedForm);
    // The query by date and grade was saved under its title and run again from the history.
    auto saves = server.requestsForAction("saveReportInstance");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].field("name"), "九月以来的优等订单");
    std::string saved = saves[0].field("data");
    EXPECT_NE(saved.find("q-grade"), std::string::npos) << saved;
    EXPECT_NE(saved.find("优"), std::string::npos) << saved;
    // The date is the day the wheel was turned to, some months before the day of the run, at midnight.
    EXPECT_NE(saved.find("T00:00:00"), std::string::npos) << saved;
    size_t askedSaved = 0;
    for (auto& request : server.requestsForAction("doReportQuery"))
        askedSaved += request.field("queryString") == saved;
    EXPECT_GE(askedSaved, 2u) << "the query, then its rerun from the history";
    // Three stock rows went into the folder, which the folder screen then listed.
    auto added = server.requestsForAction("addReportTempFolderItem");
    ASSERT_EQ(added.size(), 3u);
    for (auto& request : added)
        EXPECT_EQ(request.field("reportTplId"), stockReport);
    EXPECT_FALSE(server.requestsForAction("getReportTempFolderItems").empty());
    server.stop();
}

} // namespace
