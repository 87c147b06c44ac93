/*
 * Checks that one status bar notice is shown at a time and that a timed one goes away by itself.
 * The tests move time forward with advance and compare the notice's static state with the labels
 * actually found in the window.
 */
#include "UITestSupport.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusBarNotice.h"

using namespace qx;

namespace {

class StatusBarNoticeTest : public UITest {
protected:
    void TearDown() override
    {
        // The notice is reached through static functions, so one left showing could carry over
        // into the next test.
        StatusBarNotice::dismiss();
        UITest::TearDown();
    }

    // The texts of the notice bars in the window.
    std::vector<std::string> barTexts() const
    {
        std::vector<std::string> texts;
        for (auto& view : m_window->subviews()) {
            for (auto& child : view->subviews()) {
                // Looks exactly two levels down, so a label counts when its parent is a direct
                // subview of the window; other children are skipped.
                if (auto label = std::dynamic_pointer_cast<Label>(child))
                    texts.push_back(label->text());
            }
        }
        return texts;
    }
};

TEST_F(StatusBarNoticeTest, ANewNoticeReplacesTheShownOneAndATimedOneHidesItself)
{
    StatusBarNotice::showWithStatus("正在查找 - a.pdf", std::nullopt, true);
    EXPECT_TRUE(StatusBarNotice::showsActivityIndicator());
    EXPECT_EQ(barTexts(), std::vector<std::string> { "正在查找 - a.pdf" });
    advance(60);
    EXPECT_EQ(StatusBarNotice::currentText(), "正在查找 - a.pdf");

    StatusBarNotice::showWithStatus("已添加任务 - a.pdf", 2.0);
    EXPECT_FALSE(StatusBarNotice::showsActivityIndicator());
    EXPECT_EQ(barTexts(), std::vector<std::string> { "已添加任务 - a.pdf" });
    advance(1.9);
    EXPECT_EQ(StatusBarNotice::currentText(), "已添加任务 - a.pdf");
    advance(0.2);
    EXPECT_FALSE(StatusBarNotice::currentText());
    EXPECT_TRUE(barTexts().empty());

    // A later notice is not hidden by the timer of the one it replaced.
    StatusBarNotice::showWithStatus("一", 2.0);
    advance(1);
    StatusBarNotice::showWithStatus("二", 3.0);
    // Now at 2.5 seconds: past 2, when the first notice would have ended, but before 1 + 3 = 4,
    // when the second does.
    advance(1.5);
    EXPECT_EQ(StatusBarNotice::currentText(), "二");
    advance(2);
    EXPECT_FALSE(StatusBarNotice::currentText());
}

} // namespace
