#pragma once

#include <memory>

class QXAttachmentsListTableViewCell;
class QXAttachmentsModel;

// What a file row of the attachment list tells its screen.
class QXAttachmentsListTableViewCellDelegate {
public:
    virtual ~QXAttachmentsListTableViewCellDelegate() = default;
    // The arrow was tapped; the record's selection flag is already flipped.
    virtual void attachmentsCellShowActionCellWithAttachmentsModel(QXAttachmentsListTableViewCell&, const std::shared_ptr<QXAttachmentsModel>&) = 0;
};
