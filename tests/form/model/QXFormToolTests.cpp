// The qxbpm-form tool against a development server: its sandbox, which holds the session's cookie,
// is private and gone when it exits.

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a shell command to its end and appends its standard output and error, in one stream, to
// output. Returns the exit code, or -1 if the pipe didn't open or the shell didn't exit normally.
int run(const std::string& command, std::string& output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t count;
    // Reads to the end before pclose, so the command can't stall on a full pipe.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(QXFormTool, LeavesNoSessionBehindInTheTemporaryFolder)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto temporary = std::filesystem::temp_directory_path() / ("qx-form-tool-" + std::to_string(::getpid()));
    // The process id keeps simultaneous runs apart, but ids get reused, so a leftover folder is
    // emptied first.
    std::filesystem::remove_all(temporary);
    std::filesystem::create_directories(temporary);

    // Logs on once successfully (exit code 0) and once refused (1); the folder must be empty after
    // both.
    for (const char* password : { devserver::DevServer::demoPassword, "wrong" }) {
        SCOPED_TRACE(password);
        std::string output;
        int status = run("TMPDIR=" + temporary.string() + " " QXBPM_FORM_PROGRAM " --server " + server.baseUrl() + " --tenant "
                + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + password + " --tpl tpl-controls",
            output);
        EXPECT_EQ(status, std::string(password) == devserver::DevServer::demoPassword ? 0 : 1) << output;
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the sandbox and its cookie file are gone";
    }
    std::filesystem::remove_all(temporary);
}
