/*
 * Pushes a user's information page, with animation, onto the navigation stack of the session's
 * current screen.
 */
#include "home/QXHomeScreenParts.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXUserInfoViewController.h"
#include "net/QXSessionState.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

void pushUserInfoOfUser(const qx::Value& userId)
{
    auto current = QXSessionState::shared().currentViewController();
    auto* navigation = current ? current->navigationController() : nullptr;
    // Without a current screen, or with one outside a navigation controller, the call does
    // nothing.
    if (!navigation)
        return;
    auto page = std::make_shared<QXUserInfoViewController>();
    // Set before the push, so the page knows its user when it loads.
    page->setUserId(userId);
    navigation->pushViewController(page, true);
}
