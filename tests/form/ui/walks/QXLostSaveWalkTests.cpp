// The walks of a new form's save whose answer goes astray: the program logs on to a development
// server whose save answers are lost or slow, and goes through the demonstration form as
// walks/lost-save.txt and walks/slow-save.txt say, leaving their snapshots in walks/lost-*/ and
// walks/slow-save/ to be looked at; then the form tool reads the list back from the same server.

#include "tests/app/ScriptedWalk.h"

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// The form tool on the server at SERVER_URL, logged on as the demonstration user, for a template.
std::string formTool(const std::string& serverUrl, const std::string& tplId)
{
    return std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + serverUrl + " --tenant " + devserver::DevServer::demoTenant
        + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword + " --tpl " + tplId;
}

// How many instances of a form (the demonstration form unless named) the form tool's list names with
// the title.
size_t listedTimes(const std::string& serverUrl, const std::string& title, const std::string& tplId = "tpl-controls")
{
    auto list = runCommand(formTool(serverUrl, tplId) + " --list");
    EXPECT_EQ(list.status, 0) << list.output;
    size_t times = 0;
    for (size_t at = list.output.find("\t" + title + "\n"); at != std::string::npos; at = list.output.find("\t" + title + "\n", at + 1))
        ++times;
    return times;
}

// 暂存 and 提交 whose answers are lost after the server stored the record: X says the write may have
// succeeded; each tapped again: one record, and the second tap sends nothing.
TEST(QXLostSaveWalkTest, ATapAgainAfterALostAnswerStoresTheRecordOnce)
{
    struct Case {
        const char* name;
        const char* action;
        const char* done;
        const char* title;
    } cases[] = {
        { "lost-draft", "暂存", "保存成功", "丢失应答的暂存" },
        { "lost-submit", "提交", "提交成功", "丢失应答的提交" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServer server;
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });

        std::filesystem::path folder = walktest::freshFolder(c.name);
        ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/lost-save.txt" }, "walk.txt",
            { { "{action}", c.action }, { "{done}", c.done }, { "{title}", c.title } }));
        auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
        EXPECT_EQ(walk.status, 0) << walk.output;
        for (const char* picture : { "lost-unknown.png", "lost-back.png", "lost-retried.png", "lost-list.png" })
            EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

        EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "the second tap found the record and sent nothing";
        EXPECT_EQ(listedTimes(server.baseUrl(), c.title), 1u);
        server.stop();
    }
}

// The development server's clock as it writes CreateTime and answers "getServerTime", that many
// seconds ago.
std::string serverClockText(int secondsAgo)
{
    return devserver::DevServer::clockText(std::time(nullptr) - secondsAgo);
}

// A new record made from a report, where no list of its form was loaded, whose 提交 loses its answer;
// an earlier record of the user, stored by the form tool, holds the same values. The 提交 tapped again
// never takes the earlier record for the lost one: made an hour before, it is not the lost 提交's and
// the form is sent again; made in the same second as the lost 提交 that the server stored, it cannot
// be told from it by time or values, and the user is asked before anything is sent; unless the form
// created lines, whose ids the earlier record does not hold.
TEST(QXLostSaveWalkTest, ATapAgainFromAReportNeverTakesAnEarlierRecordForTheLostOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        const char* tplId;
        // The earlier record's values, as the form tool sets them.
        const char* earlierValues;
        devserver::FaultKind fault;
        // How long before the lost 提交 the earlier record was made; 0: in the same second.
        int earlierSecondsAgo;
        const char* title;
        const char* lastPicture;
        size_t savesByTheApp;
        size_t recordsTitled;
    };
    const char* customers = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
    const Case cases[] = {
        { "report-new-not-stored", { "form/ui/walks/report-new-customer.txt", "form/ui/walks/lost-submit-stored-once.txt" }, customers,
            " --set Revenue=100.5", devserver::FaultKind::DropConnection, 3600, "报表新建的客户", "lost-record.png", 2, 2 },
        { "report-new-same-second", { "form/ui/walks/report-new-customer.txt", "form/ui/walks/lost-submit-asked.txt" }, customers,
            " --set Revenue=100.5", devserver::FaultKind::DropAfterStoring, 0, "同一秒内的客户", "lost-after-asking.png", 1, 2 },
        { "stock-lines-same-second", { "report/walks/portrait-stock.txt", "form/ui/walks/stock-new-visit.txt", "form/ui/walks/lost-submit-stored-once.txt" },
            "tpl-controls", " --set Code=HD0077", devserver::FaultKind::DropAfterStoring, 0, "带明细的拜访", "lost-record.png", 1, 2 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServer server;
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        // The server's clock stands still at the earlier record's time; for the same second, all
        // through the walk.
        server.setServerTime(serverClockText(c.earlierSecondsAgo));
        auto earlier = runCommand(formTool(server.baseUrl(), c.tplId) + " --set Title=" + c.title + c.earlierValues + " --submit");
        ASSERT_EQ(earlier.status, 0) << earlier.output;
        if (c.earlierSecondsAgo)
            server.setServerTime(std::nullopt);
        server.clearRequests();
        server.setFault(c.fault, { "saveFormData", 1 });

        std::filesystem::path folder = walktest::freshFolder(c.name);
        std::vector<std::string> steps { walktest::logOnSteps };
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        ASSERT_TRUE(walktest::writeScript(folder, steps, "walk.txt", { { "{title}", c.title } }));
        auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
        EXPECT_EQ(walk.status, 0) << walk.output;
        for (const char* picture : { "lost-unknown.png", c.lastPicture })
            EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

        EXPECT_EQ(server.requestsForAction("saveFormData").size(), c.savesByTheApp);
        EXPECT_EQ(listedTimes(server.baseUrl(), c.title, c.tplId), c.recordsTitled);
        server.stop();
    }
}

// 返回 during a slow submit waits for it, and the list shows the record once the submit has ended.
TEST(QXSlowSaveWalkTest, BackDuringASlowSubmitWaitsAndTheListShowsTheRecord)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setFault(devserver::FaultKind::Delay, { "saveFormData", 1, std::chrono::milliseconds(4000) });

    std::filesystem::path folder = walktest::freshFolder("slow-save");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/slow-save.txt" }, "walk.txt", { { "{title}", "慢提交的拜访" } }));
    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "slow-back-waits.png", "slow-list.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    EXPECT_EQ(listedTimes(server.baseUrl(), "慢提交的拜访"), 1u);
    server.stop();
}

} // namespace
