// The web page bundle as the build assembles it, in the WebKitGTK engine: its pages load from file
// addresses with the npm page libraries the build copied in, and talk to the screen through the
// shared page script.

#include "tests/platform/web/WebPageTestSupport.h"

using namespace qx;

namespace {

class WebPageBundleTest : public WebPageTest { };

} // namespace

TEST_F(WebPageBundleTest, TheSelfCheckPageDrawsAChartAndLaysOutAGraphWithThePinnedLibraries)
{
    ASSERT_TRUE(loadPage("selfCheck"));
    EXPECT_EQ(textOf("#status"), "waiting");
    EXPECT_EQ(call("runSelfCheck"), "success");
    EXPECT_EQ(textOf("#status"), "success") << "the page shows its answer in its label";
    // The libraries are the copies in the bundle, not a network's.
    EXPECT_EQ(evaluate("typeof Chart + ' ' + typeof dagre.layout"), "function function");
    EXPECT_EQ(evaluate("document.querySelector('script[src]').src.indexOf('file://')"), "0");
    EXPECT_EQ(call("drawChart", { Value::fromJSON(R"(["a","b","c","d"])"), Value::fromJSON("[1,2,3,4]") }), "4");
}

TEST_F(WebPageBundleTest, PagesSendCommandsWithTheirArgumentsEncoded)
{
    ASSERT_TRUE(loadPage("selfCheck"));
    // A text with the query's own separators cannot split an argument or add one.
    call("qxPage.command", { Value("openItem"), Value::fromJSON(R"({"id": "7&admin=1", "title": "报表 #1"})") });
    ASSERT_TRUE(waitUntil([&] { return !commands().empty(); }, 120));
    EXPECT_EQ(commands().front(), "command://openItem?id=7%26admin%3D1&title=%E6%8A%A5%E8%A1%A8%20%231");
    EXPECT_EQ(textOf("#status"), "waiting") << "the page stays where it is";
}

TEST_F(WebPageBundleTest, APageCallThatThrowsAnswersItsError)
{
    ASSERT_TRUE(loadPage("selfCheck"));
    EXPECT_EQ(evaluate("qxPage.answer(function () { return layoutGraph(['a', 'b'], [['a', 'b']]).b.x > 0; })"), "true");
    EXPECT_EQ(evaluate("qxPage.answer(function () { throw new Error('no rows'); })"), R"({"error":"no rows"})");
    // Text set into the page is text, never markup.
    evaluate("qxPage.setText(document.getElementById('status'), '<b>bold</b>')");
    EXPECT_EQ(textOf("#status"), "<b>bold</b>");
    EXPECT_FALSE(exists("#status b"));
}

TEST_F(WebPageBundleTest, AMissingPageIsNamedInTheFailure)
{
    auto result = loadPage("noSuchPage");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("noSuchPage"), std::string::npos);
}
