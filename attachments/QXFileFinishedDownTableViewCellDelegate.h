#pragma once

#include <memory>

class QXFileFinishedDownTableViewCell;
class QXFileModel;

// What a finished file row tells the screen that shows it.
class QXFileFinishedDownTableViewCellDelegate {
public:
    virtual ~QXFileFinishedDownTableViewCellDelegate() = default;
    // The row's arrow was tapped; the record's selection flag is already toggled, so it says whether
    // the action row opens or closes.
    virtual void finishedCellShowActionButtonWithFileModel(QXFileFinishedDownTableViewCell&, const std::shared_ptr<QXFileModel>&) = 0;
};
