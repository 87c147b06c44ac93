#pragma once

#include <memory>

namespace qx {
class Button;
}
class QXAttachmentsActionTableViewCell;
class QXAttachmentsModel;

// What the action row of the attachment list tells its screen.
class QXAttachmentsActionTableViewCellDelegate {
public:
    virtual ~QXAttachmentsActionTableViewCellDelegate() = default;
    // A button was tapped; its tag says which (QXAttachmentsActionTableViewCell::Action).
    virtual void actionCellClickedButtonWithAttachmentsModel(QXAttachmentsActionTableViewCell&, qx::Button&, const std::shared_ptr<QXAttachmentsModel>&) = 0;
};
