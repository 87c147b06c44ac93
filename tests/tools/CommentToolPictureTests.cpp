// The comment tool sends pictures and lists them with their sizes while linking none of the drawing
// libraries: what the server receives is the JPEG that every peer expects of an image message (a
// JPEG as it was chosen, a PNG made JPEG, a picture over the upload bound made smaller), and what
// the tool shows is read from the picture's header. Bytes that are no picture are refused before
// anything is sent.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::span<const uint8_t> spanOf(const std::string& bytes)
{
    return { reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() };
}

// A JPEG of noise, which no encoder makes small: 1,200 x 900 at the best quality is over 1 MB.
std::string noisyJPEG()
{
    std::vector<uint8_t> pixels(1200 * 900 * 3);
    std::mt19937 random(7);
    for (auto& byte : pixels)
        byte = static_cast<uint8_t>(random());
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int result = tjCompress2(encoder, pixels.data(), 1200, 1200 * 3, 900, TJPF_RGB, &jpeg, &size, TJSAMP_420, 100, 0);
    std::string bytes = result == 0 ? std::string(reinterpret_cast<char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(encoder);
    return bytes;
}

TEST(CommentToolPictures, SendsEveryPictureAsJPEGAndRefusesWhatIsNoPicture)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto folder = std::filesystem::temp_directory_path() / ("qx-comment-tool-pictures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::string png = textOf(qx::Image::solidColor(qx::Color(0.2, 0.4, 0.6, 1), { 64, 48 }).pngData());
    std::string jpeg = textOf(qx::Image::solidColor(qx::Color(1, 0, 0, 1), { 300, 200 }).jpegData(0.9));
    std::string large = noisyJPEG();
    ASSERT_GT(large.size(), 1024u * 1024u);
    // A PNG whose header claims 60,000 x 60,000 pixels in a file of a few bytes.
    std::string claimsTooMuch = png.substr(0, 33);
    claimsTooMuch.replace(16, 8, std::string("\x00\x00\xea\x60\x00\x00\xea\x60", 8));
    enum class Received { AsChosen, MadeJPEG, MadeSmaller, Nothing };
    struct Case {
        const char* name;
        std::string bytes;
        // The size the list shows for the sent picture; empty when the tool must refuse the file.
        std::string listed;
        Received received;
    } cases[] = {
        { "jpeg", jpeg, "300x200 picture", Received::AsChosen },
        { "png", png, "64x48 picture", Received::MadeJPEG },
        { "jpeg over the upload bound", large, "900x675 picture", Received::MadeSmaller },
        { "text", "not a picture at all", "", Received::Nothing },
        { "empty", "", "", Received::Nothing },
        { "png cut after its signature", png.substr(0, 12), "", Received::Nothing },
        { "png cut after its header", png.substr(0, 40), "", Received::Nothing },
        { "png claiming more pixels than it holds", claimsTooMuch, "", Received::Nothing },
    };
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_COMMENT_PROGRAM + "' --server " + server.baseUrl()
        + " --tenant qxdemo --user chenjing --password qx2026 --instance wfi-expense-2 ";
    int sent = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = (folder / (std::string("picture-") + std::to_string(&c - cases))).string();
        ASSERT_TRUE(qx::FileSystem::writeAtomically(path, c.bytes));
        server.clearRequests();
        auto run = runCommand(tool + "send-image '" + path + "'");
        std::vector<devserver::UploadedFile> uploads;
        for (auto& request : server.requests()) {
            for (auto& file : request.files)
                uploads.push_back(file);
        }
        if (c.received == Received::Nothing) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find("所选文件不是图片"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("sent image message"), std::string::npos) << run.output;
            EXPECT_TRUE(uploads.empty());
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("sent image message "), std::string::npos) << run.output;
        ++sent;

        // The server holds a JPEG under its ".JPG" name, whatever the chosen file was.
        ASSERT_EQ(uploads.size(), 1u);
        auto& upload = uploads.front();
        EXPECT_TRUE(upload.fileName.ends_with(".JPG")) << upload.fileName;
        EXPECT_EQ(qx::Image::sniffFormat(spanOf(upload.content)), qx::Image::Format::JPEG);
        auto size = qx::Image::claimedPixelSize(spanOf(upload.content));
        ASSERT_TRUE(size);
        switch (c.received) {
        case Received::AsChosen:
            EXPECT_EQ(upload.content, c.bytes);
            break;
        case Received::MadeJPEG: {
            EXPECT_EQ(*size, std::make_pair(uint64_t { 64 }, uint64_t { 48 }));
            // The colour survives the change of format.
            auto decoded = qx::Image::decodeWhole(spanOf(upload.content));
            ASSERT_FALSE(decoded.isNull());
            auto pixel = decoded.pixelColor(32, 24);
            EXPECT_NEAR(pixel.red, 0.2, 0.02);
            EXPECT_NEAR(pixel.green, 0.4, 0.02);
            EXPECT_NEAR(pixel.blue, 0.6, 0.02);
            break;
        }
        case Received::MadeSmaller:
            EXPECT_EQ(*size, std::make_pair(uint64_t { 900 }, uint64_t { 675 }));
            EXPECT_LT(upload.content.size(), c.bytes.size() / 2);
            break;
        case Received::Nothing:
            break;
        }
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
