// The walk of the attachment screens: the program logs on to a development server that sends files
// slowly, opens a demonstration instance's attachment field and goes through the list, the viewer and
// the download manager as walks/attachments.txt says, ending in snapshots that stay in
// walks/attachments/ to be looked at. Afterwards the user's folder holds the file that was kept and
// not the one deleted.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The downloaded files under the documents folder, by file name.
std::vector<std::string> downloadedNames(const std::filesystem::path& documents)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(documents, error); !error && it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file() && it->path().string().find("/Attachments/") != std::string::npos)
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QXAttachmentsWalkTest, ListViewerDownloadsPauseResumeOpenAndDelete)
{
    devserver::DevServer server;
    // About ten seconds for the 60 KB archive: still running when the manager opens.
    server.setDownloadRateLimit(6000);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("attachments");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "attachments/walks/attachments.txt" }));

    std::string xvfbRun = QX_XVFB_RUN;
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = xvfbRun.empty() ? "--real-clock" : "--real-clock --webkit", .xvfbRun = xvfbRun });
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;
    for (const char* picture : { "attachments-list.png", "attachments-viewer.png", "attachments-first-download.png", "downloads-running.png",
             "downloads-paused.png", "downloads-preview.png", "downloads-deleted.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Both files came from the server; the archive was deleted on the phone, the sound stays.
    auto names = downloadedNames(folder / "Documents");
    EXPECT_NE(std::find(names.begin(), names.end(), "客户留言.amr"), names.end()) << output;
    EXPECT_EQ(std::find(names.begin(), names.end(), "现场资料.zip"), names.end()) << output;
    server.stop();
}

} // namespace
