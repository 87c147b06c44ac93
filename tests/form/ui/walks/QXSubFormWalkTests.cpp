// The walk of a list field: the program logs on to a development server and adds, deletes and sums
// lines on the demonstration form as walks/lines.txt says, ending in snapshots that stay in
// walks/lines/ to be looked at; then the form tool reads the saved lines back from the same server.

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

TEST(QXSubFormWalkTest, AddsTwoLinesDeletesOneAndSavesTheOtherLine)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("lines");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/lines.txt" }));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "lines-summary.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "lines-saved.png"));

    // One draft save sent one new line; the deleted new line never left the phone.
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 1u);
    std::string sent = saves[0].field("JsonFormData");
    EXPECT_NE(sent.find("椅垫"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("桌布"), std::string::npos) << sent;

    std::string printout;
    ASSERT_TRUE(readBackFormInstance(server.baseUrl(), "明细演示", printout));
    for (const char* text : { "\"ItemName\":\"椅垫\"", "\"Quantity\":\"6\"", "lines 1", "summary c-qty | 数量\\n(合计) | 6" })
        EXPECT_NE(printout.find(text), std::string::npos) << text << "\n"
                                                          << printout;
    EXPECT_EQ(printout.find("桌布"), std::string::npos) << printout;
    server.stop();
}

// A camera photo in a new line's picture column: the walk submits the new form (the notice shows
// and the title stays the one its opener gave), opens the photo from the line card, reopens the form
// from the list, adds a second photo to the stored line and submits again; each time the card's
// picture opens the column's pictures with their count, which comes from the files the server keeps
// under the line.
TEST(QXLinePhotosWalkTest, ALinesCameraPhotosSurviveTheSubmitsAndTheReopening)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("line-photos");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/line-photos.txt" }));
    std::filesystem::create_directories(folder / "album");
    qx::BitmapContext bitmap({ 320, 240 }, 1, true);
    for (int y = 0; y < 240; y += 8)
        for (int x = 0; x < 320; x += 8)
            bitmap.context().fillRect({ double(x), double(y), 8, 8 }, qx::Color(x / 320.0, y / 240.0, 0.5));
    ASSERT_TRUE(bitmap.makeImage().writeJPEG(folder / "camera.jpg", 0.9));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock --camera camera.jpg --album album" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "submitted.png", "submitted-browser.png", "reopened.png", "resubmitted-browser.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Two photos posted for the line's column, and two submits of the one instance: the first with
    // the new line, the second with the line as stored.
    auto uploads = server.requestsForAction("UploadFormAttachment");
    ASSERT_EQ(uploads.size(), 2u);
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 2u);
    for (auto& save : saves)
        EXPECT_EQ(save.field("isSubmit"), "true");
    EXPECT_TRUE(saves[0].field("formInstanceId").empty());
    EXPECT_FALSE(saves[1].field("formInstanceId").empty());
    server.stop();
}

} // namespace
