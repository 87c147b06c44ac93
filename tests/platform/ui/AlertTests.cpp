/*
 * Puts up alerts, action sheets and alert controllers in a test window, taps them and checks which
 * callbacks arrive and in what order. Tests lay out the window or advance time before they tap,
 * since a button needs its place on screen to be hit, and advance time again where closing must
 * finish first. The recorder writes callbacks from alerts and sheets into one string, so their
 * order is checked along with their button indexes.
 */
#include "UITestSupport.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <string>

using namespace qx;

namespace {

class Recorder : public AlertViewDelegate, public ActionSheetDelegate {
public:
    // Each entry ends in a space, so that consecutive calls stay readable as separate words, as in
    // "clicked1 dismissed1 ".
    void alertViewClickedButtonAtIndex(AlertView&, long index) override { log += "clicked" + std::to_string(index) + " "; }
    void alertViewDidDismissWithButtonIndex(AlertView&, long index) override { log += "dismissed" + std::to_string(index) + " "; }
    void actionSheetClickedButtonAtIndex(ActionSheet&, long index) override { log += "sheet" + std::to_string(index) + " "; }
    std::string log;
};

class AlertTest : public UITest {
protected:
    // Owned by the fixture, so it outlives the alerts' use of it during a test and starts with an
    // empty log in the next one.
    std::shared_ptr<Recorder> m_recorder { std::make_shared<Recorder>() };
};

} // namespace

TEST_F(AlertTest, AlertButtonsAreNumberedCancelFirstAndTappedThroughTheWindow)
{
    // Cancel takes index 0, the listed button 1, and the one added afterwards 2.
    auto alert = std::make_shared<AlertView>("温馨提示", "确定删除吗？", m_recorder, "取消", std::vector<std::string> { "确定" });
    long third = alert->addButtonWithTitle("稍后");
    EXPECT_EQ(third, 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    std::weak_ptr<AlertView> weak = alert;
    // Gives up the test's own reference; from here on the alert lives only if showing it keeps it
    // alive.
    alert.reset();
    auto shown = AlertView::visibleAlerts();
    ASSERT_EQ(shown.size(), 1u) << "the window keeps a shown alert alive";
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(1), "确定");
    m_window->layoutNow();
    m_window->tapView(*shown[0]->buttonAtIndex(1));
    EXPECT_EQ(m_recorder->log, "clicked1 dismissed1 ");
    // These are owning references too. Without clearing them the weak pointer could not expire.
    shown.clear();
    advance(1);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(weak.expired()) << "a closed alert goes away";
}

// A screen that puts up an alert while it loads, as its presentation begins, is placed below the
// alert: the alert stays where the finger can reach it.
TEST_F(AlertTest, AScreenPresentedWhileAnAlertShowsGoesBelowIt)
{
    class AlertingScreen : public ViewController {
    public:
        explicit AlertingScreen(std::shared_ptr<AlertViewDelegate> delegate)
            : m_delegate(std::move(delegate))
        {
        }
        void viewDidLoad() override
        {
            ViewController::viewDidLoad();
            // The only reference here is a temporary that ends with the statement, so the alert
            // depends on being kept alive while shown.
            std::make_shared<AlertView>("温馨提示", "未配置", m_delegate, "知道了")->show();
        }
        std::shared_ptr<AlertViewDelegate> m_delegate;
    };
    auto root = std::make_shared<ViewController>();
    m_window->setRootViewController(root);
    // Runs both ways of presenting, as the screen must end up below the alert with and without an
    // animation.
    for (bool animated : { false, true }) {
        SCOPED_TRACE(animated);
        m_recorder->log.clear();
        auto screen = std::make_shared<AlertingScreen>(m_recorder);
        root->presentViewController(screen, animated);
        advance(1);
        auto shown = AlertView::visibleAlerts();
        ASSERT_EQ(shown.size(), 1u);
        m_window->layoutNow();
        m_window->tapView(*shown[0]->buttonAtIndex(0));
        EXPECT_EQ(m_recorder->log, "clicked0 dismissed0 ");
        // Removes the screen and lets time pass, so that the second round starts again from the
        // bare root controller.
        root->dismissViewControllerAnimated(false);
        advance(1);
    }
}

TEST_F(AlertTest, AlertWithoutDelegateOrCancelStillCloses)
{
    // Without a cancel button its index is -1 and the other buttons start at 0, so the tap below
    // goes to index 0. The empty weak pointer stands for no delegate.
    auto alert = std::make_shared<AlertView>("提示", "", std::weak_ptr<AlertViewDelegate>(), std::nullopt, std::vector<std::string> { "确定" });
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    m_window->layoutNow();
    m_window->tapView(*alert->buttonAtIndex(0));
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertTest, ActionSheetPutsCancelLastAndTheCoverCancels)
{
    // A sheet numbers the other way round from an alert: the two choices get 0 and 1, and cancel
    // comes last with 2.
    auto sheet = std::make_shared<ActionSheet>("", m_recorder, "取消", std::nullopt, std::vector<std::string> { "拍照", "从手机相册选择" });
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 0);
    sheet->showInView(m_window.get());
    m_window->layoutNow();
    EXPECT_GT(sheet->panel()->frame().y(), 568 / 2) << "the sheet sits at the bottom";
    // The panel starts below y = 284, so a tap at y = 50 misses it and lands on the cover, which
    // reports the cancel index, 2.
    m_window->tap({ 160, 50 });
    EXPECT_EQ(m_recorder->log, "sheet2 ");

    // The destructive button comes before cancel: 0 and 1 when there are no others.
    auto destructive = std::make_shared<ActionSheet>("要删除这张图片吗？", m_recorder, "取消", "删除");
    EXPECT_EQ(destructive->destructiveButtonIndex(), 0);
    EXPECT_EQ(destructive->cancelButtonIndex(), 1);
}

TEST_F(AlertTest, AlertControllerDismissesBeforeRunningTheHandler)
{
    auto root = std::make_shared<ViewController>();
    m_window->setRootViewController(root);
    auto sheet = AlertController::create("", "", AlertControllerStyle::ActionSheet);
    std::string log;
    sheet->addAction(AlertAction::create("取消", AlertActionStyle::Cancel, [&](AlertAction&) { log += "cancel "; }));
    sheet->addAction(AlertAction::create("拍照", AlertActionStyle::Default, [&](AlertAction&) {
        // Records whether the sheet is still presented when the handler runs. A handler that
        // presents another screen needs the root to be free by then.
        log += root->presentedViewController() ? "camera-while-shown " : "camera ";
    }));
    root->presentViewController(sheet, true);
    advance(1);
    auto popup = sheet->popup();
    ASSERT_NE(popup, nullptr);
    // Cancel was added first but is shown last, so the popup's index 0 is the second action added.
    EXPECT_EQ(popup->buttonTitleAtIndex(1), "取消") << "an action sheet shows cancel last";
    m_window->tapView(*popup->buttonAtIndex(0));
    // The tap only starts the dismissal. The handler runs once that has finished, after time has
    // advanced.
    EXPECT_EQ(log, "");
    advance(1);
    EXPECT_EQ(log, "camera ");
    EXPECT_EQ(root->presentedViewController(), nullptr);

    auto alert = AlertController::create("验证", "请输入密码", AlertControllerStyle::Alert);
    alert->addTextField([](TextField& field) { field.setSecureTextEntry(true); });
    alert->addAction(AlertAction::create("确定", AlertActionStyle::Default));
    root->presentViewController(alert, false);
    m_window->layoutNow();
    ASSERT_EQ(alert->textFields().size(), 1u);
    // The field has to lie inside the popup's content, below its top edge and wholly above the
    // first button.
    EXPECT_GT(alert->textFields()[0]->frame().y(), 0);
    EXPECT_LT(alert->textFields()[0]->frame().maxY(), alert->popup()->buttonAtIndex(0)->frame().y());
}
