#pragma once

#include "platform/net/HTTPRequest.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class Label;
}
class QXFileDownloadingTableViewCellDelegate;
class QXFileModel;
class QXLabel;

// A row of the download manager's queued list: the file's kind with a pause or resume button, its
// name, how much of it is here, its state and a delete button. The row acts on the queue itself.
class QXFileDownloadingTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "DownloadingCell";

    QXFileDownloadingTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXFileDownloadingTableViewCell() override;

    std::string className() const override { return "QXFileDownloadingTableViewCell"; }

    // Shows a request of the queue's list and its record. A request without a record keeps the
    // record shown before.
    void refreshWithModel(const qx::HTTPRequest::Pointer&);
    // The taps: pause or resume, and delete.
    void operateTask(qx::Button&);
    void deleteRequest(qx::Button&);

    const std::shared_ptr<qx::Button>& operateButton() const { return m_operateButton; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<QXLabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::Label>& progressLabel() const { return m_progressLabel; }
    const std::shared_ptr<qx::Label>& statusLabel() const { return m_statusLabel; }
    const std::shared_ptr<QXFileModel>& fileModel() const { return m_fileModel; }
    const qx::HTTPRequest::Pointer& request() const { return m_request; }
    void setRequest(qx::HTTPRequest::Pointer request) { m_request = std::move(request); }
    std::shared_ptr<QXFileDownloadingTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXFileDownloadingTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    // Whether the row shows its download as running ("正在下载"); what a tap does follows it.
    bool showsRunning() const { return m_showsRunning; }

private:
    std::shared_ptr<qx::Button> m_operateButton;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<QXLabel> m_titleLabel;
    std::shared_ptr<qx::Label> m_progressLabel;
    std::shared_ptr<qx::Label> m_statusLabel;
    std::shared_ptr<QXFileModel> m_fileModel;
    qx::HTTPRequest::Pointer m_request;
    std::weak_ptr<QXFileDownloadingTableViewCellDelegate> m_delegate;
    bool m_showsRunning { false };
};
