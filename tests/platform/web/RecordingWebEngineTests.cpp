/*
 * Checks an engine that answers scripts from a table and logs what it is sent. One test settles
 * which answer wins when several match; the other follows the current address and the load log
 * through loading and reloading.
 */
#include "platform/web/RecordingWebEngine.h"

#include <gtest/gtest.h>

using namespace qx;

TEST(RecordingWebEngineTest, AnswersScriptsFromItsTableAndRecordsThemInOrder)
{
    RecordingWebEngine engine;
    engine.setAnswer("loadGrid('t', null)", "success");
    engine.setAnswerForPrefix("loadGrid(", "prefix");
    engine.setAnswerForPrefix("loadGrid('t'", "longer prefix");
    engine.setAnswerHandler([](const std::string& script) -> std::optional<std::string> {
        if (script == "zoomin()")
            return "handled";
        return std::nullopt;
    });

    struct Case {
        const char* script;
        const char* answer;
    };
    // The first script matches the exact entry and both prefixes, and the exact answer must win;
    // the second matches both prefixes and takes the longer one's answer.
    const Case cases[] = {
        { "loadGrid('t', null)", "success" },
        { "loadGrid('t', 'd')", "longer prefix" },
        { "loadGrid('x', 'd')", "prefix" },
        { "zoomin()", "handled" },
        { "zoomout()", "" },
        { "", "" },
    };
    std::vector<std::string> sent;
    for (auto& c : cases) {
        EXPECT_EQ(engine.evaluateScript(c.script), c.answer) << c.script;
        // Scripts answered with nothing, even the empty one, are expected in the log too.
        sent.push_back(c.script);
    }
    EXPECT_EQ(engine.scripts(), sent);

    engine.clearRecords();
    EXPECT_TRUE(engine.scripts().empty());
    EXPECT_EQ(engine.evaluateScript("loadGrid('t', null)"), "success") << "answers outlive the records";
}

TEST(RecordingWebEngineTest, ReloadRepeatsThePageOnShow)
{
    RecordingWebEngine engine;
    EXPECT_EQ(engine.currentURL(), "");
    engine.loadData({}, "text/html", "UTF-8", "");
    EXPECT_EQ(engine.currentURL(), "about:blank");
    engine.loadURL("file:///a.html");
    engine.reload();
    // loadData, loadURL and reload add one entry each, so the reload is at index 2.
    ASSERT_EQ(engine.loads().size(), 3u);
    EXPECT_EQ(engine.loads()[2].kind, RecordingWebEngine::LoadKind::Reload);
    EXPECT_EQ(engine.loads()[2].url, "file:///a.html");
    engine.stopLoading();
    EXPECT_FALSE(engine.isLoading());
}
