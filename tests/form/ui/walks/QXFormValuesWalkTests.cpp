// The walk of the select, date and address fields: the program logs on to a development server and
// fills them on a new instance of the demonstration form as walks/values.txt says, ending in
// snapshots that stay in walks/values/ to be looked at; then the form tool reads the saved values
// back from the same server.

#include "tests/app/CommandRunner.h"
#include "tests/form/ui/walks/FormWalkFolder.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// The stored value of a field in the form tool's print-out, "<id> | ... | value <v> | height ...".
std::string printedValue(const std::string& printout, const std::string& fieldId)
{
    std::istringstream lines(printout);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("  " + fieldId + " |") != 0)
            continue;
        auto start = line.find("| value ");
        auto end = line.find(" | height");
        if (start != std::string::npos && end != std::string::npos)
            return line.substr(start + 8, end - start - 8);
    }
    return "<missing>";
}

TEST(QXFormWalkTest, PicksASelectOptionADateAndTimeAndAnAddressAndSavesThem)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder;
    ASSERT_TRUE(prepareFormWalk("values", folder));

    auto walk = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
            + "' --documents Documents --server " + server.baseUrl() + " --real-clock --script walk.txt");
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "values-saved.png"));

    ASSERT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + server.baseUrl() + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls";
    auto list = runCommand(tool + " --list");
    EXPECT_EQ(list.status, 0) << list.output;
    std::string instanceId;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) == "值控件回访")
            instanceId = line.substr(0, tab);
    }
    ASSERT_FALSE(instanceId.empty()) << list.output;
    auto stored = runCommand(tool + " --instance " + instanceId);
    EXPECT_EQ(stored.status, 0) << stored.output;
    EXPECT_EQ(printedValue(stored.output, "f-level"), "普通客户") << stored.output;
    EXPECT_EQ(printedValue(stored.output, "f-address"), "中国|广东省|深圳市|南山区|科技园路1号||,") << stored.output;
    // The date and time come from the pickers on the real clock; to the minute, as the field asks.
    std::string visit = printedValue(stored.output, "f-visit-time");
    EXPECT_TRUE(qx::Regex("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:00$").matchesWhole(visit)) << visit;
    server.stop();
}

} // namespace
