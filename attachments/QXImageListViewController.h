#pragma once

#include "attachments/QXImageFieldTableViewCellDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXFormFieldCellModel;
namespace qx {
class Button;
}

// All pictures of one picture field as a grid, four to a row. A tap opens a picture in the image
// browser; while the field may be edited, the bottom button adds photos through the upload screen
// and the trash button switches to delete mode, where taps mark pictures and the bottom button
// deletes the marked ones on the server after a confirmation.
class QXImageListViewController : public qx::ViewController, public QXImageFieldTableViewCellDelegate {
public:
    QXImageListViewController();
    ~QXImageListViewController() override;

    std::string className() const override { return "QXImageListViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<QXFormFieldCellModel> pictureFieldModel() const { return m_pictureFieldModel.lock(); }
    void setPictureFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_pictureFieldModel = field; }

    // Called after the list has closed (the image browser that opened it closes with it).
    void setClosedBlock(std::function<void()> block) { m_closedBlock = std::move(block); }
    void backAction();
    void beginDeleting();
    void endDeleting();
    void actionButtonClicked();
    void reloadTableView();
    // Cuts the field's pictures into rows of four.
    void packageData();
    // Reads the field's pictures again from the server after a deletion.
    void reDownloadImages();
    // The field takes its pictures as the server lists them, and the grid shows them.
    void showFieldList(const std::shared_ptr<QXFormFieldCellModel>& field, const qx::Value& list);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    void didSelectedImageWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>&, const qx::Rect& frameInWindw, bool isDeleting) override;

    bool isDeleting() const { return m_isDeleting; }
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& selectedImagesArray() const { return m_selectedImagesArray; }
    const std::vector<std::vector<std::shared_ptr<QXAttachmentsModel>>>& rows() const { return m_rows; }
    std::shared_ptr<qx::Button> actionButton();
    std::shared_ptr<qx::Button> cancelButton();
    const std::shared_ptr<qx::Button>& trashButton() const { return m_trashButton; }

private:
    void presentUploadScreen(const std::string& openType, qx::ViewController& from);
    void addImages();

    std::vector<std::shared_ptr<QXAttachmentsModel>> m_selectedImagesArray;
    bool m_isDeleting { false };
    std::weak_ptr<QXFormFieldCellModel> m_pictureFieldModel;
    std::shared_ptr<qx::Button> m_actionButton;
    std::shared_ptr<qx::Button> m_cancelButton;
    std::shared_ptr<qx::Button> m_trashButton;
    std::vector<std::vector<std::shared_ptr<QXAttachmentsModel>>> m_rows;
    qx::Subscription m_reloadObserver;
    std::function<void()> m_closedBlock;
};
