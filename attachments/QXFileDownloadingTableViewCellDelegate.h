#pragma once

class QXFileDownloadingTableViewCell;

// What a queued download row tells the screen that shows it.
class QXFileDownloadingTableViewCellDelegate {
public:
    virtual ~QXFileDownloadingTableViewCellDelegate() = default;
    // The row's download was deleted from the queue: the screen shows the list anew.
    virtual void downloadingCellCancelRequest(QXFileDownloadingTableViewCell&) = 0;
};
