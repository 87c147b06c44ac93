// The walk of the form screen: the program logs on to a development server and goes through the
// demonstration form as walks/form.txt says, ending in snapshots that stay in walks/form/ to be looked
// at; then the form tool reads the saved instance back from the same server.

#include "tests/app/ScriptedWalk.h"
#include "tests/form/ui/walks/FormToolReadBack.h"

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

    std::filesystem::path folder = walktest::freshFolder("form");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/form.txt" }));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "form-saved.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "form-required.png"));

    // The draft save made one new instance; the submit that stopped sent nothing more. The form tool
    // finds the instance by its title in the list and reads it back.
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "季度回访", printout));
    for (const char* text : { "季度回访", "HD0042", "紧急" })
        EXPECT_NE(printout.find(text), std::string::npos) << text << "\n"
                                                          << printout;
    server.stop();
}

// The photos of a picture field: the walk adds three album photos, uploads them, deletes one in the
// image list and saves the form; the form tool then reads the saved instance's two pictures back.
TEST(QXPicturesWalkTest, UploadsThreeAlbumPhotosDeletesOneAndSavesTheRest)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("pictures");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/pictures.txt" }));
    std::filesystem::create_directories(folder / "album");
    for (int i = 1; i <= 3; ++i) {
        qx::BitmapContext bitmap({ 640, 480 }, 1, true);
        for (int y = 0; y < 480; y += 8)
            for (int x = 0; x < 640; x += 8)
                bitmap.context().fillRect({ double(x), double(y), 8, 8 }, qx::Color(i == 1 ? 0.9 : x / 640.0, i == 2 ? 0.8 : y / 480.0, i == 3 ? 0.7 : 0.3));
        ASSERT_TRUE(bitmap.makeImage().writeJPEG(folder / "album" / ("photo" + std::to_string(i) + ".jpg"), 0.9));
    }

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock --album album" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "pictures-upload.png", "pictures-browser.png", "pictures-list-deleted.png", "pictures-saved.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Three posts at the small size, one deletion, and a draft that claims the two pictures left.
    EXPECT_EQ(server.requestsForAction("UploadFormAttachment").size(), 3u);
    auto deletes = server.requestsForAction("deleteFileAttatchments");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u);
    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "现场拍照记录", printout));
    EXPECT_NE(printout.find("(共2张)"), std::string::npos) << printout;
    EXPECT_EQ(printout.find("photo1.jpg"), std::string::npos) << printout;
    for (const char* name : { "photo2.jpg", "photo3.jpg" })
        EXPECT_NE(printout.find(name), std::string::npos) << name << "\n"
                                                          << printout;
    server.stop();
}

// A camera shot on a program started without an album folder: the app keeps its own album, the shot
// reaches the upload screen, and the form is submitted with it, still counting the picture as it is
// read back; the form tool reads the picture back.
// (Every shot ended in "照片保存失败" and was lost.)
TEST(QXPicturesWalkTest, ACameraShotWithoutAnAlbumFolderIsUploadedAndSubmitted)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("camera");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/picture-field.txt", "form/ui/walks/camera.txt" }));
    qx::BitmapContext bitmap({ 320, 240 }, 1, true);
    for (int y = 0; y < 240; y += 8)
        for (int x = 0; x < 320; x += 8)
            bitmap.context().fillRect({ double(x), double(y), 8, 8 }, qx::Color(0.3, x / 320.0, y / 240.0));
    ASSERT_TRUE(bitmap.makeImage().writeJPEG(folder / "camera.jpg", 0.9));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock --camera camera.jpg" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "camera-shot.png", "camera-uploaded.png", "camera-submitted.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    // The shot was kept in the app's own album beside Documents.
    EXPECT_FALSE(std::filesystem::is_empty(folder / "Album"));

    ASSERT_EQ(server.requestsForAction("UploadFormAttachment").size(), 1u);
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].field("isSubmit"), "true");
    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "现场拍照提交", printout));
    EXPECT_NE(printout.find("(共1张)"), std::string::npos) << printout;
    server.stop();
}

} // namespace
