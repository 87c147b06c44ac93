/*
 * Shows a field's pictures as a strip of thumbnails and leads to the screens that browse them or
 * add more. Binding a field places the strip and the add button and reloads the strip, which then
 * asks this cell, as its data source, for the count, widths and views. A tap on a thumbnail opens
 * the browser, while the add button goes through addImage, which picks between the camera path and
 * a choice sheet. Both ways of adding end in presentUploadScreen, which hands the field model to
 * the upload screen.
 */
#include "form/ui/cells/QXFormImageFieldCell.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXImageViewAutoFitImageSize.h"
#include "attachments/QXPhotoAlbumView.h"
#include "attachments/QXPhotoAlbumViewCell.h"
#include "attachments/QXUploadImageViewController.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "net/QXSessionState.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {


// The sheet holds its delegate weakly; this one lives until a button is tapped.
class SheetHandler : public ActionSheetDelegate {
public:
    // The cell is held weakly, so an open sheet does not keep it alive, and a tap after the cell
    // has gone does nothing.
    explicit SheetHandler(std::weak_ptr<QXFormImageFieldCell> cell)
        : m_cell(std::move(cell))
    {
    }
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) override
    {
        // Resetting self drops the reference that kept this object alive. The local copy holds it
        // until the method returns, as m_cell is still needed below.
        auto keep = self;
        self.reset();
        // The buttons are known by their titles: "拍照" 0, "从手机相册选择" 1, "取消" 2.
        std::string title = sheet.buttonTitleAtIndex(index);
        // A title matching neither choice becomes 2, which the cell ignores, so cancelling needs
        // no case of its own.
        long code = title == "拍照" ? 0 : (title == "从手机相册选择" ? 1 : 2);
        if (auto cell = m_cell.lock())
            cell->actionSheetClickedButtonAtIndex(code);
    }
    // Owns the object itself on purpose. The cycle is set up in addImage and broken when a button
    // is tapped.
    std::shared_ptr<SheetHandler> self;

private:
    std::weak_ptr<QXFormImageFieldCell> m_cell;
};

} // namespace

QXFormImageFieldCell::QXFormImageFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
{
}

QXFormImageFieldCell::~QXFormImageFieldCell() = default;

Value QXFormImageFieldCell::picturesOfField(const QXFormFieldCellModel& field)
{
    // A value that is not a list yields an empty one, so callers can count it without checking its
    // type.
    return field.value().isArray() ? field.value() : Value::array();
}

std::shared_ptr<QXPhotoAlbumView> QXFormImageFieldCell::photoAlbumView()
{
    // The strip is built on first use, with the cell as both its data source and its delegate.
    // Every later call still brings it to the front of the row.
    if (!m_photoAlbumView) {
        m_photoAlbumView = std::make_shared<QXPhotoAlbumView>();
        auto self = qx::sharedFrom(this);
        m_photoAlbumView->setDataSource(std::static_pointer_cast<QXPhotoAlbumViewDataSource>(self));
        m_photoAlbumView->setDelegate(std::static_pointer_cast<QXPhotoAlbumViewDelegate>(self));
        m_photoAlbumView->setIsShowProgress(false);
        m_photoAlbumView->setBackgroundColor(Color::clearColor());
        contentView()->addSubview(m_photoAlbumView);
    }
    contentView()->bringSubviewToFront(m_photoAlbumView.get());
    return m_photoAlbumView;
}

std::shared_ptr<Button> QXFormImageFieldCell::addImageButton()
{
    if (!m_addImageButton) {
        m_addImageButton = std::make_shared<Button>(Rect(0, 0, 55, 55));
        m_addImageButton->setBackgroundImage(ImageCatalog::named("icon_image_add"));
        auto weakSelf = qx::weakFrom(this);
        m_addImageButton->addAction(ControlEventTouchUpInside, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFormImageFieldCell>& self, Control& sender) {
            // addImage may present another screen, and the cell that owns this button may go away
            // meanwhile. The extra reference keeps the button valid for the line that enables it
            // again.
            auto protect = sender.shared_from_this();
            // Touches are off while addImage runs, so a second tap cannot start another add, and
            // they come back on even when the cell is gone.
            sender.setUserInteractionEnabled(false);
            if (self)
                self->addImage();
            sender.setUserInteractionEnabled(true);
        }));
    }
    return m_addImageButton;
}

void QXFormImageFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    // Pictures take the place of the text value, so the label of the base cell is taken out of the
    // row.
    valueLabel()->removeFromSuperview();
    if (!field)
        return;
    double width = screenWidth();
    double height = field->height();
    auto strip = photoAlbumView();
    // On a screen 360 wide the strip runs from 115 to 350. With the add button at 115 to 170 it
    // starts at 172 instead and is 178 wide, so its right end stays at 350.
    strip->setFrame(Rect(width / 4 + 25, (height - 50) / 2, width * 3 / 4 - 35, 50));
    auto add = addImageButton();
    // Removed on every binding and put back only for an enabled field, so a reused cell does not
    // offer adding on a read-only one.
    add->removeFromSuperview();
    if (field->isEnable()) {
        add->setFrame(Rect(width / 4 + 25, (height - 55) / 2, 55, 55));
        contentView()->addSubview(add);
        strip->setFrame(Rect(width / 4 + 82, (height - 50) / 2, width * 3 / 4 - 92, 50));
    }
    // Reloading comes last, when the strip has its final frame for this field.
    strip->reloadDataAtIndex(0);
}

long QXFormImageFieldCell::numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&)
{
    auto field = fieldModel();
    // Without a field the strip is empty, so it has no views to ask for.
    return field ? static_cast<long>(picturesOfField(*field).count()) : 0;
}

double QXFormImageFieldCell::widthForColumnAtIndex(long)
{
    return 55;
}

std::shared_ptr<View> QXFormImageFieldCell::photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView& strip, long index)
{
    // Thumbnails are recycled under one identifier, and the settings made on creation stay with
    // the view. Only the picture has to be renewed for each index.
    auto cell = strip.dequeueReusableCellWithIdentifier("imageCell");
    if (!cell) {
        cell = std::make_shared<QXPhotoAlbumViewCell>(Rect(0, 0, 55, 50), "imageCell");
        cell->setIsNeedBeZoom(false);
        cell->setIsAutoFitImageSize(false);
        cell->setBackgroundColor(Color::clearColor());
    }
    auto field = fieldModel();
    if (!field)
        return cell;
    std::shared_ptr<ImageView> imageView = cell->imageView();
    // A recycled view still carries its earlier picture. Clearing it first leaves the thumbnail
    // blank when no attachment is found below.
    imageView->setImage(Image());
    // The field keeps its files as records when the application installed their factory; a record
    // made here from the file's dictionary serves otherwise.
    std::shared_ptr<QXAttachmentsModel> attachment;
    auto& records = field->attachmentRecords();
    // Records go first, and an index past their end falls back to the value: with 2 records and 3
    // pictures, index 2 is built from its dictionary. An entry that is not a dictionary gets no
    // attachment.
    if (static_cast<size_t>(index) < records.size()) {
        attachment = records[static_cast<size_t>(index)];
    } else if (Value picture = picturesOfField(*field).at(static_cast<size_t>(index)); picture.isDictionary()) {
        attachment = std::make_shared<QXAttachmentsModel>();
        attachment->initWithDicData(picture);
    }
    if (attachment)
        setImageWithAttachmentModel(imageView, attachment, nullptr, 50, Image(), Image());
    return cell;
}

void QXFormImageFieldCell::photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index)
{
    auto field = fieldModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!field || !current)
        return;
    auto browser = std::make_shared<QXImageBrowseViewController>();
    // The browser receives the whole list together with the records and starts at the tapped
    // index, so the list must keep the order the strip shows.
    browser->setDataSourceArray(picturesOfField(*field));
    browser->setAttachments(field->attachmentRecords());
    browser->setFirstIndex(index);
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    current->presentViewController(browser, true);
}

void QXFormImageFieldCell::presentUploadScreen(const std::string& openType)
{
    // Both the field and a screen to present from are required; if either is missing, the request
    // ends quietly.
    auto field = fieldModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!field || !current)
        return;
    // A device without a camera says so here, before the upload screen opens over nothing.
    if (openType == "camera" && !QXCameraCheck::checkCameraAvailable(!field->cameraOnly().boolValue()))
        return;
    auto upload = std::make_shared<QXUploadImageViewController>();
    upload->setTitle(field->caption().isNoneOrNull() ? std::string() : field->caption().description());
    // The upload screen gets the shared field model itself and not a copy of its pictures.
    upload->setPictureFieldModel(field);
    upload->setOpenType(openType);
    current->presentViewController(upload, true);
}

void QXFormImageFieldCell::addImage()
{
    auto field = fieldModel();
    if (!field)
        return;
    auto weakSelf = qx::weakFrom(this);
    if (field->cameraOnly().boolValue()) {
        // A field that takes camera shots only has nothing to offer without a camera: no place is
        // asked for and no notice shown before the user learns that.
        if (!QXCameraCheck::checkCameraAvailable(false))
            return;
        // For a watermark the location check comes before the notice, and a failed check ends the
        // request with no screen opened.
        if (field->addWaterMark().boolValue()) {
            if (!QXCommonUtil::checkLocationServicesAuthStatus())
                return;
            // Once the stored flag is set, the notice is left out and the camera path opens
            // directly. The location check above still runs each time.
            if (UserDefaults::standardUserDefaults().boolValue("SkipWaterMarkAlert")) {
                presentUploadScreen("camera");
                return;
            }
            auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("需要添加有水印的照片，需要您提供您的当前位置"), Value("下次不再提示"), Value("确定"));
            alert->setClickedButtonAtIndexBlock(qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFormImageFieldCell>& self, int64_t index) {
                // Index 0 is the button that declines further notices. The choice is stored even
                // if the cell has gone, and either button goes on to the camera while the cell
                // exists.
                if (index == 0) {
                    UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(true));
                    UserDefaults::standardUserDefaults().synchronize();
                }
                if (self)
                    self->presentUploadScreen("camera");
            }));
            alert->show();
            return;
        }
        presentUploadScreen("camera");
        return;
    }
    auto handler = std::make_shared<SheetHandler>(weakSelf);
    // Nothing else would own the handler after this method returns, so it holds itself until a tap
    // releases it.
    handler->self = handler;
    // The two choice titles must stay identical to the ones SheetHandler compares; a title changed
    // only here would be treated as cancel.
    auto sheet = std::make_shared<ActionSheet>(std::string(), handler, std::string("取消"), std::nullopt, std::vector<std::string> { "拍照", "从手机相册选择" });
    sheet->showInView(nullptr);
}

void QXFormImageFieldCell::actionSheetClickedButtonAtIndex(long index)
{
    // The index is the code worked out by SheetHandler and not the button's position in the sheet.
    // Anything but 0 and 1 does nothing.
    if (index == 0)
        presentUploadScreen("camera");
    else if (index == 1)
        presentUploadScreen("album");
}
