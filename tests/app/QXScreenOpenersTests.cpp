#include "tests/app/AppTestSupport.h"

#include "comment/QXCommentViewController.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXViewControllerPresenter.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXWebViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/Label.h"
#include "report/QXReportDataViewController.h"
#include "workflow/QXWFDataViewController.h"

using namespace qx;
using OpenResult = QXScreenRegistry::OpenResult;

namespace {

class ScreenOpenersTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        launch();
        m_host = std::make_shared<ViewController>();
        m_navigation = QXNavigationController::create(m_host);
        m_delegate->window()->setRootViewController(m_navigation);
        runUntilIdle();
    }

    void TearDown() override
    {
        QXViewControllerPresenter::stopScanAnimation();
        QXScreenRegistry::unregisterAll();
        AppTest::TearDown();
    }

    // A screen inside a navigation controller presents from that controller, as on the device.
    template<typename Screen>
    std::shared_ptr<Screen> presentedInNavigation()
    {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(m_navigation->presentedViewController());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<Screen>(navigation->viewControllers().front());
    }

    std::shared_ptr<ViewController> m_host;
    std::shared_ptr<QXNavigationController> m_navigation;
};

class NoReader : public ZBarReaderDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ViewController&, const ZBarReaderInfo&) override { }
    void imagePickerControllerDidCancel(ViewController&) override { }
};

} // namespace

TEST_F(ScreenOpenersTest, AWorkflowInstanceOpensInANavigationControllerWithItsListItem)
{
    Value item = Value::dictionary({ { "title", "请假申请" }, { "creatorName", "张伟" } });
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openWorkflowInstance(*m_host, "请假申请", "wf-1", "in-1", item));
    runUntilIdle();
    auto screen = presentedInNavigation<QXWFDataViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ("请假申请", screen->title());
    EXPECT_EQ("wf-1", screen->wfTplId().stringValue());
    EXPECT_EQ("in-1", screen->wfInstanceId().stringValue());
    ASSERT_TRUE(screen->wfListModel());
    EXPECT_EQ("in-1", screen->wfListModel()->Id().stringValue());
    EXPECT_EQ("张伟", screen->wfListModel()->creatorName().stringValue());
    // The caller's dictionary is not changed by the instance id the screen's item takes.
    EXPECT_TRUE(item.get("Id").isNone());
}

TEST_F(ScreenOpenersTest, AFormInstanceIsPushedOntoTheOpenersStackWithItsTitleOrPresentedInAStackOfItsOwn)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openFormInstance(*m_host, "报销单", "f-1", "r-2", false));
    runUntilIdle();
    auto form = std::dynamic_pointer_cast<QXFormDataViewController>(m_navigation->topViewController());
    ASSERT_TRUE(form);
    EXPECT_FALSE(m_navigation->presentedViewController());
    EXPECT_EQ(2u, m_navigation->viewControllers().size());
    EXPECT_EQ("f-1", form->formTplId().stringValue());
    EXPECT_EQ("r-2", form->formInstanceId().stringValue());
    EXPECT_FALSE(form->formU());
    // The screen's own bar shows the title the opener gave.
    auto bar = customNavigationBar(*form);
    ASSERT_TRUE(bar);
    EXPECT_EQ("报销单", bar->titleLabel()->text());

    // A screen without a stack (the landscape report) gets one with the form at its root.
    auto bare = std::make_shared<ViewController>();
    m_navigation->presentViewController(bare, false);
    runUntilIdle();
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openFormInstance(*bare, "客户", "f-3", "r-4", true));
    runUntilIdle();
    auto stack = std::dynamic_pointer_cast<NavigationController>(bare->presentedViewController());
    ASSERT_TRUE(stack);
    auto presented = std::dynamic_pointer_cast<QXFormDataViewController>(stack->viewControllers().front());
    ASSERT_TRUE(presented);
    EXPECT_EQ("客户", customNavigationBar(*presented)->titleLabel()->text());
}

TEST_F(ScreenOpenersTest, ReportsArePresentedInANavigationControllerWithTheirIds)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openReport(*m_host, "销售日报", "r-9"));
    runUntilIdle();
    auto report = presentedInNavigation<QXReportDataViewController>();
    ASSERT_TRUE(report);
    EXPECT_EQ("销售日报", report->title());
    EXPECT_EQ("r-9", report->reportTplId().stringValue());
}

TEST_F(ScreenOpenersTest, UserAndWebPagesArePushedOntoTheOpenersStack)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openUserPage(*m_host, "u-7"));
    runUntilIdle();
    auto user = std::dynamic_pointer_cast<QXUserInfoViewController>(m_navigation->topViewController());
    ASSERT_TRUE(user);
    EXPECT_EQ("u-7", user->userId().stringValue());

    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openWebPage(*user, "网页", "http://example.test/a"));
    runUntilIdle();
    auto web = std::dynamic_pointer_cast<QXWebViewController>(m_navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ("http://example.test/a", web->url().stringValue());
    EXPECT_EQ(3u, m_navigation->viewControllers().size());
}

TEST_F(ScreenOpenersTest, TheCommentThreadIsPresentedAndTellsTheListsWhenItCloses)
{
    int heard = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("haveReadCommentMessage", [&](const Notification&) { ++heard; });
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openCommentThread(*m_host, "沟通", "wf-1", "in-1"));
    runUntilIdle();
    advance(1);
    auto thread = std::dynamic_pointer_cast<QXCommentViewController>(m_navigation->presentedViewController());
    ASSERT_TRUE(thread);
    EXPECT_EQ("沟通", thread->title());
    EXPECT_EQ("wf-1", thread->objTplId().stringValue());
    EXPECT_EQ("in-1", thread->objInstanceId().stringValue());
    EXPECT_EQ(0, heard);
    thread->close();
    runUntilIdle();
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(m_navigation->presentedViewController());
    EXPECT_EQ(1, heard);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ScreenOpenersTest, TheArticlePageIsPresentedWithItsTitleAndId)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openArticle(*m_host, "通知", "a-1"));
    runUntilIdle();
    auto page = std::dynamic_pointer_cast<QXArticleContentViewController>(m_navigation->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "通知");
    EXPECT_EQ(page->articleId().stringValue(), "a-1");
}

TEST_F(ScreenOpenersTest, TheCodeReaderIsTheMenuRoutersReader)
{
    auto delegate = std::make_shared<NoReader>();
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openCodeReader(*m_host, false, delegate));
    runUntilIdle();
    EXPECT_TRUE(m_navigation->presentedViewController());
    EXPECT_TRUE(QXViewControllerPresenter::isScanRunning());
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::stopCodeReaderAnimation());
    EXPECT_FALSE(QXViewControllerPresenter::isScanRunning());
}
