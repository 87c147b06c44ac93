/*
 * Sets up the table and portrait header for a screen and returns both. The header is not put into
 * the table here; that is left to the caller.
 */
#include "me/QXPortraitScreenLayout.h"

#include "foundation/QXColorMaker.h"
#include "me/QXPortraitHeaderView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

using namespace qx;

QXPortraitScreenLayout QXPortraitScreenLayout::install(ViewController& screen, const std::string& backgroundImageName, double bottomIndicatorInset,
    QXImageView::Action portraitTapped)
{
    screen.view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));

    auto table = std::make_shared<TableView>(screen.view()->bounds());
    table->setBackgroundColor(Color::clearColor());
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table->setTableFooterView(std::make_shared<View>());
    table->setScrollIndicatorInsets(EdgeInsets(0, 0, bottomIndicatorInset, -3));
    // This needs a screen already held by a shared_ptr, so it cannot run from the screen's
    // constructor. Either cast below yields null if the screen lacks that interface.
    auto self = screen.shared_from_this();
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(self));
    table->setTableDelegate(std::dynamic_pointer_cast<TableViewDelegate>(self));
    screen.view()->addSubview(table);

    // The width comes from the main screen, not from the view's bounds.
    auto header = QXPortraitHeaderView::create(Screen::mainScreen().size().width, backgroundImageName);
    header->portraitImageView()->addActionForTouchUpInside(std::move(portraitTapped));
    return { table, header };
}
