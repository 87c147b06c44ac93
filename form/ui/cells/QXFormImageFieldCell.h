#pragma once

#include "attachments/QXPhotoAlbumViewDataSource.h"
#include "attachments/QXPhotoAlbumViewDelegate.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

class QXPhotoAlbumView;
namespace qx {
class Button;
}

// The picture field (7): a strip of thumbnails of the field's pictures, a tap on one opens the
// image browser there, and an add button (while the field may be edited) leads to the upload
// screen, by camera or by album. A camera-only field with a watermark first explains that the
// current place is needed, until the user declines further notices.
class QXFormImageFieldCell : public QXBaseFormFieldTableViewCell, public QXPhotoAlbumViewDataSource, public QXPhotoAlbumViewDelegate {
public:
    QXFormImageFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormImageFieldCell() override;

    std::string className() const override { return "QXFormImageFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void addImage();
    void actionSheetClickedButtonAtIndex(long index);

    long numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&) override;
    double widthForColumnAtIndex(long index) override;
    std::shared_ptr<qx::View> photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView&, long index) override;
    void photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index) override;

    std::shared_ptr<QXPhotoAlbumView> photoAlbumView();
    std::shared_ptr<qx::Button> addImageButton();

    // The pictures of the field's value: its list, or none.
    static qx::Value picturesOfField(const QXFormFieldCellModel&);

private:
    void presentUploadScreen(const std::string& openType);

    std::shared_ptr<QXPhotoAlbumView> m_photoAlbumView;
    std::shared_ptr<qx::Button> m_addImageButton;
};
