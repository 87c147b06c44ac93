#pragma once

class QXUploadImageViewCell;

// What the photo upload screen hears from a photo's cell; every operation is optional.
class QXUploadImageViewCellDelegate {
public:
    virtual ~QXUploadImageViewCellDelegate() = default;
    // The cell's post has ended; YES only when the server or storage service took the photo.
    virtual void uploadImageViewUploadDoneWithResult(QXUploadImageViewCell&, bool) { }
    virtual void uploadImageViewTouchedUpInside(QXUploadImageViewCell&) { }
    virtual void uploadImageViewDeleted(QXUploadImageViewCell&) { }
};
