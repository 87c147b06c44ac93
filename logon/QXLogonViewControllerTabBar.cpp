// The root tab bar that the log-on screen presents after a log-on: four tabs, each a navigation
// controller around one root screen, with the log-on screen's own tab bar laid over the system's.

#include "logon/QXLogonViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXUIFactory.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/ApplicationIconBadge.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

#include <cstdio>

using namespace qx;

namespace {

constexpr double barHeight = 49;
constexpr const char* tabTitles[] = { "工作", "关注", "功能导航", "我" };
constexpr long tabCount = 4;

std::string tabImageName(const char* format, long index)
{
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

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

std::shared_ptr<View> QXLogonViewController::customTabbarView()
{
    if (!m_customTabbarView) {
        Size screen = Screen::mainScreen().size();
        m_customTabbarView = std::make_shared<View>(Rect(0, screen.height - barHeight, screen.width, barHeight));
        m_customTabbarView->setBackgroundColor(Color::clearColor());
        m_customTabbarView->addSubview(std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight, Rect(0, 0, screen.width, barHeight)));
        auto line = std::make_shared<View>(Rect(0, 0, screen.width, 0.5));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
        m_customTabbarView->addSubview(line);
    }
    return m_customTabbarView;
}

std::shared_ptr<QXLabel> QXLogonViewController::allMessageNumLabel()
{
    if (!m_allMessageNumLabel) {
        m_allMessageNumLabel = std::make_shared<QXLabel>();
        m_allMessageNumLabel->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1.0));
        m_allMessageNumLabel->setTextColor(Color::whiteColor());
        m_allMessageNumLabel->setFont(Font::systemFontOfSize(14));
        m_allMessageNumLabel->setTextAlignment(TextAlignment::Center);
        m_allMessageNumLabel->setClipsToBounds(true);
        m_allMessageNumLabel->setCornerRadius(8);
        m_allMessageNumLabel->setHidden(true);
    }
    return m_allMessageNumLabel;
}

void QXLogonViewController::customTabBar()
{
    auto bar = customTabbarView();
    if (m_tabBarButtons.empty() && m_tabBarController) {
        double width = Screen::mainScreen().size().width / tabCount;
        double inset = (width - barHeight) / 2;
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        for (long i = 0; i < static_cast<long>(m_tabBarController->viewControllers().size()); ++i) {
            auto button = QXUIFactory::buttonWithFrame(Rect(width * static_cast<double>(i), 0, width, barHeight), { .image = tabImageName("icon_tabbar(%ld)", i), .selectedImage = tabImageName("icon_tabbar_selected(%ld)", i), .contentEdgeInsets = EdgeInsets { 0, inset, 0, inset } }, this, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
                self.tabBarButtonClicked(sender);
            }));
            button->setTag(static_cast<int>(i));
            m_tabBarButtons.push_back(button);
            bar->addSubview(button);
        }
        allMessageNumLabel()->setFrame(Rect(inset + barHeight - 20, 5, 16, 16));
        bar->addSubview(m_allMessageNumLabel);
    }
    if (!m_tabBarController)
        return;
    m_tabBarController->tabBar()->setHidden(true);
    // The bar comes in where its flag says: a hide asked for before any tab bar existed (the log-on
    // screen itself appearing) must not leave it below the screen while the flag says shown.
    Size screen = Screen::mainScreen().size();
    bar->setFrame(Rect(0, m_haveHideCustomTabBar ? screen.height : screen.height - barHeight, screen.width, barHeight));
    for (auto& button : m_tabBarButtons)
        button->setSelected(false);
    if (!m_tabBarButtons.empty())
        m_tabBarButtons.front()->setSelected(true);
    m_tabBarController->view()->addSubview(bar);
}

void QXLogonViewController::tabBarButtonClicked(View& button)
{
    customTabBarSelectedAtIndex(button.tag());
}

void QXLogonViewController::customTabBarSelectedAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(m_tabBarButtons.size()))
        return;
    for (auto& button : m_tabBarButtons)
        button->setSelected(false);
    m_tabBarButtons[static_cast<size_t>(index)]->setSelected(true);
    if (!m_tabBarController)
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
    if (m_haveHideCustomTabBar)
        return;
    auto bar = customTabbarView();
    Size screen = Screen::mainScreen().size();
    View::animate(0.3, [bar, screen] { bar->setFrame(Rect(0, screen.height, screen.width, barHeight)); });
    m_haveHideCustomTabBar = true;
}

void QXLogonViewController::showCustomTabbar()
{
    if (!m_haveHideCustomTabBar)
        return;
    auto bar = customTabbarView();
    Size screen = Screen::mainScreen().size();
    View::animate(0.3, [bar, screen] { bar->setFrame(Rect(0, screen.height - barHeight, screen.width, barHeight)); });
    m_haveHideCustomTabBar = false;
}

void QXLogonViewController::changeFocusIconWithPushNum(long count)
{
    auto badge = allMessageNumLabel();
    auto& iconBadge = ApplicationIconBadge::shared();
    if (count < 1) {
        badge->setHidden(true);
        if (iconBadge.applicationIconBadgeNumber() >= 1) {
            // Going through 1 clears the notifications the system keeps for the application.
            iconBadge.setApplicationIconBadgeNumber(1);
            iconBadge.setApplicationIconBadgeNumber(0);
        }
        return;
    }
    badge->setHidden(false);
    Rect frame = badge->frame();
    double width = count <= 9 ? 16 : count <= 99 ? 25 : 30;
    badge->setText(count <= 99 ? std::to_string(count) : std::string("99+"));
    badge->setFrame(Rect(frame.x(), frame.y(), width, frame.height()));
    iconBadge.setApplicationIconBadgeNumber(count);
}
