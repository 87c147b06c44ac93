// Walks of the personal pages: the program logs on to a development server and goes through the
// screens as the scripts in walks/ say, with the article page drawn by WebKitGTK under xvfb-run
// (qxbpm --webkit). The snapshots stay in the test's folder (walks/NAME/) to be looked at.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Walk {
    const char* name;
    // Texts the output (dumps, opened addresses) must hold, and texts it must not.
    std::vector<std::string> dumped;
    std::vector<std::string> gone;
    // Requests the server must have seen: the action and a text one of its fields holds (an empty
    // text: the action alone).
    std::vector<std::pair<std::string, std::string>> requests;
    // Snapshots whose part (in points of the 320 × 568 screen) must show a drawn page: enough of
    // its samples differ from white.
    std::vector<std::pair<std::string, qx::Rect>> drawn;
};

class QXArticleWalkTest : public ::testing::TestWithParam<Walk> { };

TEST_P(QXArticleWalkTest, EndsInASnapshot)
{
    if (!std::getenv("QX_SOURCE_DIR"))
        GTEST_SKIP() << "run through ctest, which names the source folder";
    std::string xvfbRun = QX_XVFB_RUN;
    if (xvfbRun.empty())
        GTEST_SKIP() << "the walks draw the article page in WebKitGTK, which needs xvfb-run";
    const Walk& walk = GetParam();
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder(walk.name);
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "me/walks/" + std::string(walk.name) + ".txt" }));
    auto run = walktest::runProgram(folder, server.baseUrl(),
        { .arguments = "--head-images " + server.baseUrl() + " --online-parameters '"
                + (walktest::testsFolder() / "home" / "walks" / "online-parameters.json").string() + "' --webkit",
            .xvfbRun = xvfbRun });
    ASSERT_EQ(run.status, 0) << run.output;
    for (auto& text : walk.dumped)
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n"
                                                            << run.output;
    for (auto& text : walk.gone)
        EXPECT_EQ(run.output.find(text), std::string::npos) << text;
    for (auto& [action, value] : walk.requests) {
        bool seen = false;
        for (auto& request : server.requestsForAction(action)) {
            seen |= value.empty();
            for (auto& [name, field] : request.fields)
                seen |= field.find(value) != std::string::npos;
        }
        EXPECT_TRUE(seen) << action << " " << value;
    }
    for (auto& [name, part] : walk.drawn)
        EXPECT_TRUE(walktest::showsDrawing(folder / name, part));
    bool snapshot = false;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        snapshot |= entry.path().extension() == ".png";
    EXPECT_TRUE(snapshot);
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(Articles, QXArticleWalkTest,
    ::testing::Values(
        // The list, a search, an article with its attachments, the article carrying a script; the
        // two opened articles are read when the walk comes back to the list.
        Walk { "articles", {}, {}, { { "getListArticle", "通知" }, { "getArticle", "news-3" }, { "getArticle", "news-4" } },
            { { "3-article.png", qx::Rect(0, 70, 320, 400) }, { "6-script-article.png", qx::Rect(0, 70, 320, 400) } } },
        // The menu item of object type 2 opens the server's page in the web page.
        Walk { "web-page", {}, {}, {}, { { "1-web-page.png", qx::Rect(0, 70, 320, 200) } } },
        // The personal tab's consultants: a call is confirmed first and opens the consultant's number;
        // the consultant without a number is told of, and no second address is opened.
        Walk { "consultants", { "opened tel:13911112222" }, { "opened tel:021", "opened sms:" }, {}, {} },
        // The personal tab, the information page, the mobile number, a position switch, the
        // settings with cache cleaning, a password change, another user's log-on and log-out, and
        // the first user's log-on with the new password. The own portrait is asked for by user id.
        Walk { "personal", {}, {},
            { { "getUserHeadImage", "626e5d46-04ea-5c63-a530-2b98e96739fd" }, { "updateUserBaseInfo", "13911118888" },
                { "changePosition", "7c17f7c8-8354-505c-b38d-72d23c686f58" }, { "changePassword", "qx2027" }, { "logOff", "" } },
            {} }),
    [](const ::testing::TestParamInfo<Walk>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
