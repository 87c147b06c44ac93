#pragma once

#include "platform/ui/TableViewCell.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qx {
class Button;
}
class QXAttachmentsActionTableViewCellDelegate;
class QXAttachmentsModel;

// The row that folds out under a file of the attachment list: open it elsewhere (once downloaded),
// download it, open the download manager, delete it on the server.
class QXAttachmentsActionTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "actionCellId";
    enum Action : int64_t {
        ActionOpenWith = 0,
        ActionDownload = 1,
        ActionDownloadManager = 2,
        ActionDelete = 3,
    };

    QXAttachmentsActionTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXAttachmentsActionTableViewCell() override;

    std::string className() const override { return "QXAttachmentsActionTableViewCell"; }

    // "打开方式" is enabled only while the record's local copy exists.
    void refreshWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>&);
    void onActionButtonClicked(qx::Button&);

    const std::array<std::shared_ptr<qx::Button>, 4>& buttonsArray() const { return m_buttonsArray; }
    std::shared_ptr<QXAttachmentsModel> attachmentsModel() const { return m_attachmentsModel.lock(); }
    void setDelegate(std::weak_ptr<QXAttachmentsActionTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::array<std::shared_ptr<qx::Button>, 4> m_buttonsArray;
    std::weak_ptr<QXAttachmentsModel> m_attachmentsModel;
    std::weak_ptr<QXAttachmentsActionTableViewCellDelegate> m_delegate;
};
