#pragma once

#include "net/QXOutcome.h"

class QXUploadImageViewCell;

// What the photo upload screen hears from a photo's cell; every operation is optional.
class QXUploadImageViewCellDelegate {
public:
    virtual ~QXUploadImageViewCellDelegate() = default;
    // The cell's post has ended; succeeded only when the server or storage service took the photo.
    // Otherwise: failed when nothing was sent (no valid token, no readable photo), refused when the
    // server or storage service answered no, or the upload's own failure when no answer came.
    virtual void uploadImageViewUploadDoneWithOutcome(QXUploadImageViewCell&, const QXOutcome&) { }
    virtual void uploadImageViewTouchedUpInside(QXUploadImageViewCell&) { }
    virtual void uploadImageViewDeleted(QXUploadImageViewCell&) { }
};
