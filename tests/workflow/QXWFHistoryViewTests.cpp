// The approval history timeline: its layout at two screen widths, the height of a node's row, the
// empty history, and a failed load that says so and asks again.

#include "WorkflowTestSupport.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/gfx/ImageCatalog.h"
#include "workflow/QXRotundityView.h"
#include "workflow/QXTriangleView.h"
#include "workflow/QXWFHistoryView.h"

using namespace qx;

namespace {

// Compares the class name as a whole string and looks only at direct children, so "View" finds
// plain views and not the labels, dots or bubbles beside them. The result keeps subview order,
// which the tests rely on: index 0 is the first entry's dot or bubble.
std::vector<std::shared_ptr<View>> ofClass(const View& parent, const std::string& name)
{
    std::vector<std::shared_ptr<View>> found;
    for (auto& subview : parent.subviews()) {
        if (subview->className() == name)
            found.push_back(subview);
    }
    return found;
}

// Picks the first plain View among the scroll view's children and skips children of other classes.
// Returns null before anything is drawn, so callers test it before reading subviews.
std::shared_ptr<View> container(QXWFHistoryView& history)
{
    auto& views = history.contentScrollView()->subviews();
    for (auto& view : views) {
        if (view->className() == "View")
            return view;
    }
    return nullptr;
}

// Gives an empty string when there is no container, when it is empty, or when its first subview is
// not a label. A waitFor can therefore poll it from the moment the view appears until a notice is
// there.
std::string noticeText(QXWFHistoryView& history)
{
    auto bar = container(history);
    if (!bar || bar->subviews().empty())
        return {};
    auto label = std::dynamic_pointer_cast<QXLabel>(bar->subviews()[0]);
    return label ? label->text() : std::string();
}

} // namespace

TEST(QXWFHistoryView, TimelineScalesWithTheScreenWidth)
{
    // The results come as the number 1, the string "2" and the number 5, so both JSON forms must
    // be understood and one value must fall outside the known ones. The third entry also has an
    // empty memo.
    Value entries = Value::fromJSON(R"([
        {"NodeName": "开始", "ActorName": "刘洋", "ActionMemo": "提交报销", "ActionResult": 1, "ActionTime": "2026/12/02 08:00:00"},
        {"NodeName": "部门经理审批{二级}", "ActorName": "陈静", "ActionMemo": "请补充发票", "ActionResult": "2", "ActionTime": "2026/12/09 09:30:00"},
        {"NodeName": "总经理审批", "ActorName": "王强", "ActionMemo": "", "ActionResult": 5, "ActionTime": "2026/12/10 10:00:00"}
    ])");
    // At 320 the factor u is 1, so a length that misses its scaling would still pass there. At 375
    // it is 1.171875 and the mistake shows.
    for (double width : { 320.0, 375.0 }) {
        SCOPED_TRACE(width);
        Screen::mainScreen().setSize(Size(width, 667));
        double u = width / 320;
        auto history = QXWFHistoryView::create();
        history->setFrame(Rect(0, 0, width, 600));
        history->drawHistoryWithData(entries);
        auto box = container(*history);
        ASSERT_TRUE(box);
        // The icon's height is not scaled by u. Half of it, added to a bubble's top, gives the
        // centre of that entry's dot.
        double Himg = ImageCatalog::named("icon_wf_memo_pass").size().height;

        auto dots = ofClass(*box, "QXRotundityView");
        ASSERT_EQ(dots.size(), 3u);
        // The dot is centred on the axis at 115u with a diameter of 20u, so its left edge is at
        // 105u: 105 on the narrow screen, 123.046875 on the wide one.
        EXPECT_DOUBLE_EQ(dots[0]->frame().x(), 115 * u - 10 * u);
        EXPECT_DOUBLE_EQ(dots[0]->frame().width(), 20 * u);
        auto first = std::static_pointer_cast<QXRotundityView>(dots[0]);
        auto second = std::static_pointer_cast<QXRotundityView>(dots[1]);
        auto third = std::static_pointer_cast<QXRotundityView>(dots[2]);
        EXPECT_EQ(first->fillColor(), std::optional<Color>(QXColorMaker::green009c63WithAlpha(1)));
        EXPECT_EQ(second->fillColor(), std::optional<Color>(QXColorMaker::redFF3B30WithAlpha(1)));
        EXPECT_FALSE(third->fillColor()) << "an unknown result has no colour";

        auto bubbles = ofClass(*box, "ImageView");
        ASSERT_EQ(bubbles.size(), 3u);
        EXPECT_DOUBLE_EQ(bubbles[0]->frame().x(), 115 * u + 10 * u);
        // The bubble runs from 125u to 10 points before the right edge, and that margin does not
        // scale: 320 - 125 - 10 = 185, and 375 - 146.484375 - 10 = 218.515625.
        EXPECT_DOUBLE_EQ(bubbles[0]->frame().width(), width - (115 * u + 10 * u) - 10);
        EXPECT_TRUE(std::static_pointer_cast<ImageView>(bubbles[2])->image().isNull()) << "no bubble for an unknown result";
        // A bubble's subviews are read by position: index 1 is the node's value and index 7 the
        // result's. Adding a subview in between shifts these indexes and breaks the checks.
        auto nodeValue = std::dynamic_pointer_cast<QXLabel>(bubbles[1]->subviews()[1]);
        ASSERT_TRUE(nodeValue);
        EXPECT_EQ(nodeValue->text(), "部门经理审批") << "the brace group is not shown";
        auto resultValue = std::dynamic_pointer_cast<QXLabel>(bubbles[2]->subviews()[7]);
        EXPECT_EQ(resultValue->text(), "");

        // Each entry follows the bubble before it; the axis ends at the last dot's centre.
        EXPECT_DOUBLE_EQ(bubbles[1]->frame().y(), bubbles[0]->frame().maxY() + 15);
        double lastCentre = bubbles[2]->frame().y() + Himg / 2;
        std::shared_ptr<View> axis;
        // Keeps the last match, so the axis has to stay the last plain View in the container.
        for (auto& view : ofClass(*box, "View"))
            axis = view;
        ASSERT_TRUE(axis);
        EXPECT_DOUBLE_EQ(axis->frame().maxY(), lastCentre);
        EXPECT_DOUBLE_EQ(axis->frame().width(), 2 * u);

        auto times = ofClass(*box, "QXLabel");
        ASSERT_FALSE(times.empty());
        // Label 2 is the time of the second entry: "2026/12/09 09:30:00" gets its weekday in
        // front, dashes for slashes and a line each for day, date and time.
        EXPECT_EQ(std::static_pointer_cast<QXLabel>(times[2])->text(), "星期三\n2026-12-09\n09:30:00");
        EXPECT_DOUBLE_EQ(box->frame().height(), bubbles[2]->frame().maxY() + 20);
    }
    // The main screen is shared by the whole process, so the size goes back to 320 by 568 for the
    // tests that follow.
    Screen::mainScreen().setSize(Size(320, 568));
}

TEST_F(WorkflowServerTest, HistoryErrorIsShownAndAskedAgainAtTheNextAppearance)
{
    logOnAs("zhangwei");
    auto processor = QXWFDataProcessor::create();
    processor->setWFTplId(workflowdemo::expenseTpl);
    processor->setWfInstanceId(Value("wfi-expense-1"));
    auto history = QXWFHistoryView::create();
    history->setFrame(Rect(0, 0, 320, 500));
    history->setDataProcessor(processor);

    // The refusal travels in a successful HTTP answer, so the view has to read the success flag in
    // the body. It serves one request, and the next one is expected to bring the entries.
    server.setCannedAnswer({ "getWFRunResult", 1, 200, "application/json; charset=utf-8",
        R"({"dto":{"success":false,"message":"历史服务繁忙","data":null}})" });
    history->viewDidAppear();
    ASSERT_TRUE(waitFor([&] { return !noticeText(*history).empty(); }, 120));
    EXPECT_EQ(noticeText(*history), "审批历史加载失败：历史服务繁忙") << "an error is not an empty history";
    // The flag stays set after a failure, and that is what lets the next appearance ask again.
    // Clearing it when the request is sent would leave the error on screen for good.
    EXPECT_TRUE(history->isFirstShow());

    history->viewDidAppear();
    // Two requests alone would only prove that the second was sent. The dots prove that its answer
    // was drawn in place of the notice.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("getWFRunResult").size() == 2 && !ofClass(*container(*history), "QXRotundityView").empty(); }, 120));
    EXPECT_FALSE(history->isFirstShow());
    history->viewDidAppear();
    settle();
    EXPECT_EQ(server.requestsForAction("getWFRunResult").size(), 2u) << "drawn once";

    // A new instance has no history yet.
    auto fresh = QXWFHistoryView::create();
    fresh->setFrame(Rect(0, 0, 320, 500));
    auto none = QXWFDataProcessor::create();
    // Only the template is set and no instance id, which must lead to the notice for an empty
    // history and not to the one for a failed load.
    none->setWFTplId(workflowdemo::expenseTpl);
    fresh->setDataProcessor(none);
    fresh->viewDidAppear();
    ASSERT_TRUE(waitFor([&] { return !noticeText(*fresh).empty(); }, 120));
    EXPECT_EQ(noticeText(*fresh), "暂无审批历史");
}

// A node's braced marks are not shown, so they must not make its row taller: a long group of marks
// behind a short name would leave blank lines under the name.
TEST(QXWFHistoryView, TheNodeRowIsAsHighAsTheNameItShows)
{
    Screen::mainScreen().setSize(Size(320, 568));
    // With its braces the name has 17 characters, of which two are shown. Measuring the raw text
    // would give a higher row than measuring the shown text.
    Value entries = Value::fromJSON(R"([
        {"NodeName": "审批{部门经理与分管副总经理会签}", "ActorName": "陈静", "ActionMemo": "同意", "ActionResult": 1, "ActionTime": "2026/12/09 09:30:00"}
    ])");
    auto history = QXWFHistoryView::create();
    history->setFrame(Rect(0, 0, 320, 500));
    history->drawHistoryWithData(entries);
    auto box = container(*history);
    ASSERT_TRUE(box);
    auto bubbles = ofClass(*box, "ImageView");
    ASSERT_EQ(bubbles.size(), 1u);
    auto& rows = bubbles[0]->subviews();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(std::static_pointer_cast<QXLabel>(rows[1])->text(), "审批");
    // The actor's name also has two characters, so its row serves as the measure of a single line
    // and no font height has to be written here.
    EXPECT_DOUBLE_EQ(rows[1]->frame().height(), rows[3]->frame().height()) << "one line, as the actor's";
    // Rows are stacked 5 points apart, counted from the bottom of the first caption, so space kept
    // for the hidden marks below that caption would show as a larger gap.
    EXPECT_DOUBLE_EQ(rows[2]->frame().y(), rows[0]->frame().maxY() + 5);
}
