// The comment tool sends pictures and lists them with their sizes while linking none of the drawing
// libraries: what it sends is the picture as it was chosen, and what it shows is read from the
// picture's header. Bytes that are no picture are refused before anything is sent.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(CommentToolPictures, SendsJpegAndPngAsChosenAndRefusesWhatIsNoPicture)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto folder = std::filesystem::temp_directory_path() / ("qx-comment-tool-pictures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::string png = textOf(qx::Image::solidColor(qx::Color(0.2, 0.4, 0.6, 1), { 64, 48 }).pngData());
    struct Case {
        const char* name;
        std::string bytes;
        // The size the list shows for the sent picture; empty when the tool must refuse the file.
        std::string listed;
    } cases[] = {
        { "jpeg", textOf(qx::Image::solidColor(qx::Color(1, 0, 0, 1), { 300, 200 }).jpegData(0.9)), "300x200 picture" },
        { "png", png, "64x48 picture" },
        { "text", "not a picture at all", "" },
        { "empty", "", "" },
        { "png cut after its signature", png.substr(0, 12), "" },
    };
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_COMMENT_PROGRAM + "' --server " + server.baseUrl()
        + " --tenant qxdemo --user chenjing --password qx2026 --instance wfi-expense-2 ";
    int sent = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = (folder / (std::string("picture-") + std::to_string(&c - cases))).string();
        ASSERT_TRUE(qx::FileSystem::writeAtomically(path, c.bytes));
        auto run = runCommand(tool + "send-image '" + path + "'");
        if (c.listed.empty()) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("所选文件不是图片"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("sent image message"), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("sent image message "), std::string::npos) << run.output;
        ++sent;
    }

    // Each sent picture comes back from the server with its own size; the refused files left nothing.
    auto list = runCommand(tool + "list");
    EXPECT_EQ(list.status, 0) << list.output;
    for (auto& c : cases) {
        if (!c.listed.empty()) {
            EXPECT_NE(list.output.find("| image | " + c.listed + "\n"), std::string::npos) << c.name << "\n" << list.output;
        }
    }
    EXPECT_NE(list.output.find("\n" + std::to_string(sent) + " messages\n"), std::string::npos) << list.output;
    server.stop();
    std::filesystem::remove_all(folder);
}

} // namespace
