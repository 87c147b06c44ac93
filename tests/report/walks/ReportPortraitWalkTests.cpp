// The walks of the portrait report screens: the program logs on to a development server and goes
// through the sales and stock reports as the scripts of this folder say, each walk leaving its
// snapshots in walks/<walk>/ to be looked at. Each walk logs on by itself, so the three run side by
// side.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "tests/report/DemoReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using demoReports::salesReport;
using demoReports::stockReport;

namespace {

class ReportPortraitWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start(0, &error)) << error;
    }

    void TearDown() override { m_server.stop(); }

    // Logs on and walks the step files of this folder, one after the other; the last snapshot must
    // have been written.
    void walk(const std::string& name, const std::vector<std::string>& steps, const std::string& lastSnapshot)
    {
        m_folder = walktest::freshFolder(name);
        std::vector<std::string> parts { walktest::logOnSteps };
        for (auto& step : steps)
            parts.push_back("report/walks/" + step);
        ASSERT_TRUE(walktest::writeScript(m_folder, parts));
        auto run = walktest::runProgram(m_folder, m_server.baseUrl(), { .arguments = "--real-clock" });
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::filesystem::exists(m_folder / lastSnapshot)) << lastSnapshot;
    }

    devserver::DevServer m_server;
    std::filesystem::path m_folder;
};

TEST_F(ReportPortraitWalkTest, PagesPastTheThirtiethRowAndFollowsALinkedForm)
{
    walk("portrait-paging", { "sales-report.txt", "portrait-paging.txt" }, "report-past-thirty.png");

    // The sales report paged past its thirtieth row.
    bool thirdPage = false;
    for (auto& request : m_server.requestsForAction("doReportQuery"))
        thirdPage |= request.field("reportTplId") == salesReport && request.field("start") == "30";
    EXPECT_TRUE(thirdPage);
    // The linked order opened its form instance.
    bool linkedForm = false;
    for (auto& request : m_server.requests())
        linkedForm |= request.field("formInstanceId") == "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
    EXPECT_TRUE(linkedForm);
}

TEST_F(ReportPortraitWalkTest, HidesHighlightsAndSavesAQueryThatTheHistoryRunsAgain)
{
    walk("portrait-columns", { "sales-report.txt", "portrait-columns.txt" }, "report-query-rerun.png");

    // The query by date and grade was saved under its title and run again from the history.
    auto saves = m_server.requestsForAction("saveReportInstance");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].field("name"), "九月以来的优等订单");
    std::string saved = saves[0].field("data");
    EXPECT_NE(saved.find("q-grade"), std::string::npos) << saved;
    EXPECT_NE(saved.find("优"), std::string::npos) << saved;
    // The date is the day the wheel was turned to, some months before the day of the run, at midnight.
    EXPECT_NE(saved.find("T00:00:00"), std::string::npos) << saved;
    size_t askedSaved = 0;
    for (auto& request : m_server.requestsForAction("doReportQuery"))
        askedSaved += request.field("queryString") == saved;
    EXPECT_GE(askedSaved, 2u) << "the query, then its rerun from the history";
}

// The same save, its answer lost after the server stored it: the history read again finds the entry,
// and the user is told it was saved, with no word of an unknown result; the history lists it once.
TEST_F(ReportPortraitWalkTest, ASavedQueryWhoseAnswerIsLostIsFoundInTheHistory)
{
    m_server.setFault(devserver::FaultKind::DropAfterStoring, { "saveReportInstance", 1 });
    walk("portrait-columns-lost-save", { "sales-report.txt", "portrait-columns.txt" }, "report-query-rerun.png");

    ASSERT_EQ(m_server.requestsForAction("saveReportInstance").size(), 1u) << "one save, never sent again";
    auto requests = m_server.requests();
    auto save = std::find_if(requests.begin(), requests.end(), [](auto& request) { return request.action == "saveReportInstance"; });
    EXPECT_TRUE(std::any_of(save, requests.end(), [](auto& request) { return request.action == "getListReportData"; }))
        << "the history was read again after the lost answer";
}

TEST_F(ReportPortraitWalkTest, FillsANewFormFromTheStockRowsInTheFolder)
{
    walk("portrait-stock", { "portrait-stock.txt", "portrait-stock-saved.txt" }, "stock-picked-again.png");

    // Three stock rows went into the folder, which the folder screen then listed; one more went in
    // after the new form was saved.
    auto added = m_server.requestsForAction("addReportTempFolderItem");
    ASSERT_EQ(added.size(), 4u);
    for (auto& request : added)
        EXPECT_EQ(request.field("reportTplId"), stockReport);
    EXPECT_FALSE(m_server.requestsForAction("getReportTempFolderItems").empty());

    // The saved form took the three items out of the folder, the report read the folder again after
    // that, and the row tapped afterwards went in again: no removal of an item the server no longer
    // holds reached it.
    auto requests = m_server.requests();
    auto at = [&](const std::string& action, size_t from) {
        for (size_t i = from; i < requests.size(); ++i) {
            if (requests[i].action == action)
                return i;
        }
        return requests.size();
    };
    auto removals = m_server.requestsForAction("deleteReportTempFolderItems");
    ASSERT_EQ(removals.size(), 1u) << "only the save's removal";
    EXPECT_EQ(removals[0].field("reportTplId"), stockReport);
    std::string ids = removals[0].field("ids");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 2) << ids;
    size_t removal = at("deleteReportTempFolderItems", 0);
    size_t reread = at("getReportTempFolderItems", removal);
    EXPECT_LT(reread, requests.size()) << "the report read the folder again after the save";
    EXPECT_LT(at("addReportTempFolderItem", reread), requests.size()) << "the tapped row went in again";
}

} // namespace
