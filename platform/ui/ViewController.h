#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewControllerHooks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class NavigationController;
class NavigationItem;
class TabBarController;
class View;
class Window;

enum class ModalTransitionStyle {
    CoverVertical,
    FlipHorizontal,
    CrossDissolve,
    PartialCurl,
};

enum class ModalPresentationStyle {
    FullScreen,
    OverFullScreen,
    OverCurrentContext,
};

// A screen: it owns a view, loaded on first use, and hears when it appears and disappears. Every
// screen can serve a table as its data source and delegate, and a scroll view as its delegate;
// the defaults answer as an empty table does.
//
// Hook points: the base operations viewDidLoad, viewWillAppear, viewDidAppear, viewWillDisappear,
// viewDidDisappear, presentViewController, dismissViewControllerAnimated and setTitle run through
// HookRegistry::shared() under the screen's class chain (classChain(): the class name, then
// "ViewController"), and run the screen's own instanceHooks() around that. A subclass override
// triggers them where it calls the base operation.
class ViewController : public Responder,
                       public TableViewDataSource,
                       public TableViewDelegate,
                       public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;

    // The class name that hooks match screens by ("^QX" marks the system's own screens).
    virtual std::string className() const { return "ViewController"; }
    // The class name, then the names of the platform classes it derives from.
    std::vector<std::string> classChain() const;
    virtual std::vector<std::string> baseClassNames() const { return { "ViewController" }; }

    // The view, loaded on first use: loadView, then viewDidLoad.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return m_view; }
    void setView(std::shared_ptr<View>);
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded() { view(); }

    // Lifecycle; overrides call the base operation, which runs the hooks.
    virtual void loadView();
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void didReceiveMemoryWarning() { }

    const std::string& title() const { return m_title; }
    virtual void setTitle(const std::string&);
    std::shared_ptr<NavigationItem> navigationItem();

    // Containment.
    ViewController* parentViewController() const { return m_parent.lock().get(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(std::shared_ptr<ViewController>);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) { }
    virtual void didMoveToParentViewController(ViewController*) { }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation: the presented screen covers the window, sliding up (cover vertical) or
    // fading in (cross dissolve) over transitionDuration when animated.
    static constexpr double transitionDuration = 0.4;
    virtual void presentViewController(std::shared_ptr<ViewController>, bool animated, std::function<void()> completion = nullptr);
    // Dismisses what this screen presents, or, when it presents nothing, this screen itself.
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting.lock().get(); }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    void setMovingToParent(bool moving) { m_movingToParent = moving; }
    void setMovingFromParent(bool moving) { m_movingFromParent = moving; }

    // The ways the interface may stand while this screen is in front, and the way it turns to when
    // the screen comes to the front where it cannot stand as the interface does. The phone is held
    // upright, so the interface stands upright whenever the screen in front allows it (see
    // Window::updateInterfaceOrientation). Containers answer for the screen they show.
    virtual unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMaskAllButUpsideDown; }
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const { return InterfaceOrientation::Portrait; }
    // The way the interface stands while this screen is in front: upright when the screen allows
    // it, otherwise the way it prefers, or the first way it allows when it prefers one it does not.
    // The screen's view loads laid out for that way (the screen's size answers for it meanwhile), so
    // a portrait screen opened from a landscape one is laid out upright before it comes in.
    InterfaceOrientation standingOrientation() const;

    bool automaticallyAdjustsScrollViewInsets() const { return m_adjustsScrollViewInsets; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { m_adjustsScrollViewInsets = adjusts; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Appearance, as containers drive it: the will call now, the did call at the end of the
    // transition. Children in view hear the same calls.
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children whose appearance follows this screen's: by default those whose views are shown.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

    // The scroll operations every screen answers for the scroll views it is the delegate of. They
    // run the registry's hooks under the screen's class chain, with the scroll view (ScrollView*)
    // as the arguments, and for the end of a drag the pair of the scroll view and whether it will
    // glide on (std::pair<ScrollView*, bool>). A screen that overrides one replaces it, hooks and all.
    void scrollViewWillBeginDragging(ScrollView&) override;
    void scrollViewDidScroll(ScrollView&) override;
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView&) override;

    ViewControllerHooks& instanceHooks() { return m_instanceHooks; }
    // Runs the operation's body between the hooks.
    void performHooked(ViewControllerOperation, const std::function<void()>& body);

    // The screen's view is the next responder's source; its own next responder is the view's
    // superview.
    Responder* nextResponder() const override;
    // The window whose root this screen is, if any.
    void setWindowForRoot(Window* window) { m_rootOfWindow = window; }
    Window* windowForRoot() const { return m_rootOfWindow; }

private:
    void performPresentation(std::shared_ptr<ViewController>, bool animated, std::function<void()> completion);
    void performDismissal(bool animated, std::function<void()> completion);
    void finishPresentation(std::shared_ptr<ViewController> presented, std::shared_ptr<View> coveredView, std::function<void()> completion);

    std::shared_ptr<View> m_view;
    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<View> m_coveredView;
    ViewControllerHooks m_instanceHooks;
    Window* m_rootOfWindow { nullptr };
    ModalTransitionStyle m_transitionStyle { ModalTransitionStyle::CoverVertical };
    ModalPresentationStyle m_presentationStyle { ModalPresentationStyle::FullScreen };
    Appearance m_appearance { Appearance::Disappeared };
    bool m_appearanceAnimated { false };
    bool m_beingPresented { false };
    bool m_beingDismissed { false };
    bool m_movingToParent { false };
    bool m_movingFromParent { false };
    bool m_adjustsScrollViewInsets { true };
    bool m_hidesBottomBarWhenPushed { false };
    bool m_loadingView { false };
};

} // namespace qx
