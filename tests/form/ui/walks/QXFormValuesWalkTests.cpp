// The walk of the select, date and address fields: the program logs on to a development server and
// fills them on a new instance of the demonstration form as walks/values.txt says, ending in
// snapshots that stay in walks/values/ to be looked at; then the form tool reads the saved values
// back from the same server.

#include "tests/app/ScriptedWalk.h"
#include "tests/form/ui/walks/FormToolReadBack.h"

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

    std::filesystem::path folder = walktest::freshFolder("values");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/values.txt" }));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "values-saved.png"));

    ASSERT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "值控件回访", printout));
    EXPECT_EQ(printedValue(printout, "f-level"), "普通客户") << printout;
    EXPECT_EQ(printedValue(printout, "f-address"), "中国|广东省|深圳市|南山区|科技园路1号||,") << printout;
    // The date and time come from the pickers on the real clock; to the minute, as the field asks.
    std::string visit = printedValue(printout, "f-visit-time");
    EXPECT_TRUE(qx::Regex("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:00$").matchesWhole(visit)) << visit;
    server.stop();
}

} // namespace
