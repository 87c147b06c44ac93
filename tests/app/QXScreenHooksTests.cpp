/*
 * Checks what the application does around a screen as it appears, is covered, scrolls and goes
 * away: its bar and table, the tab bar, page reports, the current screen and pending requests. The
 * tests put NamedScreen objects into a navigation stack in the window through showStack, push and
 * popTop, and read the effects from the delegate, the log-on screen, Analytics and HTTPClient. The
 * stack has to be built after launch(), because it takes the place of the window's root. The
 * helpers run the loop until idle before they return, so a test can check the effects at once.
 */
#include "tests/app/AppTestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXLogonViewController.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPRequest.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qx;

namespace {

// One C++ type stands for many screen classes, since className() returns the string a test chose.
// The hooks treat the object by that name: "QXDetailViewController" gets a bar and a table,
// "PhotoPickerController" gets no bar.
class NamedScreen : public ViewController {
public:
    explicit NamedScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }

    void viewDidAppear(bool animated) override
    {
        // Own screens read the flag before the base operation: it is set only on the first appearance.
        firstAppearances.push_back(isPresented(*this));
        // For an own screen isPresented() is already false after its first appearance, so reading
        // the flag below this call would record false instead of true.
        ViewController::viewDidAppear(animated);
    }
    // One entry for each appearance, in order: a root that is shown, covered and uncovered holds {
    // true, false }.
    std::vector<bool> firstAppearances;

private:
    std::string m_name;
};

// A local port that takes connections and never answers, so that a request to it stays pending.
class HooksSilentServer {
public:
    // accept is not called: the kernel completes connections into the listening queue by itself,
    // so a client connects, sends its request and then waits for an answer that does not come.
    HooksSilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces leave the port at zero, which lets the kernel pick a free one; getsockname
        // below reads the chosen number back for url().
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~HooksSilentServer() { ::close(m_socket); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    int m_socket { -1 };
    int m_port { 0 };
};

class QXScreenHooksTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        launch();
        // Kept because it answers for the tab bar even after showStack has put another root
        // controller in the window.
        m_logon = m_delegate->rootViewController();
    }
    void TearDown() override
    {
        // The client is shared, so a request left pending with its timeout of 600 seconds would
        // still count in a later test's operationCount().
        HTTPClient::shared().cancelAllRequests();
        m_navigation.reset();
        AppTest::TearDown();
    }

    // A stack rooted at a screen of the given class, shown in the application's window.
    std::shared_ptr<NamedScreen> showStack(const std::string& rootName)
    {
        auto root = std::make_shared<NamedScreen>(rootName);
        m_navigation = QXNavigationController::create(root);
        m_delegate->window()->setRootViewController(m_navigation);
        runUntilIdle();
        return root;
    }

    // configure runs before the push, so flags such as a hidden bar or a forbidden slide back are
    // set by the time the screen appears.
    std::shared_ptr<NamedScreen> push(const std::string& name, const std::function<void(NamedScreen&)>& configure = nullptr)
    {
        auto screen = std::make_shared<NamedScreen>(name);
        if (configure)
            configure(*screen);
        m_navigation->pushViewController(screen, false);
        runUntilIdle();
        return screen;
    }

    void popTop()
    {
        m_navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }

    std::shared_ptr<QXLogonViewController> m_logon;
    std::shared_ptr<QXNavigationController> m_navigation;
};

TEST_F(QXScreenHooksTest, OwnScreenGetsItsBarPageReportsAndBecomesCurrent)
{
    auto root = showStack("QXMyJobsViewController");
    auto bar = customNavigationBar(*root);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), root->view());
    EXPECT_TRUE(tableView(*root));
    EXPECT_FALSE(root->automaticallyAdjustsScrollViewInsets());
    EXPECT_TRUE(isVisible(*root));
    EXPECT_FALSE(isPresented(*root));
    EXPECT_EQ(root->firstAppearances, std::vector<bool> { true });
    EXPECT_EQ(m_delegate->currentViewController(), root);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());

    auto detail = push("QXDetailViewController", [](NamedScreen& screen) { screen.setTitle("详情"); });
    EXPECT_FALSE(m_logon->isCustomTabbarShown());
    EXPECT_EQ(m_delegate->currentViewController(), detail);
    EXPECT_FALSE(isVisible(*root));

    popTop();
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
    EXPECT_EQ(root->firstAppearances, (std::vector<bool> { true, false }));
    // Pages begin under the class name and end under the title.
    auto& analytics = Analytics::shared();
    EXPECT_EQ(analytics.names(Analytics::Record::Kind::PageBegin),
        (std::vector<std::string> { "QXMyJobsViewController", "QXDetailViewController", "QXMyJobsViewController" }));
    auto ends = analytics.names(Analytics::Record::Kind::PageEnd);
    // The root's page ends when the detail screen covers it and the detail's when it is popped;
    // the root is showing again at the end, so its second page is still open.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1], "详情");
}

TEST_F(QXScreenHooksTest, EveryTabRootShowsTheTabBarAndOtherOwnScreensHideIt)
{
    for (const char* name : { "QXMyJobsViewController", "QXMyFocusViewController", "QXMainMenuViewController", "QXMeViewController" }) {
        SCOPED_TRACE(name);
        // Hidden first, so that a shown tab bar can only come from the new root and not from the
        // launch or the round before.
        m_logon->hideCustomTabbar();
        showStack(name);
        EXPECT_TRUE(m_logon->isCustomTabbarShown());
        // This name merely begins with a tab root's name, so a match on the prefix alone would
        // wrongly show the tab bar.
        showStack("QXMyJobsViewControllerDetail");
        EXPECT_FALSE(m_logon->isCustomTabbarShown());
    }
}

TEST_F(QXScreenHooksTest, ScreenWithoutBarStillUpdatesTheSessionButReportsNothing)
{
    showStack("QXMyJobsViewController")->setTitle("工作");
    Analytics::shared().clearRecords();
    auto bare = push("QXBareViewController", [](NamedScreen& screen) { setIsHiddeNavigationBar(screen, true); });
    EXPECT_FALSE(customNavigationBar(*bare));
    EXPECT_FALSE(tableView(*bare));
    EXPECT_EQ(m_delegate->currentViewController(), bare);
    EXPECT_FALSE(m_logon->isCustomTabbarShown());
    EXPECT_FALSE(isPresented(*bare));
    popTop();
    auto pages = Analytics::shared().names(Analytics::Record::Kind::PageBegin);
    EXPECT_EQ(pages, std::vector<std::string> { "QXMyJobsViewController" });
    // Only the root's page ended, when the bare screen covered it.
    EXPECT_EQ(Analytics::shared().names(Analytics::Record::Kind::PageEnd), std::vector<std::string> { "工作" });
}

TEST_F(QXScreenHooksTest, ForeignScreensOnlyFollowVisibilityAndClearTheInputPanel)
{
    int panelResets = 0;
    QXBPMAppDelegate::setInputPanelBusyReset([&] { ++panelResets; });
    auto root = showStack("QXMyJobsViewController");
    auto picker = push("PhotoPickerController");
    EXPECT_FALSE(customNavigationBar(*picker));
    EXPECT_TRUE(isVisible(*picker));
    EXPECT_TRUE(isPresented(*picker));
    EXPECT_EQ(m_delegate->currentViewController(), root);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
    popTop();
    EXPECT_FALSE(isVisible(*picker));
    EXPECT_GE(panelResets, 2);
    // The system's navigation controller counts with the platform's controllers.
    EXPECT_TRUE(isHiddeNavigationBar(*m_navigation));
    EXPECT_FALSE(customNavigationBar(*m_navigation));
    // The handler is set through a static function and refers to the local panelResets, so it has
    // to be removed before the test returns.
    QXBPMAppDelegate::setInputPanelBusyReset(nullptr);
}

TEST_F(QXScreenHooksTest, LeavingAScreenCancelsPendingRequestsUnlessItSaysOtherwise)
{
    HooksSilentServer server;
    auto startRequest = [&] {
        auto request = HTTPRequest::create(server.url());
        request->setTimeOutSeconds(600);
        HTTPClient::shared().start(request);
        return request;
    };
    struct Case {
        const char* name;
        bool hideBar;
        bool cancelRequests;
        size_t pendingAfterPop;
    };
    showStack("QXMyJobsViewController");
    // A request is cancelled only when the screen has its bar and its cancel flag is set: bar
    // without flag leaves 1 pending, flag without bar leaves 1, both leave 0.
    for (auto [name, hideBar, cancelRequests, pendingAfter] : { Case { "keeps its requests", false, false, 1 },
             Case { "has no bar", true, true, 1 }, Case { "default", false, true, 0 } }) {
        SCOPED_TRACE(name);
        auto screen = push("QXListViewController", [&](NamedScreen& s) {
            setIsHiddeNavigationBar(s, hideBar);
            setIsNeedCancelAllRequest(s, cancelRequests);
        });
        auto table = std::make_shared<TableView>();
        table->setDataSource(std::static_pointer_cast<TableViewDataSource>(screen));
        table->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(screen));
        setTableView(*screen, table);
        // The case before may have left its request running; without this the second case would
        // count 2 operations instead of 1.
        HTTPClient::shared().cancelAllRequests();
        startRequest();
        EXPECT_EQ(HTTPClient::shared().operationCount(), 1u);
        popTop();
        EXPECT_EQ(HTTPClient::shared().operationCount(), pendingAfter);
        // The local screen keeps the object alive, so the links are empty because leaving the
        // screen cleared them, not because their target was destroyed.
        EXPECT_FALSE(table->dataSource());
        EXPECT_FALSE(table->tableDelegate());
    }

    // A dismissed screen with its bar cancels as well.
    auto presented = std::make_shared<NamedScreen>("QXCaptchaViewController");
    m_navigation->presentViewController(presented, false);
    runUntilIdle();
    startRequest();
    presented->dismissViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(HTTPClient::shared().operationCount(), 0u);
}

TEST_F(QXScreenHooksTest, SlideBackFollowsTheVisibleScreensFlag)
{
    showStack("QXMyJobsViewController");
    push("QXMapViewController", [](NamedScreen& screen) { setForbidNavSlideBack(screen, true); });
    EXPECT_FALSE(m_navigation->slideStatus());
    push("QXFormViewController");
    EXPECT_TRUE(m_navigation->slideStatus());
    popTop();
    EXPECT_FALSE(m_navigation->slideStatus());
}

TEST_F(QXScreenHooksTest, PoppedScreenIsReleasedWithItsBarAndTable)
{
    showStack("QXMyJobsViewController");
    std::weak_ptr<NamedScreen> weakScreen;
    std::weak_ptr<QXCustomNavigationBar> weakBar;
    std::weak_ptr<TableView> weakTable;
    {
        auto screen = push("QXDetailViewController");
        screen->setTitle("详情");
        weakScreen = screen;
        weakBar = customNavigationBar(*screen);
        weakTable = tableView(*screen);
        ASSERT_FALSE(weakBar.expired());
        ASSERT_FALSE(weakTable.expired());
    }
    m_navigation->popViewControllerAnimated(true);
    advance(0.5);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakBar.expired());
    EXPECT_TRUE(weakTable.expired());
}

TEST_F(QXScreenHooksTest, TouchOnAnEmptyPartOfTheScreenClosesTheKeyboard)
{
    auto root = showStack("QXFormViewController");
    auto field = std::make_shared<TextField>(Rect(20, 100, 200, 40));
    root->view()->addSubview(field);
    runUntilIdle();
    ASSERT_TRUE(field->becomeFirstResponder());
    // The field covers x 20 to 220 and y 100 to 140, so this point lies well outside it.
    m_delegate->window()->tap({ 160, 400 });
    runUntilIdle();
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(QXScreenHooksTest, DraggingTheTableHidesTheTabBarGoingDownTheListAndShowsItGoingBack)
{
    auto root = showStack("QXMyJobsViewController");
    auto table = tableView(*root);
    ASSERT_TRUE(table);
    // The table tells the screen, its delegate, of every move.
    auto scrollTo = [&](double y) { table->setContentOffset({ 0, y }); };
    root->scrollViewWillBeginDragging(*table);
    EXPECT_TRUE(isDraging(*root));
    scrollTo(40);
    EXPECT_FALSE(m_logon->isCustomTabbarShown());
    // One point back is enough to turn the direction: 0 to 40 hid the tab bar, 40 to 39 shows it.
    scrollTo(39);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
    root->scrollViewDidEndDragging(*table, true);
    EXPECT_FALSE(isDraging(*root));
    // Gliding on decides nothing.
    scrollTo(200);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
    root->scrollViewDidEndDecelerating(*table);
    EXPECT_FLOAT_EQ(lasetContentOffsetY(*root), 200);

    setAnimationForTabBar(*root, false);
    root->scrollViewWillBeginDragging(*table);
    // Going down from 200 to 400 would hide the tab bar, as 0 to 40 did, but the flag cleared
    // above turns that off.
    scrollTo(400);
    EXPECT_TRUE(m_logon->isCustomTabbarShown());
}

} // namespace
