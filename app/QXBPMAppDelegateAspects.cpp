/*
 * Gives every screen its common behaviour through hooks on view controller and navigation
 * operations. Loading a screen adds the custom navigation bar, appearing makes it the current
 * screen and decides on the tab bar, and leaving it cancels requests and detaches its table. The
 * scroll hooks pass their events to the delegate's scroll methods, which keep a dragging flag and
 * a last offset on each screen and hide or show the tab bar from them. The hooks must be installed
 * before the first screen loads.
 */
#include "app/QXBPMAppDelegate.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXLogonViewController.h"
#include "platform/net/HTTPClient.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <any>
#include <utility>

using namespace qx;

namespace {

// One function for the whole process, independent of any delegate. It is empty until a provider
// sets it, so the caller tests it before the call.
std::function<void()>& inputPanelBusyReset()
{
    static std::function<void()> reset;
    return reset;
}

// The registry passes the object untyped. The cast is valid only for hooks whose object was stored
// as a ViewController, which the navigation hook below relies on too before its dynamic_cast.
ViewController& screenOf(const HookRegistry::Invocation& invocation)
{
    return *static_cast<ViewController*>(invocation.object);
}

// The scroll hooks receive the scroll view, and the end of a drag also whether a glide follows.
ScrollView* scrollViewOf(const HookRegistry::Invocation& invocation)
{
    // The pointer form of any_cast answers null for another type instead of throwing, so both
    // argument shapes can be tried in turn. An unknown shape gives null and the scroll hook skips
    // its body.
    if (auto* view = std::any_cast<ScrollView*>(&invocation.arguments))
        return *view;
    if (auto* pair = std::any_cast<std::pair<ScrollView*, bool>>(&invocation.arguments))
        return pair->first;
    return nullptr;
}

} // namespace

void QXBPMAppDelegate::setInputPanelBusyReset(std::function<void()> reset)
{
    inputPanelBusyReset() = std::move(reset);
}

void QXBPMAppDelegate::initAspectsMethods()
{
    // The stored tokens double as the "already installed" mark; a second installation would run
    // each hook body twice per event.
    if (!m_hooks.empty())
        return;
    auto& hooks = HookRegistry::shared();
    // The hooks capture the delegate weakly: it outlives every screen, but a test may drop it.
    std::weak_ptr<QXBPMAppDelegate> weakSelf = weak_from_this();

    // Neither source has a token in m_hooks, so the destructor does not withdraw them.
    QXProgressHUD::setCurrentViewControllerSource(qx::weakLambda(this, [](QXBPMAppDelegate& self) -> std::shared_ptr<ViewController> {
        return self.currentViewController();
    }));
    QXCustomNavigationBar::setFirstShowFlagsSource(qx::weakLambda(this, [](QXBPMAppDelegate& self) -> Value {
        return self.pageFirstShowDic();
    }));

    m_hooks.push_back(hooks.addAfter("ViewController", "viewDidLoad", [](HookRegistry::Invocation& invocation) {
        auto& screen = screenOf(invocation);
        // Marks the time from loading to appearing: the viewDidAppear hook clears it again for the
        // application's own screens.
        setIsPresented(screen, true);
        // A screen with a hidden bar keeps its own insets and background, so the flag has to be
        // set before the view loads.
        if (isHiddeNavigationBar(screen))
            return;
        screen.setAutomaticallyAdjustsScrollViewInsets(false);
        screen.view()->setBackgroundColor(Color::whiteColor());
        setCustomNavigationBar(screen, QXUIFactory::addCustomNavigationBarFormViewController(screen));
    }));

    // The body also runs without a delegate and tests self where it needs one: visibility,
    // analytics and the slide-back setting still work, while the tab bar and the current screen
    // are left alone.
    m_hooks.push_back(hooks.addAfter("ViewController", "viewDidAppear", qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXBPMAppDelegate>& self, HookRegistry::Invocation& invocation) {
        auto& screen = screenOf(invocation);
        setIsVisible(screen, true);
        if (!isHiddeNavigationBar(screen)) {
            Analytics::shared().pageBegin(screen.className());
            // The navigation controller is shared by the screens on its stack, so the setting is
            // made anew at each appearance; otherwise the previous screen's choice would carry
            // over.
            if (auto* navigation = dynamic_cast<QXNavigationController*>(screen.navigationController())) {
                if (forbidNavSlideBack(screen))
                    navigation->forbidSlideBack();
                else
                    navigation->allowedSlideBack();
            }
        }
        // Other controllers stop here: they neither become the current screen nor move the tab
        // bar.
        if (!isOwnScreen(screen))
            return;
        if (self) {
            if (auto root = self->rootViewController()) {
                if (isTabRootClassName(screen.className()))
                    root->showCustomTabbar();
                else
                    root->hideCustomTabbar();
            }
            self->setCurrentViewController(screen.weak_from_this().lock());
        }
        setIsPresented(screen, false);
    })));

    m_hooks.push_back(hooks.addAfter("ViewController", "viewDidDisappear", [](HookRegistry::Invocation& invocation) {
        auto& screen = screenOf(invocation);
        setIsVisible(screen, false);
        if (!isHiddeNavigationBar(screen))
            Analytics::shared().pageEnd(screen.title());
        if (inputPanelBusyReset())
            inputPanelBusyReset()();
    }));

    m_hooks.push_back(hooks.addBefore("ViewController", "dismissViewControllerAnimated", qx::weakLambda(this, [](QXBPMAppDelegate& self, HookRegistry::Invocation& invocation) {
        self.leaveScreen(screenOf(invocation));
    })));

    // Runs before the pop, while the top controller is still the one being left; afterwards it
    // would be the screen beneath.
    m_hooks.push_back(hooks.addBefore("NavigationController", "popViewControllerAnimated", qx::weakLambda(weakSelf, [](QXBPMAppDelegate& self, HookRegistry::Invocation& invocation) {
        auto* navigation = dynamic_cast<NavigationController*>(&screenOf(invocation));
        if (!navigation)
            return;
        if (auto top = navigation->topViewController())
            self.leaveScreen(*top);
    })));

    // The reference capture serves only the registrations in this method. The registered hook
    // holds its own copy of the body and so can outlive this call.
    auto addScrollHook = [&](const char* operation, std::function<void(QXBPMAppDelegate&, ViewController&, ScrollView&, const std::any&)> body) {
        m_hooks.push_back(hooks.addAfter("ViewController", operation, qx::weakOrNull(weakSelf, [body](const std::shared_ptr<QXBPMAppDelegate>& self, HookRegistry::Invocation& invocation) {
            auto* scrollView = scrollViewOf(invocation);
            if (self && scrollView)
                body(*self, screenOf(invocation), *scrollView, invocation.arguments);
        })));
    };
    addScrollHook("scrollViewWillBeginDragging", [](QXBPMAppDelegate& self, ViewController& screen, ScrollView& scrollView, const std::any&) {
        self.scrollViewWillBeginDragging(screen, scrollView);
    });
    addScrollHook("scrollViewDidScroll", [](QXBPMAppDelegate& self, ViewController& screen, ScrollView& scrollView, const std::any&) {
        self.scrollViewDidScroll(screen, scrollView);
    });
    addScrollHook("scrollViewDidEndDragging", [](QXBPMAppDelegate& self, ViewController& screen, ScrollView& scrollView, const std::any& arguments) {
        // The flag is the pair's second half; a bare scroll view counts as no glide.
        auto* pair = std::any_cast<std::pair<ScrollView*, bool>>(&arguments);
        self.scrollViewDidEndDragging(screen, scrollView, pair && pair->second);
    });
    addScrollHook("scrollViewDidEndDecelerating", [](QXBPMAppDelegate& self, ViewController& screen, ScrollView& scrollView, const std::any&) {
        self.scrollViewDidEndDecelerating(screen, scrollView);
    });
}

void QXBPMAppDelegate::leaveScreen(ViewController& screen)
{
    // This cancels every request of the shared client, not just this screen's, so it happens only
    // for screens that ask for it and show a bar.
    if (isNeedCancelAllRequest(screen) && !isHiddeNavigationBar(screen))
        HTTPClient::shared().cancelAllRequests();
    // The table is detached so that it no longer calls back into a screen that is going away.
    if (auto table = tableView(screen)) {
        table->setDataSource({});
        table->setTableDelegate({});
    }
}

void QXBPMAppDelegate::scrollViewWillBeginDragging(ViewController& screen, ScrollView& scrollView)
{
    auto table = tableView(screen);
    // Only the screen's registered table starts a drag, and only where the tab bar animation is
    // on. Without the flag set here, scrollViewDidScroll() does nothing.
    if (table.get() != &scrollView || !animationForTabBar(screen))
        return;
    setIsDraging(screen, true);
    setLasetContentOffsetY(screen, static_cast<float>(scrollView.contentOffset().y));
}

void QXBPMAppDelegate::scrollViewDidScroll(ViewController& screen, ScrollView& scrollView)
{
    if (!isDraging(screen))
        return;
    float offset = static_cast<float>(scrollView.contentOffset().y);
    if (auto root = rootViewController()) {
        // Compares with the previous event, not with the start of the drag: from 100 to 130 hides
        // the bar, then 130 to 120 shows it. An unchanged offset shows it too.
        if (offset > lasetContentOffsetY(screen))
            root->hideCustomTabbar();
        else
            root->showCustomTabbar();
    }
    setLasetContentOffsetY(screen, offset);
}

void QXBPMAppDelegate::scrollViewDidEndDragging(ViewController& screen, ScrollView&, bool)
{
    // Cleared whether or not a glide follows, so movement after the finger lifts no longer
    // switches the tab bar.
    setIsDraging(screen, false);
}

void QXBPMAppDelegate::scrollViewDidEndDecelerating(ViewController& screen, ScrollView& scrollView)
{
    // Offsets are not recorded during the glide, so the resting position is taken here.
    if (tableView(screen).get() == &scrollView)
        setLasetContentOffsetY(screen, static_cast<float>(scrollView.contentOffset().y));
}
