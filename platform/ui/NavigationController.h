#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace qx {

class NavigationBar;
class NavigationControllerDelegate;
class PanGestureRecognizer;

// A stack of screens. A push slides the new screen in from the right over transitionDuration
// while the one below drifts left; a pop does the reverse. The bar along the top shows the top
// screen's title; the system's screens hide it and draw their own.
//
// Hook points: pushViewController and popViewControllerAnimated run their hooks (see ViewController);
// subclasses that replace the animation call the base operation without it, which runs the hooks
// at that point.
class NavigationController : public ViewController {
public:
    static constexpr double transitionDuration = 0.35;
    static constexpr double navigationBarHeight = 44;

    NavigationController();
    ~NavigationController() override;

    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);
    // Makes the root the only screen (the platform's initialisation with a root screen).
    virtual void initWithRootViewController(std::shared_ptr<ViewController> root);

    std::string className() const override { return "NavigationController"; }
    std::vector<std::string> baseClassNames() const override { return { "NavigationController", "ViewController" }; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>>, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    virtual void pushViewController(std::shared_ptr<ViewController>, bool animated);
    // Returns the screen taken off, or null when only the root is left.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // Return the screens taken off, the highest last.
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>&, bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // The platform's edge swipe back: a pan that starts within 20 points of the left edge and pops
    // the top screen when released past the middle of the screen.
    std::shared_ptr<PanGestureRecognizer> interactivePopGestureRecognizer();

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isInTransition() const { return m_transitioning; }

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
    // The screen on top decides which way the interface stands.
    unsigned supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

private:
    void performPush(std::shared_ptr<ViewController>, bool animated);
    Rect contentFrame() const;
    void layoutBar();
    std::vector<std::shared_ptr<ViewController>> popToIndex(size_t index, bool animated);
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool forward, bool animated,
        std::vector<std::shared_ptr<ViewController>> removed);

    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<NavigationBar> m_navigationBar;
    std::shared_ptr<PanGestureRecognizer> m_interactivePop;
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
    bool m_navigationBarHidden { false };
    bool m_transitioning { false };
};

} // namespace qx
