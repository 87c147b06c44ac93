// Walks of the workflow screens: the program logs on to a development server and goes through the
// screens as the scripts in walks/ say. The snapshots stay in the test's folder (walks/NAME/) to be
// looked at.

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Walk {
    const char* name;
    // Texts the dumped screens must hold, and texts they must not.
    std::vector<std::string> dumped;
    std::vector<std::string> gone;
};

class QXWorkflowWalkTest : public ::testing::TestWithParam<Walk> {
protected:
    static std::filesystem::path walks() { return std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "workflow" / "walks"; }
};

TEST_P(QXWorkflowWalkTest, EndsInASnapshot)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    const Walk& walk = GetParam();
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / walk.name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto steps = qx::FileSystem::read((walks() / (std::string(walk.name) + ".txt")).string());
    ASSERT_TRUE(steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *steps));

    std::filesystem::path home = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "home" / "walks";
    std::string command = "cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --head-images " + server.baseUrl() + " --online-parameters '" + (home / "online-parameters.json").string()
        + "' --real-clock --script walk.txt 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    for (auto& text : walk.dumped)
        EXPECT_NE(output.find(text), std::string::npos) << text;
    for (auto& text : walk.gone)
        EXPECT_EQ(output.find(text), std::string::npos) << text;
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Workflow, QXWorkflowWalkTest,
    ::testing::Values(Walk { "approve", { "李娜" }, { "刘洋" } }),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

} // namespace
