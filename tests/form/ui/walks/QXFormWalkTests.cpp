// The walk of the form screen: the program logs on to a development server and goes through the
// demonstration form as walks/form.txt says, ending in snapshots that stay in walks/form/ to be looked
// at; then the form tool reads the saved instance back from the same server.

#include "tests/app/CommandRunner.h"
#include "tests/form/ui/walks/FormWalkFolder.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

TEST(QXFormWalkTest, SavesTheTypedValuesAndStopsAtAnEmptyRequiredField)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder;
    ASSERT_TRUE(prepareFormWalk("form", folder));

    auto walk = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
            + "' --documents Documents --server " + server.baseUrl() + " --real-clock --script walk.txt");
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "form-saved.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "form-required.png"));

    // The draft save made one new instance; the submit that stopped sent nothing more. The form tool
    // finds the instance by its title in the list and reads it back.
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + server.baseUrl() + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls";
    auto list = runCommand(tool + " --list");
    EXPECT_EQ(list.status, 0) << list.output;
    std::string instanceId;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) == "季度回访")
            instanceId = line.substr(0, tab);
    }
    ASSERT_FALSE(instanceId.empty()) << list.output;
    auto stored = runCommand(tool + " --instance " + instanceId);
    EXPECT_EQ(stored.status, 0) << stored.output;
    for (const char* text : { "季度回访", "HD0042", "紧急" })
        EXPECT_NE(stored.output.find(text), std::string::npos) << text << "\n" << stored.output;
    server.stop();
}

// The photos of a picture field: the walk adds three album photos, uploads them, deletes one in the
// image list and saves the form; the form tool then reads the saved instance's two pictures back.
TEST(QXPicturesWalkTest, UploadsThreeAlbumPhotosDeletesOneAndSavesTheRest)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder;
    ASSERT_TRUE(prepareFormWalk("pictures", folder));
    std::filesystem::create_directories(folder / "album");
    for (int i = 1; i <= 3; ++i) {
        qx::BitmapContext bitmap({ 640, 480 }, 1, true);
        for (int y = 0; y < 480; y += 8)
            for (int x = 0; x < 640; x += 8)
                bitmap.context().fillRect({ double(x), double(y), 8, 8 }, qx::Color(i == 1 ? 0.9 : x / 640.0, i == 2 ? 0.8 : y / 480.0, i == 3 ? 0.7 : 0.3));
        ASSERT_TRUE(bitmap.makeImage().writeJPEG(folder / "album" / ("photo" + std::to_string(i) + ".jpg"), 0.9));
    }

    auto walk = runCommand("cd '" + folder.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + QXBPM_PROGRAM
            + "' --documents Documents --server " + server.baseUrl() + " --real-clock --album album --script walk.txt");
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "pictures-upload.png", "pictures-browser.png", "pictures-list-deleted.png", "pictures-saved.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Three posts at the small size, one deletion, and a draft that claims the two pictures left.
    EXPECT_EQ(server.requestsForAction("UploadFormAttachment").size(), 3u);
    auto deletes = server.requestsForAction("deleteFileAttatchments");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string tool = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_FORM_PROGRAM + "' --server " + server.baseUrl() + " --tenant "
        + devserver::DevServer::demoTenant + " --user " + devserver::DevServer::demoUser + " --password " + devserver::DevServer::demoPassword
        + " --tpl tpl-controls";
    auto list = runCommand(tool + " --list");
    std::string instanceId;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        auto tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) == "现场拍照记录")
            instanceId = line.substr(0, tab);
    }
    ASSERT_FALSE(instanceId.empty()) << list.output;
    auto stored = runCommand(tool + " --instance " + instanceId);
    EXPECT_EQ(stored.status, 0) << stored.output;
    EXPECT_NE(stored.output.find("(共2张)"), std::string::npos) << stored.output;
    EXPECT_EQ(stored.output.find("photo1.jpg"), std::string::npos) << stored.output;
    for (const char* name : { "photo2.jpg", "photo3.jpg" })
        EXPECT_NE(stored.output.find(name), std::string::npos) << name << "\n" << stored.output;
    server.stop();
}

} // namespace
