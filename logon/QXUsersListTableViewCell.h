#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

namespace qx {
class Button;
}

// A row of the log-on screen's drop-down lists: a subtitle cell with an optional delete button.
class QXUsersListTableViewCell : public qx::TableViewCell {
public:
    QXUsersListTableViewCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXUsersListTableViewCell() override;

    std::string className() const override { return "QXUsersListTableViewCell"; }

    std::shared_ptr<qx::Button> deleteButton() const { return m_deleteButton; }
    // Removes every button the cell holds before adding the new one, so a reused row never keeps a
    // delete button it should not have; none removes the row's button.
    void setDeleteButton(std::shared_ptr<qx::Button>);

private:
    std::shared_ptr<qx::Button> m_deleteButton;
};
