/*
 * Keeps a list of child controllers and shows the view of the selected one beneath the tab bar.
 * Changes of the list or the index end in showSelected(), which swaps the views and pairs the
 * appearance calls; before the view is loaded they only update the state, and loadView() shows the
 * selection later. A tap on the bar goes through selectTabFromBar(), the one path that consults
 * the handlers.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace qx {

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    auto view = std::make_shared<View>(Screen::mainScreen().bounds());
    view->setBackgroundColor(Color::whiteColor());
    setView(view);
    // The bar must be in place before showSelected(), which inserts the tab's view below it.
    view->addSubview(tabBar());
    showSelected(nullptr);
}

std::shared_ptr<View> TabBarController::tabBar()
{
    if (!m_tabBar) {
        Rect screen = Screen::mainScreen().bounds();
        m_tabBar = std::make_shared<View>(Rect(0, screen.height() - tabBarHeight, screen.width(), tabBarHeight));
        m_tabBar->setBackgroundColor(Color::fromWhite(0.97));
        m_tabBar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    }
    return m_tabBar;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool)
{
    std::erase(controllers, nullptr);
    // Taken before the list is replaced, so that showSelected() can still take the old screen's
    // view down.
    auto previous = selectedViewController();
    for (auto& old : m_tabs)
        old->removeFromParentViewController();
    m_tabs = std::move(controllers);
    for (auto& tab : m_tabs)
        addChildViewController(tab);
    m_selectedIndex = 0;
    if (isViewLoaded())
        showSelected(previous);
}

unsigned TabBarController::supportedInterfaceOrientations() const
{
    auto selected = selectedViewController();
    return selected ? selected->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

InterfaceOrientation TabBarController::preferredInterfaceOrientationForPresentation() const
{
    auto selected = selectedViewController();
    return selected ? selected->preferredInterfaceOrientationForPresentation() : ViewController::preferredInterfaceOrientationForPresentation();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    // With no tabs, index 0 is out of range as well and the result is null.
    return m_selectedIndex < m_tabs.size() ? m_tabs[m_selectedIndex] : nullptr;
}

void TabBarController::setSelectedIndex(size_t index)
{
    if (index >= m_tabs.size() || index == m_selectedIndex)
        return;
    auto previous = selectedViewController();
    m_selectedIndex = index;
    if (isViewLoaded())
        showSelected(previous);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller)
{
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i] == controller)
            setSelectedIndex(i);
    }
}

void TabBarController::selectTabFromBar(size_t index)
{
    if (index >= m_tabs.size())
        return;
    if (m_shouldSelect && !m_shouldSelect(*this, *m_tabs[index]))
        return;
    // Does nothing if the tab is already selected, yet the did-select handler is still called for
    // the repeated tap.
    setSelectedIndex(index);
    if (m_didSelect)
        m_didSelect(*this, *m_tabs[index]);
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const
{
    // Only the selected tab is reported, so the hidden ones are left out of appearance changes.
    if (auto selected = selectedViewController())
        return { selected };
    return {};
}

void TabBarController::showSelected(std::shared_ptr<ViewController> previous)
{
    auto container = viewIfLoaded();
    auto selected = selectedViewController();
    // The same screen is kept without appearance calls, but only if its view already sits in this
    // container.
    if (previous == selected && selected && selected->viewIfLoaded() && selected->viewIfLoaded()->superview() == container)
        return;
    // While this controller is itself off screen, the views are swapped without appearance calls
    // to the tabs.
    bool visible = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // Both transitions begin before the views change and end after it, so each child gets a
    // matching begin and end around the swap.
    if (previous && previous != selected && visible)
        previous->beginAppearanceTransition(false, false);
    if (selected && visible)
        selected->beginAppearanceTransition(true, false);
    if (previous && previous != selected) {
        if (auto view = previous->viewIfLoaded(); view && view->superview() == container)
            view->removeFromSuperview();
    }
    if (selected) {
        auto view = selected->view();
        view->setFrame(container->bounds());
        view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        container->insertSubviewBelow(view, m_tabBar.get());
    }
    if (previous && previous != selected && visible)
        previous->endAppearanceTransition();
    if (selected && visible)
        selected->endAppearanceTransition();
}

} // namespace qx
