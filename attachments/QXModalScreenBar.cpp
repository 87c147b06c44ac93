/*
 * Finds the screen's custom navigation bar, or makes and records one, and then gives it a left
 * button that dismisses the screen.
 */
#include "attachments/QXModalScreenBar.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

using namespace qx;

void addModalScreenBar(ViewController& screen)
{
    auto bar = customNavigationBar(screen);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(screen);
        setCustomNavigationBar(screen, bar);
    }
    // The button's handler keeps only a weak pointer, so the bar's button does not hold alive the
    // screen it closes.
    std::weak_ptr<ViewController> weakScreen = qx::sharedFrom(&screen);
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, &screen, qx::weakLambda(weakScreen, [](ViewController& screen, Control&) {
        screen.dismissViewControllerAnimated(true);
    }));
    bar->setLeftButton(close);
}
