// The root tab bar that the log-on screen presents after a log-on: four tabs, each a navigation
// controller around one root screen, with the log-on screen's own tab bar laid over the system's.

#include "logon/QXLogonViewController.h"

#include "foundation/QXNavigationController.h"
#include "logon/QXLogonTabBarView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/ApplicationIconBadge.h"
#include "platform/ui/TabBarController.h"

using namespace qx;

namespace {

constexpr const char* tabTitles[] = { "工作", "关注", "功能导航", "我" };
constexpr long tabCount = 4;

// A stand-in root for a tab whose screen the application has not registered.
class QXPlainTabRootViewController : public ViewController {
public:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::whiteColor());
    }
};

} // namespace

void QXLogonViewController::setSystemViewControllers()
{
    std::vector<std::shared_ptr<ViewController>> navigations;
    for (long i = 0; i < tabCount; ++i) {
        std::shared_ptr<ViewController> root;
        if (services().makeTabRoot)
            root = services().makeTabRoot(i);
        if (!root)
            root = std::make_shared<QXPlainTabRootViewController>();
        root->setTitle(tabTitles[i]);
        navigations.push_back(QXNavigationController::create(root));
    }
    m_tabBarController = std::make_shared<TabBarController>();
    m_tabBarController->setViewControllers(std::move(navigations));
    customTabBar();
}

std::shared_ptr<QXLogonTabBarView> QXLogonViewController::customTabbarView()
{
    if (!m_customTabbarView) {
        m_customTabbarView = QXLogonTabBarView::create();
        m_tabAskedSubscription = m_customTabbarView->observeTabAsked(qx::weakCallback(this, &QXLogonViewController::customTabBarSelectedAtIndex));
    }
    return m_customTabbarView;
}

std::shared_ptr<QXLabel> QXLogonViewController::allMessageNumLabel()
{
    return customTabbarView()->badgeLabel();
}

const std::vector<std::shared_ptr<Button>>& QXLogonViewController::tabBarButtons() const
{
    static const std::vector<std::shared_ptr<Button>> none;
    return m_customTabbarView ? m_customTabbarView->buttons() : none;
}

bool QXLogonViewController::isCustomTabbarShown() const
{
    return !m_customTabbarView || m_customTabbarView->isShown();
}

void QXLogonViewController::customTabBar()
{
    auto bar = customTabbarView();
    if (!m_tabBarController)
        return;
    bar->makeButtons(static_cast<long>(m_tabBarController->viewControllers().size()));
    m_tabBarController->tabBar()->setHidden(true);
    // The bar comes in where its state says: a hide asked for before any tab bar existed (the log-on
    // screen itself appearing) must not leave it below the screen while the state says shown.
    bar->setShown(bar->isShown());
    bar->setSelectedIndex(0);
    m_tabBarController->view()->addSubview(bar);
}

void QXLogonViewController::customTabBarSelectedAtIndex(long index)
{
    if (!customTabbarView()->setSelectedIndex(index) || !m_tabBarController)
        return;
    auto& tabs = m_tabBarController->viewControllers();
    if (index == 3 && tabs.size() > 3) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(tabs[3]))
            navigation->popToRootViewControllerAnimated(false);
    }
    m_tabBarController->setSelectedIndex(static_cast<size_t>(index));
}

void QXLogonViewController::popToRootOfTab(long index)
{
    if (!m_tabBarController || index < 0 || index >= static_cast<long>(m_tabBarController->viewControllers().size()))
        return;
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(m_tabBarController->viewControllers()[static_cast<size_t>(index)]))
        navigation->popToRootViewControllerAnimated(false);
}

void QXLogonViewController::hideCustomTabbar()
{
    customTabbarView()->slideShown(false);
}

void QXLogonViewController::showCustomTabbar()
{
    customTabbarView()->slideShown(true);
}

void QXLogonViewController::changeFocusIconWithPushNum(long count)
{
    customTabbarView()->setBadgeCount(count);
    auto& iconBadge = ApplicationIconBadge::shared();
    if (count >= 1) {
        iconBadge.setApplicationIconBadgeNumber(count);
        return;
    }
    if (iconBadge.applicationIconBadgeNumber() >= 1) {
        // Going through 1 clears the notifications the system keeps for the application.
        iconBadge.setApplicationIconBadgeNumber(1);
        iconBadge.setApplicationIconBadgeNumber(0);
    }
}
