// The command line that the tools which log on share: what it reads and what it refuses, and that
// each tool answers a line it cannot read with its usage and status 2, before it touches the network.

#include "tests/app/CommandRunner.h"
#include "devserver/DevServer.h"
#include "tools/ToolCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A tool's own options of each sort: a value, two values, a checked number, a flag and words.
struct Read {
    qxtools::LogOnOptions logOn;
    std::string tpl;
    std::string sortField;
    std::string sortDirection;
    int page { 1 };
    bool list { false };
    std::vector<std::string> words;
};

bool readLine(std::vector<std::string> arguments, Read& read, bool takesWords)
{
    qxtools::CommandLine line;
    line.option("--tpl", read.tpl)
        .option("--sort", 2,
            [&read](std::span<const std::string> values) {
                read.sortField = values[0];
                read.sortDirection = values[1];
                return values[1] == "asc" || values[1] == "desc";
            })
        .option("--page", 1, [&read](std::span<const std::string> values) { return qxtools::readPositive(values[0], read.page); })
        .flag("--list", read.list)
        .check([&read] { return !read.tpl.empty(); });
    if (takesWords)
        line.words(read.words);
    arguments.insert(arguments.begin(), "tool");
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    return line.read(static_cast<int>(argv.size()), argv.data(), read.logOn);
}

TEST(ToolCommandLine, ReadsTheLogOnAndTheToolsOwnOptionsAndRefusesWhatItCannotRead)
{
    const std::vector<std::string> logOn { "--server", "http://s", "--tenant", "t", "--user", "u" };
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = logOn;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool takesWords;
        bool reads;
    } cases[] = {
        { "options in any order", with({ "--list", "--sort", "a", "desc", "--tpl", "7", "--page", "3" }), false, true },
        { "no password: a try-out account", with({ "--tpl", "7" }), false, true },
        { "an option's value that looks like an option is its value", with({ "--tpl", "--list" }), false, true },
        { "words where the tool takes them", with({ "list", "--tpl", "7", "x" }), true, true },
        { "a word where none is taken", with({ "--tpl", "7", "list" }), false, false },
        { "an unknown option", with({ "--tpl", "7", "--bogus" }), true, false },
        { "an unknown option with a value", with({ "--tpl", "7", "--bogus", "1" }), false, false },
        { "an option without its value", with({ "--tpl" }), false, false },
        { "an option without its second value", with({ "--tpl", "7", "--sort", "a" }), false, false },
        { "a value its reader refuses", with({ "--tpl", "7", "--sort", "a", "up" }), false, false },
        { "page 0", with({ "--tpl", "7", "--page", "0" }), false, false },
        { "a page that is no number", with({ "--tpl", "7", "--page", "x" }), false, false },
        { "a page past the target's range", with({ "--tpl", "7", "--page", "99999999999" }), false, false },
        { "a page with more after its digits", with({ "--tpl", "7", "--page", "3x" }), false, false },
        { "a page of a fraction", with({ "--tpl", "7", "--page", "3.0" }), false, false },
        { "a page with a sign", with({ "--tpl", "7", "--page", "+3" }), false, false },
        { "a page after a blank", with({ "--tpl", "7", "--page", " 3" }), false, false },
        { "a negative page", with({ "--tpl", "7", "--page", "-3" }), false, false },
        { "a log-on option without its value", { "--tpl", "7", "--server", "http://s", "--tenant", "t", "--user" }, false, false },
        { "no user", { "--server", "http://s", "--tenant", "t", "--tpl", "7" }, false, false },
        { "what the tool's check refuses", with({ "--list" }), false, false },
        { "nothing at all", {}, true, false },
    };
    for (auto& c : cases) {
        Read read;
        EXPECT_EQ(readLine(c.arguments, read, c.takesWords), c.reads) << c.name;
    }

    Read read;
    ASSERT_TRUE(readLine(with({ "--password", "p w", "--list", "open", "--sort", "a", "desc", "--tpl", "7", "--page", "3", "x" }), read, true));
    EXPECT_EQ(read.logOn.server, "http://s");
    EXPECT_EQ(read.logOn.password, "p w");
    EXPECT_EQ(read.tpl, "7");
    EXPECT_EQ(read.sortField, "a");
    EXPECT_EQ(read.sortDirection, "desc");
    EXPECT_EQ(read.page, 3);
    EXPECT_TRUE(read.list);
    EXPECT_EQ(read.words, (std::vector<std::string> { "open", "x" }));
}

// Every program answers a line it cannot read (an unknown option, a number that is no whole number
// or lies outside its range) with its usage on standard error and status 2, before it touches the
// network or starts a server. A program that took such a line would start: the time limit ends a
// server that runs on, as status 124.
TEST(ToolCommandLine, EachProgramAnswersALineItCannotReadWithItsUsageOnStandardErrorAndStatusTwo)
{
    // Nothing listens at the server: a tool that got past its command line would fail with status 1.
    const std::string logOn = " --server http://127.0.0.1:9 --tenant t --user u --password p";
    struct Case {
        std::string program;
        std::string arguments;
        const char* usage;
    } cases[] = {
        { QXBPM_FORM_PROGRAM, "", "usage: qxbpm-form --server URL --tenant T --user U --password P --tpl ID [--instance ID]\n" },
        { QXBPM_FORM_PROGRAM, logOn + " --tpl 1 --save --submit", "usage: qxbpm-form " },
        { QXBPM_FORM_PROGRAM, logOn + " --tpl 1 --list --instance 3", "usage: qxbpm-form " },
        { QXBPM_FORM_PROGRAM, logOn + " --tpl 1 --set =x", "usage: qxbpm-form " },
        { QXBPM_REPORT_PROGRAM, logOn + " --tpl 1 --sort a up", "usage: qxbpm-report --server URL --tenant T --user U --password P --tpl REPORT_TPL_ID\n" },
        { QXBPM_REPORT_PROGRAM, logOn + " --tpl 1 --condition a", "usage: qxbpm-report " },
        { QXBPM_REPORT_PROGRAM, logOn + " --tpl 1 word", "usage: qxbpm-report " },
        { QXBPM_REPORT_PROGRAM, logOn + " --tpl 1 --page 2x", "usage: qxbpm-report " },
        { QXBPM_WORKFLOW_PROGRAM, logOn + " act 1 77", "usage: qxbpm-workflow --server URL --tenant T --user U --password P COMMAND\n  list WF_TPL_ID" },
        { QXBPM_WORKFLOW_PROGRAM, logOn + " list 1 --page 0", "usage: qxbpm-workflow " },
        { QXBPM_WORKFLOW_PROGRAM, logOn + " list", "usage: qxbpm-workflow " },
        { QXBPM_COMMENT_PROGRAM, logOn + " list", "usage: qxbpm-comment --server URL --tenant T --user U --password P --instance WF_INSTANCE_ID" },
        { QXBPM_COMMENT_PROGRAM, logOn + " --instance 1 send", "usage: qxbpm-comment " },
        { QXBPM_DOWNLOAD_PROGRAM, logOn + " --form 1 --instance 2", "usage: qxbpm-download --server URL --tenant T --user U --password P --form FORM_TPL_ID\n" },
        { QXBPM_DOWNLOAD_PROGRAM, logOn + " --form 1 --instance 2 --documents /nowhere --max 0", "usage: qxbpm-download " },
        { QXBPM_DOWNLOAD_PROGRAM, logOn + " --form 1 --instance 2 --documents /nowhere --max 1x", "usage: qxbpm-download " },
        { QXBPM_DOWNLOAD_PROGRAM, logOn + " --form 1 --instance 2 --documents /nowhere --max -1", "usage: qxbpm-download " },
        { QXBPM_DEVSERVER_PROGRAM, " --no-such-option", "usage: qxbpm-devserver [--port N]" },
        { QXBPM_DEVSERVER_PROGRAM, " --port abc", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --port 99999", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --port -1", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --port", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --rate-limit -5", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --delay 5x", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --session-lifetime -1", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --length-lie 3k", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --request-log-limit 0", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_PROGRAM, " --upload-error token 2x", "usage: qxbpm-devserver " },
        { QXBPM_DEVSERVER_LOAD_PROGRAM, " --clients abc", "usage: qxbpm-devserver-load " },
        { QXBPM_DEVSERVER_LOAD_PROGRAM, " --clients 0", "usage: qxbpm-devserver-load " },
        { QXBPM_DEVSERVER_LOAD_PROGRAM, " --seconds -1", "usage: qxbpm-devserver-load " },
        { QXBPM_DEVSERVER_LOAD_PROGRAM, " --port 70000", "usage: qxbpm-devserver-load " },
        { QXBPM_DEVSERVER_LOAD_PROGRAM, " --start-seconds 0", "usage: qxbpm-devserver-load " },
        // The benchmark programs' start: a word that is none of the benchmark library's flags.
        { QX_BENCH_START_FIXTURE, " --no-such-flag", "qx_bench_start_fixture: unknown option --no-such-flag\nusage: qx_bench_start_fixture " },
        // An argument that starts with "--" and a letter is an option, never a formula.
        { QXBPM_FORMULA_PROGRAM, " --no-such-option", "usage: qxbpm-formula " },
        // A time with text after it, a day without its time, or a day or hour that does not exist, is no time.
        { QXBPM_PROGRAM, " --headless --clock-start '2026-03-10 18:00:00 tomorrow'", "qxbpm: --clock-start needs a time as YYYY-MM-DD HH:MM:SS\n" },
        { QXBPM_PROGRAM, " --headless --clock-start 2026-03-10", "qxbpm: --clock-start needs a time as YYYY-MM-DD HH:MM:SS\n" },
        { QXBPM_PROGRAM, " --headless --clock-start '2026-03-10 25:00:00'", "qxbpm: --clock-start " },
        { QXBPM_PROGRAM, " --headless --clock-start '2026-03-10 18:00:00x'", "qxbpm: --clock-start " },
        { QXBPM_PROGRAM, " --headless --clock-start '2026-02-30 18:00:00'", "qxbpm: --clock-start " },
        { QXBPM_PREDRAW_PROGRAM, " /nowhere 2.5 /nowhere/stamp picture.svg", "usage: qxbpm-predraw " },
        { QXBPM_PREDRAW_PROGRAM, " /nowhere x /nowhere/stamp picture.svg", "usage: qxbpm-predraw " },
        { QXBPM_CAMERA_PICTURES_PROGRAM, " /nowhere /nowhere/stamp", "usage: qxbpm-camera-pictures " },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.program + c.arguments);
        ASSERT_FALSE(c.program.empty()) << "this build made no such program";
        // What comes back is standard error alone.
        auto run = runCommand("(ASAN_OPTIONS=detect_leaks=0 timeout 20 '" + c.program + "'" + c.arguments + " 2>&1 >/dev/null </dev/null)");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output.rfind(c.usage, 0), 0u) << run.output;
    }
}

// The voice sample maker takes an option for no file name: it writes nothing and answers with its
// usage and status 2.
TEST(ToolCommandLine, TheVoiceSampleMakerWritesNoFileNamedByAnOption)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_VOICE_PROGRAM).empty()) << "this build made no qxbpm-devserver-voice";
    auto folder = std::filesystem::temp_directory_path() / ("qx-voice-options-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto run = runCommand("cd '" + folder.string() + "' && (ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_DEVSERVER_VOICE_PROGRAM + "' --no-such-option 2>&1 >/dev/null)");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output.rfind("usage: qxbpm-devserver-voice ", 0), 0u) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

// The voice sample maker writes its file whole or not at all: a name that is a folder fails with the
// reason and leaves nothing beside it (it left NAME.tmp), and a link at the name is replaced by the
// file rather than written through.
TEST(ToolCommandLine, TheVoiceSampleMakerLeavesNothingWhereItCannotWrite)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_VOICE_PROGRAM).empty()) << "this build made no qxbpm-devserver-voice";
    namespace fs = std::filesystem;
    auto folder = fs::temp_directory_path() / ("qx-voice-folder-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "NAME");
    auto voice = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_DEVSERVER_VOICE_PROGRAM + "' ";
    auto run = runCommand("cd '" + folder.string() + "' && " + voice + "NAME");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "qxbpm-devserver-voice: cannot write NAME: it is a folder\n");
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "NAME" });
    EXPECT_TRUE(fs::is_empty(folder / "NAME"));

    fs::create_symlink(folder / "target", folder / "link.amr");
    run = runCommand("cd '" + folder.string() + "' && " + voice + "link.amr");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "link.amr")));
    EXPECT_FALSE(fs::exists(folder / "target"));
    fs::remove_all(folder);
}

// The load program loads only the server it started. Given a port that another server holds, it
// says so and ends with status 1 before any client logs on there (it went on to load the other
// server with hundreds of saves and ended with 0).
TEST(ToolCommandLine, TheLoadProgramLoadsNoServerButTheOneItStarted)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_LOAD_PROGRAM).empty()) << "this build made no qxbpm-devserver-load";
    devserver::DevServer other;
    std::string error;
    ASSERT_TRUE(other.start(0, &error)) << error;
    auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + std::string(QXBPM_DEVSERVER_LOAD_PROGRAM) + "' --clients 1 --seconds 1 --port "
        + std::to_string(other.port()) + " </dev/null");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("qxbpm-devserver-load: port " + std::to_string(other.port()) + " is taken by another program"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("clients 1, "), std::string::npos) << run.output;
    EXPECT_TRUE(other.requestsForAction("logOn").empty());
    EXPECT_TRUE(other.requestsForAction("saveFormData").empty());
    other.stop();
}

// A server that neither answers nor ends is given up once the start limit has passed, said on
// standard error, and stopped: the wait had no end.
TEST(ToolCommandLine, TheLoadProgramGivesUpAServerThatNeverAnswers)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_LOAD_PROGRAM).empty()) << "this build made no qxbpm-devserver-load";
    namespace fs = std::filesystem;
    auto folder = fs::temp_directory_path() / ("qx-load-silent-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto server = folder / "silent-server";
    auto pidFile = folder / "pid";
    {
        std::ofstream script(server);
        script << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 600\n";
    }
    fs::permissions(server, fs::perms::owner_all);
    auto run = runCommand("(ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + std::string(QXBPM_DEVSERVER_LOAD_PROGRAM) + "' --server '" + server.string()
        + "' --start-seconds 1 --clients 1 --seconds 1 </dev/null 2>&1 >/dev/null)");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("qxbpm-devserver-load: the server " + server.string() + " did not answer on port "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" within 1 s; it was stopped\n"), std::string::npos) << run.output;
    std::ifstream pidText(pidFile);
    pid_t pid = 0;
    pidText >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the silent server still runs";
    fs::remove_all(folder);
}

// The load program starts the development server built beside it, from whatever folder it is
// started in.
TEST(ToolCommandLine, TheLoadProgramStartsTheServerBesideItFromAnyFolder)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_LOAD_PROGRAM).empty()) << "this build made no qxbpm-devserver-load";
    auto run = runCommand("cd / && ASAN_OPTIONS=detect_leaks=0 '" + std::string(QXBPM_DEVSERVER_LOAD_PROGRAM) + "' --clients 1 --seconds 1 </dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("clients 1, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" 0 errors\n"), std::string::npos) << run.output;
}

// Asked for help, every program prints its usage on standard output and succeeds, whatever else is
// on its line; the usage names the program, not the path it was started by.
// The development server's console answers "ok" for a command it did, and only then: a command that
// failed says why and nothing more (an unknown user's password change said "no such user" and then
// "ok"), and a switch given a word other than on or off is refused rather than switched on.
TEST(ToolCommandLine, TheDevelopmentServerConsoleSaysOkOnlyForACommandItDid)
{
    ASSERT_FALSE(std::string(QXBPM_DEVSERVER_PROGRAM).empty());
    const std::string commands = "commands: expire | error [ACTION] | drop [ACTION] | delay MS [ACTION] | hostile KIND [ACTION] | clear\n"
                                 "          refuse on|off | password USER NEW | captcha on|off | log | quit\n"
                                 "          upload-error token|storage N | storage-uploads on|off\n";
    const struct {
        std::string line;
        std::string answer;
    } cases[] = {
        { "password nobody secret", "no such user: nobody\n" },
        { std::string("password ") + devserver::DevServer::demoUser + " secret", "ok\n" },
        { "upload-error disk 2", "upload-error token|storage N\n" },
        { "upload-error token 0", "upload-error token|storage N\n" },
        { "upload-error token 2", "ok\n" },
        { "refuse maybe", "refuse on|off\n" },
        { "refuse off", "ok\n" },
        { "captcha maybe", "captcha on|off\n" },
        { "storage-uploads maybe", "storage-uploads on|off\n" },
        { "storage-uploads on", "ok\n" },
        { "delay soon", commands },
        { "hostile kind", commands },
        { "no-such-command", commands },
        { "expire", "ok\n" },
    };
    std::string input;
    std::string expected;
    for (auto& c : cases) {
        input += c.line + "\n";
        expected += c.answer;
    }
    auto run = runCommand("printf '" + input + "quit\\n' | ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_DEVSERVER_PROGRAM + "' --port 0");
    EXPECT_EQ(run.status, 0) << run.output;
    // The console's answers follow the commands that the server prints when it starts.
    auto answers = run.output.find(commands);
    ASSERT_NE(answers, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(answers + commands.size()), expected);
}

TEST(ToolCommandLine, EveryProgramAnswersHelpWithItsUsageOnStandardOutputAndStatusZero)
{
    const std::string logOn = " --server http://127.0.0.1:9 --tenant t --user u";
    struct Case {
        const char* name;
        std::string program;
        std::string arguments;
    } cases[] = {
        { "qxbpm", QXBPM_PROGRAM, " --help" },
        { "qxbpm-comment", QXBPM_COMMENT_PROGRAM, " --help" },
        { "qxbpm-comment", QXBPM_COMMENT_PROGRAM, logOn + " --instance 1 --help" },
        { "qxbpm-download", QXBPM_DOWNLOAD_PROGRAM, " --help" },
        { "qxbpm-form", QXBPM_FORM_PROGRAM, " --help" },
        { "qxbpm-form", QXBPM_FORM_PROGRAM, logOn + " --tpl 1 --help" },
        { "qxbpm-report", QXBPM_REPORT_PROGRAM, " --help" },
        { "qxbpm-workflow", QXBPM_WORKFLOW_PROGRAM, " --help" },
        { "qxbpm-tool", QXBPM_TOOL_PROGRAM, " --help" },
        { "qxbpm-formula", QXBPM_FORMULA_PROGRAM, " --help" },
        { "qxbpm-devserver", QXBPM_DEVSERVER_PROGRAM, " --help" },
        { "qxbpm-devserver-load", QXBPM_DEVSERVER_LOAD_PROGRAM, " --help" },
        { "qxbpm-devserver-voice", QXBPM_DEVSERVER_VOICE_PROGRAM, " --help" },
        { "qxbpm-weak-captures", QXBPM_WEAK_CAPTURES_PROGRAM, " --help" },
        { "qxbpm-layers", QXBPM_LAYERS_PROGRAM, " --help" },
        { "qxbpm-gallery", QXBPM_GALLERY_PROGRAM, " --help" },
        { "qxbpm-predraw", QXBPM_PREDRAW_PROGRAM, " --help" },
        { "qxbpm-camera-pictures", QXBPM_CAMERA_PICTURES_PROGRAM, " --help" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.program + c.arguments);
        // A program this build did not make is a failure, never a case passed over.
        if (c.program.empty()) {
            ADD_FAILURE() << c.name << " was not made by this build";
            continue;
        }
        // Standard error goes nowhere: what comes back is standard output alone.
        auto run = runCommand("(ASAN_OPTIONS=detect_leaks=0 '" + c.program + "'" + c.arguments + " 2>/dev/null)");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.rfind(std::string("usage: ") + c.name + " ", 0), 0u) << run.output;
        std::string folder = c.program.substr(0, c.program.rfind('/') + 1);
        EXPECT_EQ(run.output.find(folder), std::string::npos) << run.output;
    }
}

// A benchmark program says first how the code it measures was built: the benchmark library's own
// context warns "Library was built as DEBUG" from a release tree too, since Debian builds the library
// without NDEBUG, and that warning is not about the project's code.
TEST(ToolCommandLine, ABenchmarkProgramSaysHowTheCodeItMeasuresWasBuilt)
{
    ASSERT_FALSE(std::string(QX_BENCH_START_FIXTURE).empty()) << "this build made no benchmark start fixture";
    auto run = runCommand(std::string("(ASAN_OPTIONS=detect_leaks=0 '") + QX_BENCH_START_FIXTURE + "' --benchmark_min_time=0.001 2>&1 >/dev/null)");
    EXPECT_EQ(run.status, 0) << run.output;
#ifdef NDEBUG
    const char* built = "qx_bench_start_fixture: the code measured is built with NDEBUG";
#else
    const char* built = "qx_bench_start_fixture: the code measured is built without NDEBUG";
#endif
    EXPECT_EQ(run.output.rfind(built, 0), 0u) << run.output;
}

// The options a text names: "--" and a letter, with the letters, digits and dashes after them.
std::set<std::string> optionsNamed(const std::string& text)
{
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        bool startsWord = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-');
        if (!startsWord || at + 2 >= text.size() || !std::islower(static_cast<unsigned char>(text[at + 2])))
            continue;
        size_t end = at + 2;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        options.insert(text.substr(at, end - at));
    }
    return options;
}

// The fenced blocks of the project's READMEs (README.md and those of its folders) that give a
// program's options: a block whose first word, after "usage: ", is the program or a path to it.
std::vector<std::pair<std::string, std::string>> readmeOptionBlocks(const std::string& program)
{
    namespace fs = std::filesystem;
    fs::path source = std::getenv("QX_SOURCE_DIR") ? std::getenv("QX_SOURCE_DIR") : "";
    std::vector<fs::path> readmes { source / "README.md" };
    for (auto& entry : fs::directory_iterator(source)) {
        if (entry.is_directory() && fs::exists(entry.path() / "README.md"))
            readmes.push_back(entry.path() / "README.md");
    }
    std::vector<std::pair<std::string, std::string>> blocks;
    for (auto& readme : readmes) {
        std::ifstream file(readme);
        std::string line;
        while (std::getline(file, line)) {
            if (line.rfind("```", 0) != 0)
                continue;
            std::string block;
            while (std::getline(file, line) && line.rfind("```", 0) != 0)
                block += line + "\n";
            std::string first = block.substr(0, block.find('\n'));
            if (first.rfind("usage: ", 0) == 0)
                first = first.substr(7);
            first = first.substr(0, first.find(' '));
            if (fs::path(first).filename() == program)
                blocks.emplace_back(fs::relative(readme, source).string(), block);
        }
    }
    return blocks;
}

// A user reads a README before the program: each program's options stand there as its --help gives
// them, none left out and none that it does not take. (qxbpm's --server and --window, the download
// tool's --field and the report tool's --condition, among others, were named nowhere.)
TEST(ToolCommandLine, TheReadmesListEveryProgramsOptionsAsHelpGivesThem)
{
    const std::pair<const char*, std::string> programs[] = {
        { "qxbpm", QXBPM_PROGRAM },
        { "qxbpm-comment", QXBPM_COMMENT_PROGRAM },
        { "qxbpm-download", QXBPM_DOWNLOAD_PROGRAM },
        { "qxbpm-form", QXBPM_FORM_PROGRAM },
        { "qxbpm-report", QXBPM_REPORT_PROGRAM },
        { "qxbpm-workflow", QXBPM_WORKFLOW_PROGRAM },
        { "qxbpm-tool", QXBPM_TOOL_PROGRAM },
        { "qxbpm-formula", QXBPM_FORMULA_PROGRAM },
        { "qxbpm-devserver", QXBPM_DEVSERVER_PROGRAM },
        { "qxbpm-devserver-load", QXBPM_DEVSERVER_LOAD_PROGRAM },
        { "qxbpm-devserver-voice", QXBPM_DEVSERVER_VOICE_PROGRAM },
        { "qxbpm-weak-captures", QXBPM_WEAK_CAPTURES_PROGRAM },
        { "qxbpm-layers", QXBPM_LAYERS_PROGRAM },
        { "qxbpm-gallery", QXBPM_GALLERY_PROGRAM },
        { "qxbpm-predraw", QXBPM_PREDRAW_PROGRAM },
        { "qxbpm-camera-pictures", QXBPM_CAMERA_PICTURES_PROGRAM },
    };
    auto listed = [](const std::set<std::string>& options) {
        std::string text;
        for (auto& option : options)
            text += " " + option;
        return text.empty() ? std::string(" (none)") : text;
    };
    for (auto& [name, program] : programs) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(program.empty()) << "this build made no " << name;
        auto help = runCommand("(ASAN_OPTIONS=detect_leaks=0 '" + program + "' --help 2>/dev/null)");
        ASSERT_EQ(help.status, 0) << help.output;
        auto given = optionsNamed(help.output);
        auto blocks = readmeOptionBlocks(name);
        EXPECT_FALSE(blocks.empty()) << "no README gives the options of " << name << " in a block that starts with its usage";
        for (auto& [readme, block] : blocks) {
            auto named = optionsNamed(block);
            std::set<std::string> missing;
            std::set<std::string> extra;
            std::set_difference(given.begin(), given.end(), named.begin(), named.end(), std::inserter(missing, missing.end()));
            std::set_difference(named.begin(), named.end(), given.begin(), given.end(), std::inserter(extra, extra.end()));
            EXPECT_TRUE(missing.empty()) << readme << " leaves out" << listed(missing) << " of " << name;
            EXPECT_TRUE(extra.empty()) << readme << " names" << listed(extra) << ", which " << name << " --help does not give";
            // A block that is a command, not a usage, pastes as one: each line but its last goes on.
            if (block.rfind("usage: ", 0) != 0) {
                std::string lines = block.substr(0, block.rfind('\n', block.size() - 2) + 1);
                for (size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', end + 1))
                    EXPECT_TRUE(end >= 2 && lines.compare(end - 2, 2, " \\") == 0) << readme << ": a line of " << name << "'s command ends without a continuation";
            }
        }
    }
}

} // namespace
