#pragma once

#include "attachments/QXAttachmentsActionTableViewCellDelegate.h"
#include "attachments/QXAttachmentsListTableViewCellDelegate.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class TableView;
}
class QXAttachmentsModel;
class QXFormFieldCellModel;

// The files of one attachment field of a saved form instance, or of one article. A document opens
// in the attachment viewer, any other file is queued for download; the action row under a file
// opens it elsewhere, downloads it, opens the download manager or deletes it on the server; the
// more menu deletes in a batch (editable fields only), downloads all, or opens the manager.
//
// The rows are the screen's own list of the records the caller hands over, with a null entry after
// the record whose action row is open; the caller's list (a field's value) is never changed.
class QXAttachmentsListViewController : public qx::ViewController,
                                        public QXAttachmentsListTableViewCellDelegate,
                                        public QXAttachmentsActionTableViewCellDelegate {
public:
    enum AttachmentsType : int64_t {
        AttachmentsTypeFormField = 0,
        AttachmentsTypeArticle = 1,
    };
    static constexpr double batchBarSeconds = 0.4;

    QXAttachmentsListViewController();
    ~QXAttachmentsListViewController() override;

    std::string className() const override { return "QXAttachmentsListViewController"; }

    void setAttechmentsType(int64_t type) { m_attechmentsType = type; }
    int64_t attechmentsType() const { return m_attechmentsType; }
    void setAttachmentsFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_attachmentsFieldModel = field; }
    std::shared_ptr<QXFormFieldCellModel> attachmentsFieldModel() const { return m_attachmentsFieldModel.lock(); }
    void setAttachments(std::vector<std::shared_ptr<QXAttachmentsModel>>);
    // An article's list: told of the records whose files the server deleted, whether or not the
    // screen is still open when it learns of it (its article page keeps its own list of them).
    using ArticleAttachmentsDeletedBlock = std::function<void(const std::vector<std::shared_ptr<QXAttachmentsModel>>& deleted)>;
    void setArticleAttachmentsDeletedBlock(ArticleAttachmentsDeletedBlock block) { m_articleAttachmentsDeleted = std::move(block); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;

    void attachmentsCellShowActionCellWithAttachmentsModel(QXAttachmentsListTableViewCell&, const std::shared_ptr<QXAttachmentsModel>&) override;
    void actionCellClickedButtonWithAttachmentsModel(QXAttachmentsActionTableViewCell&, qx::Button&, const std::shared_ptr<QXAttachmentsModel>&) override;

    void showMoreActionMenu(qx::Button*);
    void deleteAttachmentsList();
    void beginDelete();
    void endDelete();
    void removeActionCell();
    void downloadAll();
    void showDownloadManager();
    void onDeleteButtonClicked();
    void onCancelButtonClicked();
    void openDocumentWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>&);
    void openWithOtherInstalledApp();
    void deleteFormAttachments(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);
    void deleteArticleAttachments(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);

    // The records shown, without the action-row entry.
    std::vector<std::shared_ptr<QXAttachmentsModel>> attachments() const;
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& rows() const { return m_rows; }
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& selectedListModelArray() const { return m_selectedListModelArray; }
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }
    const std::shared_ptr<qx::View>& cellDeleteControlView() const { return m_cellDeleteControlView; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<qx::Button>& moreButton() const { return m_moreButton; }
    const std::shared_ptr<QXAttachmentsModel>& selectedModel() const { return m_selectedModel; }
    std::shared_ptr<qx::TableView> table() const;

private:
    void creatUI();
    void queueWithHint(std::function<void()> queue);
    void updateDeleteButtonTitle();
    void askThenRun(const std::string& title, const std::string& message, std::function<void()> onConfirm, std::function<void()> always = nullptr);
    // The rows of files the server deleted leave the list.
    void removeRows(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);

    std::vector<std::shared_ptr<QXAttachmentsModel>> m_rows;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_selectedListModelArray;
    std::vector<qx::PopupMenuItem> m_menuItems;
    std::shared_ptr<qx::View> m_cellDeleteControlView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Button> m_moreButton;
    std::shared_ptr<QXAttachmentsModel> m_selectedModel;
    int64_t m_attechmentsType { AttachmentsTypeFormField };
    std::weak_ptr<QXFormFieldCellModel> m_attachmentsFieldModel;
    std::weak_ptr<QXAttachmentsModel> m_attachmentsModel;
    ArticleAttachmentsDeletedBlock m_articleAttachmentsDeleted;
};
