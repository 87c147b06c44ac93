/*
 * Checks that the calls of QXScreenRegistry, and the personal tab's sign-in row, open the expected
 * screen with its title and ids and by the expected route: pushed onto the opener's stack,
 * presented in a navigation controller of its own, or presented directly. The fixture makes a
 * navigation controller with a plain host screen the window's root. A test opens something, runs
 * the loop until idle and finds the new screen as that controller's top or presented screen; some
 * tests also move the clock on first. The registry, scan animation, camera and permissions are
 * shared, so changes to them are undone at the end.
 */
#include "tests/app/AppTestSupport.h"

#include "attendance/QXBDRegisterAttendanceViewController.h"
#include "attendance/QXGDRegisterAttendanceViewController.h"
#include "comment/QXCommentViewController.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXDevicePermissions.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/ViewControllerNewProperties.h"
#include "home/QXViewControllerPresenter.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXMeListDataModel.h"
#include "me/QXMeViewController.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXWebViewController.h"
#include "net/QXUserModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "report/QXReportDataViewController.h"
#include "workflow/QXWFDataViewController.h"

#include <filesystem>
#include <string>
#include <unistd.h>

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
        // The result is null when nothing is presented, when the presented screen is no navigation
        // controller, and when its first screen has another class, so one ASSERT_TRUE in a test
        // covers these cases.
        auto navigation = std::dynamic_pointer_cast<NavigationController>(m_navigation->presentedViewController());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<Screen>(navigation->viewControllers().front());
    }

    std::shared_ptr<ViewController> m_host;
    std::shared_ptr<QXNavigationController> m_navigation;
};

// Gives openCodeReader a delegate to report to; the test looks only at the reader's opening and
// its animation, so both answers are left empty.
class NoReader : public ZBarReaderDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ViewController&, const ZBarReaderInfo&) override { }
    void imagePickerControllerDidCancel(ViewController&) override { }
};

} // namespace

TEST_F(ScreenOpenersTest, AWorkflowInstanceOpensInANavigationControllerWithItsListItem)
{
    // The item carries no "Id", so the "in-1" found in the screen's list model can come only from
    // the instance id argument, while the creator's name comes from here.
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
    // Presented directly, so bare has no navigation controller to push onto, and the form's new
    // stack is presented by bare itself and not by m_navigation.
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

    // The user page is the opener this time; it lies on the same stack, which makes the count
    // below 3: host, user page, web page.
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
    // The observer writes to the local heard, so it has to be removed before the test returns.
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
    // The close is followed through to its end, loop, clock and loop again, because the screen's
    // absence and the notification are checked together.
    runUntilIdle();
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(m_navigation->presentedViewController());
    EXPECT_EQ(1, heard);
    NotificationCenter::defaultCenter().removeObserver(token);
}

// The comment screen opens a sender's page in a navigation controller of its own; the page's own
// back button, pressed as a user presses it, closes it back to the thread.
TEST_F(ScreenOpenersTest, TheUserPageOpenedFromTheThreadClosesWithItsOwnBackButton)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openCommentThread(*m_host, "沟通", "wf-1", "in-1"));
    runUntilIdle();
    advance(1);
    auto thread = std::dynamic_pointer_cast<QXCommentViewController>(m_navigation->presentedViewController());
    ASSERT_TRUE(thread);
    // The thread has no configuration here; its alert is not what this test is about.
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(-1, false);
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openUserPage(*thread, "u-7"));
    runUntilIdle();
    advance(1);
    runUntilIdle();
    auto stack = std::dynamic_pointer_cast<NavigationController>(thread->presentedViewController());
    ASSERT_TRUE(stack);
    auto page = std::dynamic_pointer_cast<QXUserInfoViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    // Alerts raised while the page opened are closed too, so that none lies over the back button
    // when it is tapped.
    for (auto& alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(-1, false);
    auto window = m_delegate->window();
    // The tap goes to the button's place on the screen, so the layout has to be settled first.
    window->layoutNow();
    ASSERT_TRUE(page->backButton()->window()) << "the back button is not on the screen";
    window->tapView(*page->backButton());
    runUntilIdle();
    advance(1);
    runUntilIdle();
    EXPECT_FALSE(thread->presentedViewController()) << "the page is still open";
    // Two layers are open, the thread and the page's stack above it; the back button may take away
    // only the upper one.
    EXPECT_EQ(m_navigation->presentedViewController(), thread) << "the thread closed with the page";
}

TEST_F(ScreenOpenersTest, TheArticlePageIsPresentedWithItsTitleAndId)
{
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openArticle(*m_host, "通知", "a-1"));
    runUntilIdle();
    // The article is presented without a navigation controller, so the presented screen itself is
    // cast and presentedInNavigation would give null.
    auto page = std::dynamic_pointer_cast<QXArticleContentViewController>(m_navigation->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "通知");
    EXPECT_EQ(page->articleId().stringValue(), "a-1");
}

TEST_F(ScreenOpenersTest, TheCodeReaderIsTheMenuRoutersReader)
{
    // The device has a camera, which sees a blank page.
    auto lens = std::filesystem::temp_directory_path() / ("qx-openers-lens-" + std::to_string(::getpid()) + ".png");
    // The file name holds the process id, so test programs running at the same time do not write
    // over each other's picture.
    ASSERT_TRUE(Image::solidColor(Color::whiteColor(), Size(64, 48)).writePNG(lens));
    ASSERT_TRUE(CameraDevice::shared().setSource(lens.string()));
    auto delegate = std::make_shared<NoReader>();
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::openCodeReader(*m_host, false, delegate));
    runUntilIdle();
    EXPECT_TRUE(m_navigation->presentedViewController());
    EXPECT_TRUE(QXViewControllerPresenter::isScanRunning());
    // Stopped through the registry but read from the presenter, before and after, which shows that
    // both act on one animation.
    EXPECT_EQ(OpenResult::Opened, QXScreenRegistry::stopCodeReaderAnimation());
    EXPECT_FALSE(QXViewControllerPresenter::isScanRunning());
    // The camera is shared, so its source is taken away for later tests, and before the file
    // behind it is deleted.
    CameraDevice::shared().setSource({});
    std::filesystem::remove(lens);
}

// The personal tab's "签到" opens the attendance screen of the user's map service, titled "签到" for
// the channel "\"我\"频道", presented; with location refused it opens nothing.
TEST_F(ScreenOpenersTest, ThePersonalTabsSignInOpensTheAttendanceOfTheUsersMapService)
{
    // Only "amap" leads to the QXGD screen; a missing, empty or "baidu" provider leads to the QXBD
    // one.
    struct Case {
        const char* name;
        Value provider;
        bool amap;
    } cases[] = {
        { "no map service", Value(), false },
        { "baidu", Value("baidu"), false },
        { "empty", Value(""), false },
        { "amap", Value("amap"), true },
    };
    // One user object serves every case: the provider is changed on it after the tab is on the
    // stack, so the value must be looked up when the row is chosen.
    auto user = std::make_shared<QXUserModel>();
    m_delegate->setCurrentUser(user);
    auto tab = std::make_shared<QXMeViewController>();
    m_navigation->pushViewController(tab, false);
    runUntilIdle();
    // A failed ASSERT inside a lambda leaves only the lambda, not the test, so the code after
    // signIn() checks again what was opened.
    auto signIn = [&] {
        auto table = tab->customTableView();
        ASSERT_TRUE(table);
        // Pins down which row is index 4, so a changed order of rows fails here instead of opening
        // another screen.
        ASSERT_EQ(tab->rows()[4]->title(), Value("签到"));
        tab->tableViewDidSelectRow(*table, IndexPath(4, 0));
        runUntilIdle();
        advance(1);
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        user->setGISProvider(c.provider);
        signIn();
        auto screen = std::dynamic_pointer_cast<QXRegisterAttendanceViewController>(m_navigation->presentedViewController());
        ASSERT_TRUE(screen);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<QXGDRegisterAttendanceViewController>(screen)), c.amap);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<QXBDRegisterAttendanceViewController>(screen)), !c.amap);
        EXPECT_EQ(screen->title(), "签到");
        EXPECT_EQ(screen->channel(), Value("\"我\"频道"));
        // Nothing may stay presented, or the next case could find this case's screen instead of
        // its own.
        m_navigation->dismissViewControllerAnimated(false);
        runUntilIdle();
        for (auto& alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(-1, false);
    }

    // The last case dismissed its screen, so a null presented screen below means that this sign-in
    // opened nothing. The user still has "amap", which opened a screen a moment ago.
    QXDevicePermissions::shared().locationStatus = [] { return QXDevicePermissions::AuthorizationStatus::Denied; };
    signIn();
    EXPECT_FALSE(m_navigation->presentedViewController()) << "an attendance screen opened without the location";
    QXDevicePermissions::shared().reset();
}
