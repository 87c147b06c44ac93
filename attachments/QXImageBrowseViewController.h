#pragma once

#include "attachments/QXImageBrowseType.h"
#include "attachments/QXPhotoAlbumViewDataSource.h"
#include "attachments/QXPhotoAlbumViewDelegate.h"
#include "platform/base/Value.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <vector>

class QXAttachmentsModel;
class QXImageMessageFile;
class QXLocalImageModel;
class QXPhotoAlbumView;
namespace qx {
class Button;
class Label;
class View;
}

// The one full-screen image viewer, presented modally: a paging strip of zoomable pictures on
// black. The browse type (QXImageBrowseType) says what the pictures are. For a picture field's
// files a tap shows or hides the bars while the field may be edited, and the actions bar then
// offers to delete the picture on the server; every other tap closes the browser.
class QXImageBrowseViewController : public qx::ViewController,
                                    public QXPhotoAlbumViewDataSource,
                                    public QXPhotoAlbumViewDelegate,
                                    public qx::ActionSheetDelegate {
public:
    QXImageBrowseViewController();
    ~QXImageBrowseViewController() override;

    std::string className() const override { return "QXImageBrowseViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The caller's list as it keeps it (for a picture field, the field's value).
    const qx::Value& dataSourceArray() const { return m_dataSourceArray; }
    void setDataSourceArray(qx::Value value) { m_dataSourceArray = std::move(value); }
    // The pictures by kind: attachment records (a field's files, report pictures, a portrait), album
    // photos or image messages. Records not given are made from the list's dictionaries.
    void setAttachments(std::vector<std::shared_ptr<QXAttachmentsModel>> attachments) { m_attachments = std::move(attachments); }
    const std::vector<std::shared_ptr<QXAttachmentsModel>>& attachments() const { return m_attachments; }
    void setLocalImages(std::vector<std::shared_ptr<QXLocalImageModel>> images) { m_localImages = std::move(images); }
    void setImageMessages(std::vector<std::shared_ptr<QXImageMessageFile>> messages) { m_imageMessages = std::move(messages); }
    int64_t firstIndex() const { return m_firstIndex; }
    void setFirstIndex(int64_t index) { m_firstIndex = index; }
    QXImageBrowseType imageBrowseType() const { return m_imageBrowseType; }
    void setImageBrowseType(QXImageBrowseType type) { m_imageBrowseType = type; }
    std::shared_ptr<QXAttachmentsModel> currentAttachmentsModel() const { return m_currentAttachmentsModel.lock(); }

    void exitAction(qx::Button*);
    void showImageList();
    void deleteAction();
    void actionSheetClickedButtonAtIndex(qx::ActionSheet&, long index) override;
    // The server deleted the picture on screen: it leaves the list and the strip.
    void reDownloadImages();
    // The server deleted that picture: it leaves the list and the strip; "删除成功！" shows when the
    // server answered the deletion.
    void removeDeletedPicture(const std::shared_ptr<QXAttachmentsModel>& record, bool deletionAnswered);

    long numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&) override;
    double widthForColumnAtIndex(long index) override;
    std::shared_ptr<qx::View> photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView&, long index) override;
    void photoAlbumViewDidShowCellAtIndex(QXPhotoAlbumView&, long index) override;
    void photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index) override;

    const std::shared_ptr<QXPhotoAlbumView>& photoAlbumView() const { return m_photoAlbumView; }
    const std::shared_ptr<qx::View>& captionBar() const { return m_captionBar; }
    const std::shared_ptr<qx::View>& actionsBar() const { return m_actionsBar; }
    const std::shared_ptr<qx::Label>& captionLabel() const { return m_captionLabel; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    // Whether the bars are out of sight (the navigation bar hidden).
    bool barsHidden() const { return m_barsHidden; }

private:
    void createUI();
    std::shared_ptr<QXPhotoAlbumView> photoAlbumViewMade();
    std::shared_ptr<qx::View> captionBarMade();
    std::shared_ptr<qx::View> actionsBarMade();
    std::shared_ptr<qx::Button> deleteButtonMade();
    std::shared_ptr<QXAttachmentsModel> attachmentAt(long index) const;
    // Whether the pictures are a picture field's files, which have the bars and may be deleted.
    bool showsFieldFiles() const;
    void layoutBars(bool hidden);
    size_t count() const;

    qx::Value m_dataSourceArray;
    std::vector<std::shared_ptr<QXAttachmentsModel>> m_attachments;
    std::vector<std::shared_ptr<QXLocalImageModel>> m_localImages;
    std::vector<std::shared_ptr<QXImageMessageFile>> m_imageMessages;
    std::weak_ptr<QXAttachmentsModel> m_currentAttachmentsModel;
    QXImageBrowseType m_imageBrowseType { QXImageBrowseType::FieldCell };
    int64_t m_firstIndex { 0 };
    std::shared_ptr<QXPhotoAlbumView> m_photoAlbumView;
    std::shared_ptr<qx::View> m_captionBar;
    std::shared_ptr<qx::View> m_actionsBar;
    std::shared_ptr<qx::Label> m_captionLabel;
    std::shared_ptr<qx::Button> m_deleteButton;
    bool m_barsHidden { true };
    bool m_appearedOnce { false };
};
