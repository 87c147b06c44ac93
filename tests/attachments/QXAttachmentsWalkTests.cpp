// The walk of the attachment screens: the program logs on to a development server that sends files
// slowly, opens a demonstration instance's attachment field and goes through the list, the viewer and
// the download manager as walks/attachments.txt says, ending in snapshots that stay in
// walks/attachments/ to be looked at. Afterwards the user's folder holds the file that was kept and
// not the one deleted.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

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
    std::filesystem::path source = std::getenv("QX_SOURCE_DIR");
    devserver::DevServer server;
    // About ten seconds for the 60 KB archive: still running when the manager opens.
    server.setDownloadRateLimit(6000);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = std::filesystem::current_path() / "walks" / "attachments";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto logon = qx::FileSystem::read((source / "tests" / "form" / "ui" / "walks" / "logon.txt").string());
    auto steps = qx::FileSystem::read((source / "tests" / "attachments" / "walks" / "attachments.txt").string());
    ASSERT_TRUE(logon && steps);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "walk.txt").string(), *logon + *steps));

    auto run = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM + "' --documents Documents --server "
        + server.baseUrl() + " --real-clock --script walk.txt");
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
