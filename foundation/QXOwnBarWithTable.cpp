#include "foundation/QXOwnBarWithTable.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<QXCustomNavigationBar> ownBar(qx::ViewController& screen)
{
    auto bar = customNavigationBar(screen);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(screen);
        setCustomNavigationBar(screen, bar);
    }
    return bar;
}

std::shared_ptr<QXCustomNavigationBar> ownBarWithTable(qx::ViewController& screen)
{
    auto bar = ownBar(screen);
    if (!tableView(screen) && isNeedTableView(screen))
        bar->addTabelViewAndSetTabelViewDelegate(screen);
    // The table reaches under the bar; its content starts below it, as the platform places a
    // scroll view's content at the top of its inset.
    if (auto table = tableView(screen); table && table->contentOffset().y == 0)
        table->setContentOffset(qx::Point(0, -table->contentInset().top));
    return bar;
}
