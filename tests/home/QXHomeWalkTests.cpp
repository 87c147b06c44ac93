// Walks of the home tabs: the program logs on to a development server and goes through the
// screens as the scripts in walks/ say, each walk ending in a snapshot. The snapshots stay in the
// test's folder (walks/NAME/) to be looked at.

#include "CodePictures.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct Walk {
    const char* name;
    // Texts the dumped screens must hold, when the walk dumps them.
    std::vector<std::string> dumped;
};

class QXHomeWalkTest : public ::testing::TestWithParam<Walk> {
protected:
    static std::filesystem::path walks() { return std::filesystem::path(std::getenv("QX_SOURCE_DIR")) / "tests" / "home" / "walks"; }
};

TEST_P(QXHomeWalkTest, EndsInASnapshot)
{
    const Walk& walk = GetParam();
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / walk.name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(qrCode("QXBPM-扫码演示-0042").writePNG(folder / "camera.png"));
    auto logon = qx::FileSystem::read((walks() / "logon.txt").string());
    auto steps = qx::FileSystem::read((walks() / (std::string(walk.name) + ".txt")).string());
    ASSERT_TRUE(logon && steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps));

    std::string command = "cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --head-images " + server.baseUrl() + " --online-parameters '" + (walks() / "online-parameters.json").string()
        + "' --camera camera.png --real-clock --script walk.txt 2>&1";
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
    bool snapshot = false;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        snapshot |= entry.path().extension() == ".png" && entry.path().filename() != "camera.png";
    EXPECT_TRUE(snapshot);
    for (auto& text : walk.dumped)
        EXPECT_NE(output.find(text), std::string::npos) << text;
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(HomeTabs, QXHomeWalkTest,
    ::testing::Values(Walk { "first-page", {} }, Walk { "reminders", {} }, Walk { "menu", {} }, Walk { "focus", {} },
        Walk { "push", {} }, Walk { "scan", {} }),
    [](const ::testing::TestParamInfo<Walk>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
