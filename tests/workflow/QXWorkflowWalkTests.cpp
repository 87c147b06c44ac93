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
    // The scripts, run one after the other against the same server, each by a program of its own
    // with documents of its own (so each logs on afresh); none: the script named as the walk.
    std::vector<std::string> parts;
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
    std::filesystem::path home = std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "home" / "walks";
    std::vector<std::string> parts = walk.parts.empty() ? std::vector<std::string> { walk.name } : walk.parts;
    std::string output;
    for (size_t index = 0; index < parts.size(); ++index) {
        auto steps = qx::FileSystem::read((walks() / (parts[index] + ".txt")).string());
        ASSERT_TRUE(steps) << parts[index];
        std::string script = parts.size() == 1 ? std::string("walk.txt") : parts[index] + "-walk.txt";
        ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / script).string(), *steps));
        std::string documents = parts.size() == 1 ? std::string("Documents") : "Documents-" + std::to_string(index);
        std::string command = "cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents " + documents + " --server "
            + server.baseUrl() + " --head-images " + server.baseUrl() + " --online-parameters '" + (home / "online-parameters.json").string()
            + "' --real-clock --script " + script + " 2>&1";
        std::string partOutput;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            partOutput.append(buffer, count);
        int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << parts[index] << "\n" << partOutput;
        output += partOutput;
    }
    for (auto& text : walk.dumped)
        EXPECT_NE(output.find(text), std::string::npos) << text;
    for (auto& text : walk.gone)
        EXPECT_EQ(output.find(text), std::string::npos) << text;
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Workflow, QXWorkflowWalkTest,
    ::testing::Values(Walk { "approve", {}, { "李娜" }, { "刘洋" } },
        // Wang Qiang approves a purchase choosing Chen Jing's position as the next actor; she finds it
        // among her to-do rows and vetoes it; the history then holds both steps.
        Walk { "choose_actor_and_veto", { "choose-actor", "veto" }, { "已否决", "陈静" }, { "赵敏发起的[采购申请]" } }),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

} // namespace
