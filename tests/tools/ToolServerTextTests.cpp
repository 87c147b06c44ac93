// Every tool prints what a server sent it (captions, column headers, titles) so that it cannot drive
// the terminal: a window title, a colour, a carriage return, an erased line and a line break come
// out escaped ("\xNN", "\r", "\n"), on the tool's one line.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Hostile text as it stands in the data's JSON, and as the tools print it.
constexpr const char* hostileJson = "\\u001b]0;owned\\u0007\\r\\u001b[2K\\nX";
constexpr const char* hostileShown = "\\x1b]0;owned\\x07\\r\\x1b[2K\\nX";

TEST(ToolServerText, EveryToolPrintsAServersControlCharactersEscaped)
{
    struct Case {
        const char* tool;
        std::string program;
        std::string arguments;
        // The data file and the text in it that becomes hostile wherever it stands.
        const char* file;
        std::string text;
    } cases[] = {
        { "form caption", QXBPM_FORM_PROGRAM, " --tpl tpl-controls", "forms/forms.json", "拜访时间" },
        { "report column", QXBPM_REPORT_PROGRAM, " --tpl c4eb10b9-6fa3-5682-b908-e72ffa171f82 --condition 'q-visit-customer = 华东建工集团'",
            "reports.json", "拜访人" },
        { "workflow title", QXBPM_WORKFLOW_PROGRAM, " list 83968ca8-1c62-56a9-bbc3-855097c98400", "workflow/workflows.json", "12月客户招待费" },
    };
    auto root = fs::temp_directory_path() / ("qx-tool-server-text-" + std::to_string(::getpid()));
    for (auto& c : cases) {
        SCOPED_TRACE(c.tool);
        fs::remove_all(root);
        fs::copy(devserver::DevServer::defaultDataDirectory(), root, fs::copy_options::recursive);
        std::string data = qx::FileSystem::read((root / c.file).string()).value_or("");
        ASSERT_NE(data.find(c.text), std::string::npos);
        for (size_t at = data.find(c.text); at != std::string::npos; at = data.find(c.text, at + c.text.size() + std::strlen(hostileJson)))
            data.replace(at, c.text.size(), c.text + hostileJson);
        std::ofstream(root / c.file, std::ios::binary | std::ios::trunc) << data;

        devserver::DevServer server(root.string());
        std::string error;
        ASSERT_TRUE(server.start(0, &error)) << error;
        auto run = runCommand("ASAN_OPTIONS=detect_leaks=0 '" + c.program + "' --server " + server.baseUrl() + " --tenant "
            + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password "
            + devserver::DevServer::demoPassword + c.arguments);
        server.stop();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.text + hostileShown), std::string::npos) << run.output;
        for (char control : { '\x1b', '\x07', '\r' })
            EXPECT_EQ(run.output.find(control), std::string::npos) << int(control) << "\n" << run.output;
    }
    fs::remove_all(root);
}

} // namespace
