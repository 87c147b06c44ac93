// The walk of the comment screen: the program logs on to a development server, opens the comments
// of the demonstration purchase, opens and closes a sender's page from the portrait, mentions
// that sender from voice mode, scrolls the thread, sends a text with an emoji and a mention, an
// album picture and a recorded voice (the microphone hears a WAV file), plays the voice, and finds
// all three in the thread after closing and opening it again, as walks/comment.txt says. The
// snapshots stay in walks/comment/ to be looked at; the server's records show each message once.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "tests/comment/CommentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where, in a dump of the screen, the thread's newest bubble ends and the input bar begins, both in
// the coordinates of the comment screen's view (the list and the bar are its subviews).
struct ThreadEnd {
    double newestBubbleBottom;
    double barTop;
};

std::vector<ThreadEnd> threadEndsInDumps(const std::string& output)
{
    static const std::regex frame(R"(^( *)(\w+) frame=\{\{([-\d.e]+), ([-\d.e]+)\}, \{([-\d.e]+), ([-\d.e]+)\}\}(?:.* offset=\{([-\d.e]+), ([-\d.e]+)\})?)");
    struct Open {
        size_t depth;
        double y;
        double offsetY;
        std::optional<double> cellsBottom;
    };
    std::vector<ThreadEnd> ends;
    std::optional<Open> list;
    std::optional<double> barTop;
    size_t listParentDepth = 0;
    auto close = [&] {
        if (list && list->cellsBottom && barTop)
            ends.push_back({ list->y + *list->cellsBottom - list->offsetY, *barTop });
        list.reset();
        barTop.reset();
    };
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, frame))
            continue;
        size_t depth = m[1].length() / 2;
        std::string name = m[2];
        double y = std::stod(m[4]), height = std::stod(m[6]);
        if (list && depth <= listParentDepth)
            close();
        if (name == "TableView" && m[7].matched) {
            // A new list: the thread's, if its rows are comment cells.
            close();
            list = Open { depth, y, std::stod(m[8]), std::nullopt };
            listParentDepth = depth - 1;
        } else if (list && name == "QXCommentTableViewCell" && depth == list->depth + 1) {
            list->cellsBottom = std::max(list->cellsBottom.value_or(0), y + height);
        } else if (list && name == "CommentInputBar" && depth == list->depth) {
            barTop = y;
        }
    }
    close();
    return ends;
}

} // namespace

TEST(QXCommentWalkTest, TextPictureAndVoiceAreSentPlayedAndFoundAgain)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("comment");
    std::filesystem::create_directories(folder / "album");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "comment/walks/comment.txt" }, "walk.txt", { { "{user}", "wangqiang" } }));
    // The album's one photo, and what the microphone hears: a tone of four seconds.
    auto photo = qx::Image::solidColor(qx::Color::fromRGB255(89, 111, 215), { 640, 480 }).jpegData(0.9);
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "album" / "IMG_0001.JPG").string(), std::string(photo.begin(), photo.end())));
    ASSERT_TRUE(qx::FileSystem::writeAtomically((folder / "voice.wav").string(), commentdemo::toneWav(4)));

    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--album album --microphone voice.wav --real-clock" });
    std::string actions;
    for (auto& request : server.requests())
        actions += (request.action.empty() ? request.path : request.action) + " ";
    EXPECT_EQ(run.status, 0) << run.output << "\nthe server was asked, in order: " << actions;
    for (const char* picture : { "1-thread.png", "1a-user-page.png", "1b-page-closed.png", "1c-voice-mode.png", "1d-mention-from-voice.png", "2-scrolled.png", "3-chooser.png", "4-typed.png", "5-text-sent.png", "6-share-panel.png",
             "7-picture-sent.png", "8-voice-sent.png", "9-voice-playing.png", "10-reopened.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;

    // Every dump is made at the thread's end, with the keyboard up, with the share panel up, and
    // with nothing up: each time the newest bubble stands just above the input bar.
    auto ends = threadEndsInDumps(run.output);
    EXPECT_EQ(ends.size(), 4u) << run.output;
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i].newestBubbleBottom, ends[i].barTop, 1) << "dump " << i + 1 << ": the newest bubble ends at " << ends[i].newestBubbleBottom << ", the bar begins at " << ends[i].barTop;

    // The mention from voice mode went into the text field, shown and editing.
    auto mention = run.output.find("text=\"@销售代表-刘洋 \" editing");
    ASSERT_NE(mention, std::string::npos) << run.output;
    auto record = run.output.find("title=\"按住 说话\"", mention);
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(run.output.substr(record - 7, 7), "hidden ") << "back from voice mode, the record button is hidden";

    // One record for each message: the text with its mention, the picture, the voice.
    auto saves = server.requestsForAction("saveFormData");
    ASSERT_EQ(saves.size(), 3u) << run.output;
    struct Saved {
        const char* messageType;
        bool hasFile;
    };
    const Saved expected[] = { { "1", false }, { "2", true }, { "3", true } };
    for (size_t i = 0; i < 3; ++i) {
        qx::Value record = qx::Value::fromJSON(saves[i].field("JsonFormData"));
        EXPECT_EQ(record.get("CmtMessageType").stringValue(), expected[i].messageType) << i;
        EXPECT_EQ(!record.get("CmtFileId").stringValue().empty(), expected[i].hasFile) << i;
    }
    qx::Value text = qx::Value::fromJSON(saves[0].field("JsonFormData"));
    EXPECT_EQ(text.get("CmtMessageContent").stringValue().rfind("收到，明天上午到货👍 @", 0), 0u) << text.get("CmtMessageContent").stringValue();
    EXPECT_EQ(text.get("CmtBeAtedActors").stringValue().rfind("|", 0), 0u) << "the mention list travels with the text";
    // Held 3.4 s: three or four steps of the thread's clock fall inside.
    int64_t seconds = qx::Value::fromJSON(saves[2].field("JsonFormData")).get("CmtRecordDuration").integerValue();
    EXPECT_TRUE(seconds == 3 || seconds == 4) << seconds;
    EXPECT_EQ(server.requestsForAction("getCommentActors").size(), 1u);
    server.stop();
}

// A text of five lines shows three whole lines and the last one; sent while the server loses the
// answer after storing it, it is read back and told as sent, with no word of an unknown result.
TEST(QXCommentWalkTest, ALongTextShowsItsLastLineAndALostSendReadBackIsSent)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    server.setFault(devserver::FaultKind::DropAfterStoring, { "saveFormData", 1 });
    std::filesystem::path folder = walktest::freshFolder("comment-long-lost");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "comment/walks/comment-long-lost.txt" }, "walk.txt", { { "{user}", "wangqiang" } }));
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* picture : { "1-two-lines.png", "2-three-lines.png", "3-five-lines.png", "4-sent-read-back.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    EXPECT_EQ(server.requestsForAction("saveFormData").size(), 1u) << "stored once, and not sent again";
    server.stop();
}

// Without a sound server a press on "按住 说话" tells the user that recording is not possible here,
// and no voice of silence is sent.
TEST(QXCommentWalkTest, WithoutASoundServerThePressSaysSoAndSendsNothing)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    std::filesystem::path folder = walktest::freshFolder("comment-no-sound");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "comment/walks/comment-no-sound.txt" }, "walk.txt", { { "{user}", "wangqiang" } }));
    // A sound server that is not there: the program is told to use one.
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "no-sound-server").string()).c_str(), 1);
    auto run = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--sound-server --real-clock" });
    ::unsetenv("PULSE_SERVER");
    if (run.output.find("built without the sound server's client") != std::string::npos)
        GTEST_SKIP() << "built without the sound server's client";
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* picture : { "1-no-microphone.png", "2-nothing-sent.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    EXPECT_TRUE(server.requestsForAction("getFileUploadRequest").empty());
    EXPECT_TRUE(server.requestsForAction("saveFormData").empty());
    server.stop();
}
