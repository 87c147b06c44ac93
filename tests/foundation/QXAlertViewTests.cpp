/*
 * Checks how an alert wrapper numbers its buttons, reports the one tapped and stays alive until it
 * is answered. Each test builds a wrapper and looks at the platform alert behind it or at the
 * shared list of pending wrappers. Answers come through a tap in the test window or by calling the
 * wrapper's click handler directly. Weak pointers watch the wrapper's lifetime without prolonging
 * it.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXAlertView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

using namespace qx;

namespace {

class QXAlertViewTest : public UITest {
protected:
    void tapButton(long index)
    {
        auto alerts = AlertView::visibleAlerts();
        // Guards back() against an empty list; a failure here leaves only this helper, and the
        // calling test goes on.
        ASSERT_FALSE(alerts.empty());
        m_window->layoutNow();
        m_window->tapView(*alerts.back()->buttonAtIndex(index));
    }
};

} // namespace

TEST_F(QXAlertViewTest, ButtonsAreNumberedCancelFirstThenTheOthersInOrder)
{
    std::vector<int64_t> calls;
    std::weak_ptr<QXAlertView> weak;
    {
        auto alert = QXAlertView::initWithTitle("温馨提示", "请选择", "取消", Value::array({ "拍照", "相册", "文件" }));
        alert->setClickedButtonAtIndexBlock([&calls](int64_t index) { calls.push_back(index); });
        alert->show();
        weak = alert;
        auto platform = alert->alertView();
        ASSERT_EQ(platform->numberOfButtons(), 4);
        EXPECT_EQ(platform->buttonTitleAtIndex(0), "取消");
        EXPECT_EQ(platform->buttonTitleAtIndex(1), "拍照");
        EXPECT_EQ(platform->buttonTitleAtIndex(3), "文件");
    }
    EXPECT_FALSE(weak.expired()) << "the shared list keeps an unanswered wrapper";
    // Cancel takes 0 and 拍照 1, so 2 is 相册.
    tapButton(2);
    // Comparing the whole vector also shows that the block ran just once.
    EXPECT_EQ(calls, std::vector<int64_t> { 2 });
    advance(1);
    EXPECT_TRUE(weak.expired()) << "an answered wrapper is released";
}

TEST_F(QXAlertViewTest, OtherTitlesMayBeOneTextOrNone)
{
    struct Case {
        Value cancel;
        Value others;
        std::vector<std::string> titles;
    };
    // With no cancel title the other titles start at 0, so a lone 确定 is button 0 either way.
    const Case cases[] = {
        { "取消", "确定", { "取消", "确定" } },
        { Value(), "确定", { "确定" } },
        { "确定", Value(), { "确定" } },
    };
    for (const auto& testCase : cases) {
        auto alert = QXAlertView::initWithTitle("温馨提示", Value(), testCase.cancel, testCase.others);
        auto platform = alert->alertView();
        ASSERT_EQ(platform->numberOfButtons(), static_cast<long>(testCase.titles.size()));
        for (size_t i = 0; i < testCase.titles.size(); ++i)
            EXPECT_EQ(platform->buttonTitleAtIndex(static_cast<long>(i)), testCase.titles[i]);
        EXPECT_EQ(platform->message(), "");
        // Never shown, so nothing can be tapped; index 0 exists in every case.
        alert->alertViewClickedButtonAtIndex(*platform, 0);
    }
}

TEST_F(QXAlertViewTest, AWrapperWithoutABlockClosesAndIsReleased)
{
    // The list is shared, so the counts are compared with this starting value, not with zero.
    size_t before = QXAlertView::pendingCount();
    std::weak_ptr<QXAlertView> weak;
    {
        auto alert = QXAlertView::initWithTitle("提示", "已保存", "确定", Value());
        weak = alert;
        alert->show();
    }
    EXPECT_EQ(QXAlertView::pendingCount(), before + 1);
    tapButton(0);
    advance(1);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(QXAlertView::pendingCount(), before);
    EXPECT_TRUE(weak.expired());
}
