#include "home/QXHomeScreenParts.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<QXCustomNavigationBar> ownBarWithTable(qx::ViewController& screen)
{
    auto bar = customNavigationBar(screen);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(screen);
        setCustomNavigationBar(screen, bar);
    }
    if (!tableView(screen) && isNeedTableView(screen))
        bar->addTabelViewAndSetTabelViewDelegate(screen);
    return bar;
}
