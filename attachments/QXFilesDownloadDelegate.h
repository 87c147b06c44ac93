#pragma once

#include "platform/net/HTTPRequest.h"

// What the download queue tells the screen that shows it. Both operations are optional.
class QXFilesDownloadDelegate {
public:
    virtual ~QXFilesDownloadDelegate() = default;

    // The request was made, received bytes, was cancelled or failed: its row shows it anew.
    virtual void updateCellProgress(const qx::HTTPRequest::Pointer&) { }
    // A download finished and its record went to the finished list: both lists show anew.
    virtual void finishedDownload() { }
};
