// The walk of the attachment screens: the program logs on to a development server that sends files
// slowly, opens a demonstration instance's attachment field and goes through the list, the viewer and
// the download manager as walks/attachments.txt says, ending in snapshots that stay in
// walks/attachments/ to be looked at. Afterwards the user's folder holds the file that was kept and
// not the one deleted.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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
    // Files come slowly, in slices of 300 bytes. The archive stops after a slice and stays under way,
    // however long the steps up to its pause take, until the walk has seen it paused (the picture
    // downloads-paused.png is written then); its resumed download goes on to the end. At full speed or
    // only slowed, it could finish before the walk came to its pause button on a busy machine.
    server.setDownloadRateLimit(6000);
    const std::string archive = "5d2c7a10-3f7e-4b8e-9f61-0c1a2b3c4d07";
    server.setDownloadHeld(archive, true);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::filesystem::path folder = walktest::freshFolder("attachments");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "attachments/walks/attachments.txt" }));

    std::atomic<bool> walkEnded { false };
    std::atomic<bool> letGo { false };
    std::thread releaser([&] {
        while (!walkEnded && !std::filesystem::exists(folder / "downloads-paused.png"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        letGo = !walkEnded;
        server.setDownloadHeld(archive, false);
    });

    std::string xvfbRun = QX_XVFB_RUN;
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = xvfbRun.empty() ? "--real-clock" : "--real-clock --webkit", .xvfbRun = xvfbRun });
    walkEnded = true;
    releaser.join();
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;
    ASSERT_TRUE(letGo) << "the walk never saw the archive paused";
    // The resumed download went on from the bytes the paused one had kept.
    std::string lastRange;
    for (const auto& request : server.requests()) {
        if (request.path.starts_with("/BPMService/Files/" + archive + "/"))
            lastRange = request.header("Range");
    }
    EXPECT_TRUE(lastRange.starts_with("bytes=") && !lastRange.starts_with("bytes=0-")) << lastRange;
    for (const char* picture : { "attachments-list.png", "attachments-viewer.png", "attachments-first-download.png", "downloads-running.png",
             "downloads-paused.png", "downloads-preview.png", "downloads-deleted.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Both files came from the server; the archive was deleted on the phone, the sound stays.
    auto names = downloadedNames(folder / "Documents");
    EXPECT_NE(std::find(names.begin(), names.end(), "客户留言.amr"), names.end()) << output;
    EXPECT_EQ(std::find(names.begin(), names.end(), "现场资料.zip"), names.end()) << output;
    server.stop();
}

// The first download from the viewer in the desktop window: the hint stands over the PDF page,
// shown and answered where the user clicks, and the file is queued and finished. Where the page's
// widget stood over the hint, the click on 我知道了 reached the page and the walk stopped there.
TEST(QXAttachmentsWindowWalkTest, TheFirstDownloadHintOverThePageIsSeenAnsweredAndTheFileFinishes)
{
    std::string xvfbRun = QX_XVFB_RUN;
    if (xvfbRun.empty())
        GTEST_SKIP() << "the walk runs in the desktop window, which needs xvfb-run";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("first-download-window");
    ASSERT_TRUE(walktest::writeScript(folder,
        { walktest::logOnSteps, "app/window/walks/expense-instance.txt", "app/window/walks/expense-attachment.txt", "attachments/walks/first-download-window.txt" },
        "walk.txt", { { "{file}", "差旅行程单.pdf" } }));
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--window", .xvfbRun = xvfbRun });
    ASSERT_EQ(run.status, 0) << run.output;

    // The window shows the hint over the page: the page is dimmed below the hint's panel, and the
    // panel is light where its title stands.
    auto hint = qx::Image::fromFile(folder / "first-download-hint.png");
    ASSERT_FALSE(hint.isNull());
    double pixels = hint.pixelWidth() / 320.0;
    auto at = [&](double x, double y) { return hint.pixelColor(static_cast<int>(x * pixels), static_cast<int>(y * pixels)); };
    EXPECT_LT(at(160, 420).red, 0.75) << "the page below the hint is not dimmed";
    EXPECT_GT(at(100, 240).red, 0.75) << "the hint's panel is not seen";

    // The file lies finished in the user's folder, whole.
    auto names = downloadedNames(folder / "Documents");
    EXPECT_NE(std::find(names.begin(), names.end(), "差旅行程单.pdf"), names.end()) << run.output;
    server.stop();
}

} // namespace
