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

TEST_F(QXBPMScriptedRunTest, AHeadlessStartLoadsNothingOfTheWindowWebPagesPdfCodesSoundOrNetwork)
{
    // The dynamic loader names every library it opens; the modules of the desktop window, the web
    // engine, PDF pages, code scanning, the sound server and libcurl, and the libraries they link,
    // are opened only when a window, a page, a PDF, a scan, a voice stream or a request is asked
    // for. A first start up to the log-on screen asks for none of them.
    auto result = run("wait 4\ntap 160 300\nwait 1\ntap 160 300\nwait 1\ntap 160 300\nwait 2\nexpect \"免费体验\"\nsnapshot logon.png\n",
        "LD_DEBUG=files");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("file=libcairo"), std::string::npos) << "the loader's report is missing";
    for (const char* library : { "file=libgtk-3", "file=libgdk-3", "file=libwebkit2gtk", "file=libjavascriptcoregtk", "libqx_gtkhost", "libqx_webkit",
             "file=libpoppler", "libqx_pdf", "file=libzbar", "libqx_zbar", "file=libpulse", "libqx_soundserver", "file=libcurl", "libqx_curl",
             "file=libssl", "file=libgssapi_krb5" })
        EXPECT_EQ(result.output.find(library), std::string::npos) << library;
}

TEST_F(QXBPMScriptedRunTest, TheWebEngineOptionWithoutADisplaySaysWhatItNeeds)
{
    auto scriptPath = m_folder / "walk.txt";
    qx::FileSystem::writeAtomically(scriptPath.string(), "wait 1\nsnapshot never.png\n");
    auto result = runCommand("cd '" + m_folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
        + "' --documents Documents --webkit --script walk.txt");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("--webkit needs the web engine's module and a display; run under xvfb-run"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "never.png"));
}

// The camera's pictures: a folder of pictures or a picture file gives the device a camera, the empty
// path leaves it without one (so that it can take back scripts/run's demonstration pictures), and a
// folder holding no picture, or a file that is no picture (a sound), is refused at start, naming it,
// instead of giving a camera that sees nothing.
TEST_F(QXBPMScriptedRunTest, TheCameraTakesAPictureFolderOrNothingAndRefusesAFolderWithoutPictures)
{
    std::filesystem::create_directories(m_folder / "pictures");
    std::filesystem::create_directories(m_folder / "empty");
    ASSERT_TRUE(qx::Image::solidColor(qx::Color::whiteColor(), { 32, 24 }).writePNG(m_folder / "pictures" / "shot.png"));
    qx::FileSystem::writeAtomically((m_folder / "sound.wav").string(), std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    qx::FileSystem::writeAtomically((m_folder / "walk.txt").string(), "wait 1\n");
    struct Case {
        const char* camera;
        int status;
        const char* said;
    } cases[] = {
        { "--camera pictures", 0, nullptr },
        { "--camera pictures/shot.png", 0, nullptr },
        { "--camera pictures --camera ''", 0, nullptr },
        { "--camera empty", 2, "qxbpm: empty holds no picture file" },
        { "--camera missing", 2, "qxbpm: missing is neither a picture file nor a folder" },
        { "--camera sound.wav", 2, "qxbpm: sound.wav is neither a picture file nor a folder" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.camera);
        auto result = runCommand("cd '" + m_folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
            + "' --documents Documents " + c.camera + " --script walk.txt");
        EXPECT_EQ(result.status, c.status) << result.output;
        if (c.said) {
            EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        }
    }
}

TEST_F(QXBPMScriptedRunTest, FailsNamingTheFirstLineThatFailed)
{
    auto result = run("wait 1\nexpect \"不在屏幕上的字\"\nsnapshot never.png\n");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("walk.txt:2"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "never.png"));
}

} // namespace

namespace {

// Ctrl+C, a kill and a closed terminal end the program as the application's termination does: the
// first-show flags and the store are written. The file of flags is written at the termination only.
TEST_F(QXBPMScriptedRunTest, TerminationSignalsWriteTheFlagsAndTheStore)
{
    bool haveDisplay = !std::string(runCommand("command -v xvfb-run").output).empty();
    struct Case {
        const char* signal;
        bool window;
    } cases[] = { { "HUP", false }, { "TERM", false }, { "INT", true }, { "TERM", true } };
    for (auto& c : cases) {
        if (c.window && !haveDisplay)
            continue;
        SCOPED_TRACE(std::string(c.signal) + (c.window ? " in the window" : " headless"));
        auto documents = m_folder / (std::string(c.signal) + (c.window ? "-window" : "-headless"));
        std::string program = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_PROGRAM + "' --documents '" + documents.string() + "'"
            + (c.window ? "" : " --headless");
        // The steps go through a file, so that no shell between expands their $ signs early. The
        // signal is sent once the program has its handler for it (the kernel's mask of caught
        // signals says so), however long a loaded machine takes to start it; a stop that does not
        // come ends the program after a minute instead of hanging the test.
        int number = std::string(c.signal) == "HUP" ? 1 : std::string(c.signal) == "INT" ? 2 : 15;
        std::string script = program + " & pid=$!\n"
            + "tries=0\n"
            + "while [ $tries -lt 600 ]; do\n"
            + "  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null)\n"
            + "  [ -n \"$mask\" ] && [ $(( (0x${mask#????????????} >> " + std::to_string(number - 1) + ") & 1 )) -eq 1 ] && break\n"
            + "  sleep 0.1; tries=$((tries + 1))\n"
            + "done\n"
            + "test -e '" + (documents / "PageFirstShow").string() + "' && echo written-early\n"
            + "kill -" + c.signal + " $pid\n( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &\nkiller=$!\nwait $pid\necho status=$?\nkill $killer\n";
        auto scriptPath = m_folder / "signal.sh";
        qx::FileSystem::writeAtomically(scriptPath.string(), script);
        std::string command = std::string(c.window ? "xvfb-run -a " : "") + "sh '" + scriptPath.string() + "'";
        auto result = runCommand(command);
        EXPECT_EQ(result.output.find("written-early"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("status=0"), std::string::npos) << result.output;
        EXPECT_TRUE(std::filesystem::exists(documents / "PageFirstShow")) << result.output;
        EXPECT_TRUE(std::filesystem::exists(documents / "DataBase")) << result.output;
    }
}

TEST_F(QXBPMScriptedRunTest, HelpNamesTheScriptCommandsAndTheClock)
{
    auto help = runCommand(std::string("'") + QXBPM_PROGRAM + "' --help");
    EXPECT_EQ(help.status, 0);
    for (const char* text : { "tap \"登录\"", "snapshot FILE.png", "waitfor", "absent", "virtual clock", "--real-clock", "--webkit",
             "taken from\nthe folder qxbpm is started in" })
        EXPECT_NE(help.output.find(text), std::string::npos) << text << "\n"
                                                             << help.output;

    // A relative script and its relative snapshot are taken from the folder the program starts in.
    auto inner = m_folder / "caller";
    std::filesystem::create_directories(inner);
    qx::FileSystem::writeAtomically((inner / "walk.txt").string(), "wait 1\nsnapshot shots/first.png\n");
    std::filesystem::create_directories(inner / "shots");
    auto result = runCommand("cd '" + inner.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
        + "' --documents Documents --script walk.txt");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(inner / "shots" / "first.png")) << result.output;
    EXPECT_TRUE(std::filesystem::exists(inner / "Documents")) << result.output;
}

} // namespace
