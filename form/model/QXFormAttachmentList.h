#pragma once

#include "platform/base/Value.h"

#include <functional>

// Asks the server for the attachment list of one field of one instance ("getFileAttachments"). The
// block gets the list of attachment dictionaries and YES, or none and NO on any failure; it runs on
// the main queue.
void requestFormAttachmentList(const qx::Value& formTplId, const qx::Value& instanceId, const qx::Value& fieldName,
    std::function<void(const qx::Value& list, bool success)> done);
