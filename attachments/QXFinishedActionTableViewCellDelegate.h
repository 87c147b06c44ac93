#pragma once

#include <memory>

namespace qx {
class Button;
}
class QXFinishedActionTableViewCell;
class QXFileModel;

// What the action row under a finished file tells the screen that shows it.
class QXFinishedActionTableViewCellDelegate {
public:
    virtual ~QXFinishedActionTableViewCellDelegate() = default;
    // A button of the row was tapped; its tag says which (QXFinishedActionTableViewCell::Action).
    virtual void actionCellClickedButtonWithFileModel(QXFinishedActionTableViewCell&, qx::Button&, const std::shared_ptr<QXFileModel>&) = 0;
};
