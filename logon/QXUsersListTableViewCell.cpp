/*
 * A table cell that swaps its delete button and remembers the current one for its owner.
 */
#include "logon/QXUsersListTableViewCell.h"

#include "platform/ui/Button.h"

using namespace qx;

QXUsersListTableViewCell::QXUsersListTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
}

QXUsersListTableViewCell::~QXUsersListTableViewCell() = default;

void QXUsersListTableViewCell::setDeleteButton(std::shared_ptr<Button> button)
{
    // Loops over a copy of the list, since removing a button changes the cell's own subviews.
    auto subviews = this->subviews();
    for (auto& subview : subviews) {
        if (std::dynamic_pointer_cast<Button>(subview))
            subview->removeFromSuperview();
    }
    if (button)
        addSubview(button);
    m_deleteButton = std::move(button);
}
