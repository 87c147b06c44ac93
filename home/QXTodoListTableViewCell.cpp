/*
 * Wraps one workflow row view in a table cell, keeping a weak reference to the item and passing
 * each refresh on to the view, which is made once and then reused.
 */
#include "home/QXTodoListTableViewCell.h"

#include "home/QXTodoListCellContentView.h"
#include "platform/ui/Screen.h"
#include "workflow/QXWFListCellModel.h"

using namespace qx;

QXTodoListTableViewCell::QXTodoListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Color::clearColor());
    setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

QXTodoListTableViewCell::~QXTodoListTableViewCell() = default;

std::shared_ptr<QXTodoListCellContentView> QXTodoListTableViewCell::customContentView()
{
    if (!m_customContentView) {
        auto item = wfListModel();
        // The default height serves when no item is held or its owner has let it go.
        double height = item ? item->todoListHeight() : QXWFListCellModel::defaultTodoListHeight;
        m_customContentView = std::make_shared<QXTodoListCellContentView>(Rect(0, 0, Screen::mainScreen().size().width, height));
        // In the content view, so that its portrait takes taps above what the row lays out.
        contentView()->addSubview(m_customContentView);
    }
    return m_customContentView;
}

void QXTodoListTableViewCell::refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>& item)
{
    // Held first, because the first customContentView call reads the height from it; the other way
    // round, the view would be made at the default height.
    m_wfListModel = item;
    customContentView()->refreshWithWFListCellModel(item);
}
