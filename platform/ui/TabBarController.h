#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx {

// Screens side by side, one shown at a time, chosen by index. The bar of tabs along the bottom
// is a plain 49-point strip; the system hides it and lays its own over it.
class TabBarController : public ViewController {
public:
    static constexpr double tabBarHeight = 49;

    TabBarController();
    ~TabBarController() override;

    std::string className() const override { return "TabBarController"; }
    std::vector<std::string> baseClassNames() const override { return { "TabBarController", "ViewController" }; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_tabs; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>>, bool animated = false);
    size_t selectedIndex() const { return m_selectedIndex; }
    // Out-of-range indexes are ignored.
    void setSelectedIndex(size_t);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>&);

    std::shared_ptr<View> tabBar();

    // Asked before a tab chosen on the bar is shown; told after.
    using ShouldSelect = std::function<bool(TabBarController&, ViewController&)>;
    using DidSelect = std::function<void(TabBarController&, ViewController&)>;
    void setShouldSelectHandler(ShouldSelect handler) { m_shouldSelect = std::move(handler); }
    void setDidSelectHandler(DidSelect handler) { m_didSelect = std::move(handler); }
    // A tap on tab index of the bar: asks, selects and tells.
    void selectTabFromBar(size_t index);

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
    // The selected screen decides which way the interface stands.
    unsigned supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

private:
    void showSelected(std::shared_ptr<ViewController> previous);

    std::vector<std::shared_ptr<ViewController>> m_tabs;
    std::shared_ptr<View> m_tabBar;
    size_t m_selectedIndex { 0 };
    ShouldSelect m_shouldSelect;
    DidSelect m_didSelect;
};

} // namespace qx
