// The report tool as a shell runs it against a development server.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "tests/report/DemoReports.h"

#include <gtest/gtest.h>

#include <string>

using demoReports::visitsReport;

namespace {

// The visits report requires its customer condition: the first query, which runs without
// conditions, is refused, and the conditions given on the command line run it.
TEST(ReportToolTest, RunsAReportWithARequiredConditionThatTheCommandLineGives)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_REPORT_PROGRAM + "' --server " + server.baseUrl() + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl " + visitsReport;

    auto refused = runCommand(tool);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("请输入查询条件"), std::string::npos) << refused.output;

    auto run = runCommand(tool + " --condition 'q-visit-customer = 华东建工集团'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("华东建工集团"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("total: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("total: 0\n"), std::string::npos) << run.output;
    server.stop();
}

} // namespace
