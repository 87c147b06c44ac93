// The walks of a new form's save whose answer goes astray: the program logs on to a development
// server whose save answers are lost or slow, and goes through the demonstration form as
// walks/lost-save.txt and walks/slow-save.txt say, leaving their snapshots in walks/lost-*/ and
// walks/slow-save/ to be looked at; then the form tool reads the list back from the same server.

#include "tests/app/ScriptedWalk.h"

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// How many instances of the demonstration form the form tool's list names with the title.
size_t listedTimes(const std::string& serverUrl, const std::string& title)
{
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + serverUrl + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls --list";
    auto list = runCommand(tool);
    EXPECT_EQ(list.status, 0) << list.output;
    size_t times = 0;
    for (size_t at = list.output.find("\t" + title + "\n"); at != std::string::npos; at = list.output.find("\t" + title + "\n", at + 1))
        ++times;
    return times;
}

// 暂存 and 提交 whose answers are lost after the server stored the record, each tapped again: one
// record, and the second tap sends nothing.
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
        for (const char* picture : { "lost-unknown.png", "lost-retried.png", "lost-list.png" })
            EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

        EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "the second tap found the record and sent nothing";
        EXPECT_EQ(listedTimes(server.baseUrl(), c.title), 1u);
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
