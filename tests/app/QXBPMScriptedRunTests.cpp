#include "CommandRunner.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program in a fresh sandbox with a script and collects what it writes.
class QXBPMScriptedRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("qxbpm-run-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    RunResult run(const std::string& script, const std::string& environment = {})
    {
        auto scriptPath = m_folder / "walk.txt";
        qx::FileSystem::writeAtomically(scriptPath.string(), script);
        std::string command = std::string("cd '") + m_folder.string() + "' && " + environment + " '" + QXBPM_PROGRAM + "' --documents '"
            + (m_folder / "Documents").string() + "' --headless --script walk.txt";
        return runCommand(command);
    }

    std::filesystem::path m_folder;
};

TEST_F(QXBPMScriptedRunTest, StartsOnTheLogonScreenAndWritesASnapshot)
{
    // A first start shows the launch picture for three seconds and then three guide pages, which
    // taps turn over; the log-on screen slides in after the last.
    auto result = run("wait 4\ntap 160 300\nwait 1\ntap 160 300\nwait 1\ntap 160 300\nwait 2\n"
                      "expect \"登录\"\nexpect \"免费体验\"\nsnapshot logon.png\ndump\n");
    EXPECT_EQ(result.status, 0) << result.output;
    auto snapshot = qx::Image::fromFile(m_folder / "logon.png");
    ASSERT_FALSE(snapshot.isNull()) << result.output;
    // The screen of 320 points is drawn at scale 2.
    EXPECT_EQ(snapshot.size().width * snapshot.scale(), 640);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Documents" / "rememberedUsers"));
    EXPECT_NE(result.output.find("登录"), std::string::npos) << result.output;
}

TEST_F(QXBPMScriptedRunTest, AHeadlessRunLoadsNothingOfGtkOrWebKit)
{
    // The dynamic loader names every library it opens; the desktop window's and the web engine's
    // modules, and GTK and WebKit with them, are opened only when a window or a page is asked for.
    auto result = run("wait 1\nsnapshot launch.png\n", "LD_DEBUG=files");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("file=libcairo"), std::string::npos) << "the loader's report is missing";
    for (const char* library : { "file=libgtk-3", "file=libgdk-3", "file=libwebkit2gtk", "file=libjavascriptcoregtk", "libqx_gtkhost", "libqx_webkit" })
        EXPECT_EQ(result.output.find(library), std::string::npos) << library;
}

TEST_F(QXBPMScriptedRunTest, FailsNamingTheFirstLineThatFailed)
{
    auto result = run("wait 1\nexpect \"不在屏幕上的字\"\nsnapshot never.png\n");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("walk.txt:2"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "never.png"));
}

} // namespace
