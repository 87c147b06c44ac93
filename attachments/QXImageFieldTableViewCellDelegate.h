#pragma once

#include "platform/gfx/Geometry.h"

#include <memory>

class QXAttachmentsModel;

// What a row of the image list tells the list: a thumbnail was tapped, where it is in the window,
// and whether the row is in delete mode.
class QXImageFieldTableViewCellDelegate {
public:
    virtual ~QXImageFieldTableViewCellDelegate() = default;
    virtual void didSelectedImageWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>&, const qx::Rect& frameInWindw, bool isDeleting) = 0;
};
