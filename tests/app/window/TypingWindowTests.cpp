// While a text is being typed, the keyboard up, the first click on a button acts in the desktop
// window, as a tap does on the phone, where the keyboard then goes down with the screen's editing:
// the comment screen's close button, the landscape report's query button finishing a condition's
// value and running the query with it (the panel closes and the grid holds the rows of that query),
// and the approval memo's Done on a card that the keyboard going down would move. The return
// key finishes the title of a saved query on the chart side of the landscape report, where the query
// button is off. Each case walks to its screen, types on the keyboard, then clicks or presses return
// once; a second click would hide the fault, so none is made.

#include "tests/app/window/AppWindowTestSupport.h"

#include "platform/ui/Keyboard.h"
#include "report/QXLandscapeReportViewController.h"
#include "report/model/QXReportDataProcessor.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qx;

namespace {

struct TypingCase {
    const char* name;
    std::vector<std::string> parts;
    std::map<std::string, std::string> placeholders;
    // The one click or key press, as script steps walked in the window.
    const char* act;
    // What the screen shows once the act has taken effect.
    std::function<bool()> acted;
    const char* fault;
};

// Whether a view in sight shows a text containing the wanted one, as the walks' waitfor sees it:
// the HUD, which takes no touches, counts too.
bool inSight(const char* text)
{
    return lastViewShown([text](View& view) { return view.visibleText().find(text) != std::string::npos && !HeadlessHost::visibleRect(view).isEmpty(); }) != nullptr;
}

// Whether the landscape report in front has run a query whose conditions hold the text, and its
// grid's page count is that query's.
bool landscapeQueryNames(const char* text)
{
    auto view = lastViewShown([](View& view) { return dynamic_cast<QXLandscapeReportViewController*>(view.viewController()) != nullptr; });
    auto* screen = view ? dynamic_cast<QXLandscapeReportViewController*>(view->viewController()) : nullptr;
    if (!screen || screen->isConditionInputViewShown())
        return false;
    auto processor = screen->dataProcessor();
    return processor->queryString().stringValue().find(text) != std::string::npos && !processor->pageRows().empty() && inSight(screen->pagesText().c_str());
}

class FirstActWhileTypingTest : public AppWindowTest, public ::testing::WithParamInterface<TypingCase> { };

} // namespace

TEST_P(FirstActWhileTypingTest, TheFirstClickOrKeyActs)
{
    const TypingCase& test = GetParam();
    std::string folder = std::string("typing-") + test.name;
    ASSERT_TRUE(walk(folder, test.parts, test.placeholders));
    settle();
    ASSERT_TRUE(Keyboard::shared().isVisible()) << "the walk left no keyboard up";
    auto pictures = std::filesystem::current_path() / "walks" / folder;
    windowPicture().writePNG(pictures / "typing.png");

    ASSERT_TRUE(steps(test.act));
    EXPECT_TRUE(m_host->runUntil(test.acted, 30)) << test.fault << "\n" << HeadlessHost::dump();
    settle();
    windowPicture().writePNG(pictures / "acted.png");
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstActWhileTypingTest,
    ::testing::Values(
        TypingCase { "CommentClose", { walktest::logOnSteps, "app/window/walks/comment-typing.txt" }, { { "{user}", "wangqiang" } }, "tap 30 42",
            [] { return !inSight("沟通") && inSight("办公家具采购"); }, "the first click on the close button did not close the thread" },
        TypingCase { "LandscapeQueryButton", { walktest::logOnSteps, "report/walks/open-landscape.txt", "app/window/walks/landscape-condition-typing.txt" }, {},
            "tap 546 36", [] { return !inSight("请输入 客户") && !inSight("筛选") && landscapeQueryNames("华东"); },
            "the first click on the query button did not run the query with the value" },
        TypingCase { "MemoDone", { walktest::logOnSteps, "app/window/walks/memo-typing.txt" }, { { "{user}", "wangqiang" } }, "tap 160 272",
            [] { return !inSight("同意 - 请输入您的意见") && !inSight("办公家具采购"); }, "the first click on Done did not approve" },
        TypingCase { "ChartTitleReturn", { walktest::logOnSteps, "report/walks/open-landscape.txt", "app/window/walks/chart-title-typing.txt" }, {},
            "key return", [] { return inSight("已加入查询历史") && !inSight("请设置一个便于识别的个性标题") && inSight("华东图表"); },
            "the return key did not finish the saved query's title" }),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });
