/*
 * Takes a picture field's photos from picker to server: they are shot or picked, shown in a grid,
 * posted one by one, and brought back if they failed. addCell turns each asset into a model and a
 * cell, keeping both lists in one order and three byte totals beside them. uploadImage gets one
 * ticket; then startNextPhoto and uploadImageViewUploadDoneWithOutcome hand control back and forth
 * until no cell is left, and finishBatch closes or refills the screen. m_uploading spans that run
 * and blocks cancelling, browsing and a second upload. Callbacks that reach the screen hold it
 * weakly, since it may be gone when they run.
 */
#include "attachments/QXUploadImageViewController.h"

#include "attachments/QXAttachmentNotifications.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXLocalImageModel.h"
#include "attachments/QXUploadImageViewCell.h"
#include "attachments/UploadTicket.h"
#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "foundation/QXCheckBox.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Date.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UUID.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/AlbumPickerViewController.h"
#include "platform/media/CameraPickerViewController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace qx;

namespace {

Size screenSize()
{
    return Screen::mainScreen().bounds().size;
}


// Reads a field value as text for captions, the place and the upload key. None and null become an
// empty string instead of whatever description() gives, so an unset part leaves an empty segment
// in the key.
std::string uploadText(const Value& value)
{
    return value.isNoneOrNull() ? std::string() : value.description();
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A camera shot is kept in the photo album, as the phone keeps it. When the album cannot take it
// (no album folder, a full disk there), the shot is kept in the app's own caches instead, so that it
// still reaches the upload: a photo is never lost for want of an album copy. Null only when neither
// could keep it.
std::shared_ptr<PhotoAsset> keepCameraShot(const Image& shot)
{
    // Shared by both attempts: the album's reason is logged before the later calls can write over
    // it.
    std::string error;
    if (auto asset = PhotoAlbum::shared().saveImage(shot, {}, &error))
        return asset;
    Log::warning("The camera shot could not be saved in the photo album (" + error + "); it is kept in the app's caches.");
    std::string folder = FileSystem::join(FileSystem::cachesDirectory(), "CameraShots");
    // A second album object, pointed at the cache folder, so the fallback also yields a PhotoAsset
    // and the callers need not tell the two cases apart. setFolder is called on this object, not
    // on the shared album.
    PhotoAlbum ownFolder;
    if (!FileSystem::createDirectories(folder, &error) || !ownFolder.setFolder(folder)) {
        Log::error("The camera shot could not be kept: " + error);
        return nullptr;
    }
    auto asset = ownFolder.saveImage(shot, {}, &error);
    if (!asset)
        Log::error("The camera shot could not be kept: " + error);
    return asset;
}

// The sheet holds its delegate weakly; this one lives until a button is tapped.
class SourceSheetHandler : public ActionSheetDelegate {
public:
    explicit SourceSheetHandler(std::function<void(long)> chosen)
        : m_chosen(std::move(chosen))
    {
    }
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) override
    {
        // self may be the last reference to this handler, so clearing it alone could destroy the
        // object in the middle of the call; keep holds it until m_chosen has returned. Clearing
        // happens for cancel as well, which ends the handler's ownership of itself on every tap.
        auto keep = self;
        self.reset();
        // Turns the sheet's own index into one counted from the first choice, so that addImage
        // sees 0 for the camera and 1 for the album. Cancel calls nothing.
        if (index != sheet.cancelButtonIndex())
            m_chosen(index - sheet.firstOtherButtonIndex());
    }
    // Owning reference to itself, set by addImage; no other owner outlasts that call.
    std::shared_ptr<SourceSheetHandler> self;

private:
    std::function<void(long)> m_chosen;
};

} // namespace

QXUploadImageViewController::QXUploadImageViewController()
{
    setIsNeedTableView(*this, false);
    setAnimationForTabBar(*this, false);
    setIsNeedCancelAllRequest(*this, false);
}

QXUploadImageViewController::~QXUploadImageViewController() = default;

std::string QXUploadImageViewController::waterMarkText(const std::string& time, const std::string& place)
{
    return "时间：" + time + "\n地点：" + place;
}

// The marker decides for the whole text: "[位置]#@(#B#@)#" loses the marker and both delimiters and
// leaves "B", while "A#@(#B#@)#" becomes "A(B)". Text with none of these marks comes back
// unchanged.
std::string QXUploadImageViewController::placeTextOfAmendedPlace(std::string amended)
{
    if (amended.find("[位置]") != std::string::npos) {
        replaceAll(amended, "#@(#", "");
        replaceAll(amended, "#@)#", "");
        replaceAll(amended, "[位置]", "");
    } else {
        replaceAll(amended, "#@(#", "(");
        replaceAll(amended, "#@)#", ")");
    }
    return amended;
}

// Only the close button is made here, on a bar that stays hidden. The upload and add buttons and
// the size boxes wait for buildInterface, so a screen that goes straight to the camera or the
// album shows plain black behind it.
void QXUploadImageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (!customNavigationBar(*this))
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    m_uploadImageViewsArray.clear();
    m_localImages.clear();
    view()->setBackgroundColor(Color::blackColor());
    auto bar = customNavigationBar(*this);
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXUploadImageViewController& self, Control&) { self.cancelUpload(); }));
    if (bar) {
        bar->setLeftButton(close);
        bar->setHidden(true, false);
    }
}

// With "camera" or "album" the first appearance opens the picker and returns before any controls
// are built. Once the picker is dismissed the screen appears again, and m_appearedOnce sends that
// pass on to build them instead of opening the picker a second time. Any other open type builds
// them at once.
void QXUploadImageViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_appearedOnce) {
        m_appearedOnce = true;
        if (m_openType == "camera") {
            auto field = pictureFieldModel();
            if (field && field->cameraOnly().boolValue() && field->addWaterMark().boolValue() && !QXCommonUtil::checkNotNull(field->realDataSource()))
                askForPlaceThenOpenCamera();
            else
                openCamera();
            return;
        }
        if (m_openType == "album") {
            openAlbum();
            return;
        }
    }
    auto bar = customNavigationBar(*this);
    // A bar without a right button means the controls have not been built, because buildInterface
    // is what puts the upload button there.
    if (bar && !bar->rightButtonView())
        buildInterface();
    refreshUploadImageWindow();
}

void QXUploadImageViewController::askForPlaceThenOpenCamera()
{
    // No place is asked for a shot that cannot be taken.
    if (!cameraCanOpen())
        return;
    // The place is stored in the field before the camera opens, because didTakePhoto reads it from
    // realDataSource when the shot arrives. Giving up on the place closes the screen only if it
    // holds no photo; otherwise the user is back at the grid.
    auto opened = QXScreenRegistry::openLocationAmend(*this, Value("选择您当前的位置"),
        qx::weakLambda(this, [](QXUploadImageViewController& self, const std::string& amended) {
            if (auto field = self.pictureFieldModel())
                field->setRealDataSource(Value(placeTextOfAmendedPlace(amended)));
            self.openCamera();
        }),
        qx::weakLambda(this, [](QXUploadImageViewController& self) {
            if (self.m_localImages.empty())
                self.closeScreen(false);
        }));
    // Without the place screen (it is logged as missing) the screen stays with its buttons; no
    // shot is taken without a place.
    if (opened == QXScreenRegistry::OpenResult::NotAvailable) {
        buildInterface();
        refreshUploadImageWindow();
    }
}

void QXUploadImageViewController::closeScreen(bool animated)
{
    dismissViewControllerAnimated(animated);
}

void QXUploadImageViewController::buildInterface()
{
    // The add button doubles as the mark that the controls exist. viewDidAppear, cameraCanOpen and
    // askForPlaceThenOpenCamera can each get here, and a second pass would lay a second set of
    // views over the first.
    if (m_addImageButton)
        return;
    auto field = pictureFieldModel();
    Size screen = screenSize();
    double width = screen.width;
    double height = screen.height;
    setTitle("添加 " + (field ? uploadText(field->caption()) : std::string()));
    auto white = std::make_shared<View>(Rect(0, 0, width, 64));
    white->setBackgroundColor(Color::whiteColor());
    view()->addSubview(white);
    auto weakSelf = qx::weakFrom(this);
    auto bar = customNavigationBar(*this);
    if (bar) {
        bar->setHidden(false, false);
        // weakOrNull runs the action with a null self when the screen is gone, so the button is
        // enabled again either way. Touches are off while the action runs, and protect keeps the
        // button alive until the last line has used it.
        auto upload = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_upload" }, this, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXUploadImageViewController>& self, Control& sender) {
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            if (self)
                self->uploadImage();
            sender.setUserInteractionEnabled(true);
        }));
        bar->setRightButton(upload);
        // The white strip was added after the bar and would otherwise cover it.
        view()->bringSubviewToFront(bar.get());
    }

    // The strip sticks out one point on the left and right and half a point at the bottom, so
    // those borders fall outside the screen and just the top hairline shows. Its two buttons share
    // the widened strip: at 375 points each is (375 + 2) / 2 = 188.5 wide.
    auto bottom = std::make_shared<View>(Rect(-1, height - 50, width + 2, 50.5));
    bottom->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    bottom->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    bottom->setBorderWidth(0.5);
    bottom->setClipsToBounds(true);
    auto styled = [&](const Rect& frame, const std::string& title) {
        auto button = std::make_shared<Button>(frame, ButtonType::Custom);
        button->setBackgroundColor(Color::clearColor());
        button->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        button->setBorderWidth(0.5);
        button->titleLabel()->setFont(Font::systemFontOfSize(17));
        button->setTitleColor(QXColorMaker::gray5D5D5DWithAlpha(1));
        button->setTitle(title);
        bottom->addSubview(button);
        return button;
    };
    auto cancel = styled(Rect(0, 0, (width + 2) / 2, 50.5), "取消");
    cancel->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXUploadImageViewController& self, Control&) { self.cancelUpload(); }));
    m_addImageButton = styled(Rect((width + 2) / 2, 0, (width + 2) / 2, 50.5), "继续添加");
    m_addImageButton->addAction(ControlEventTouchUpInside, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXUploadImageViewController>& self, Control& sender) {
        auto protect = sender.shared_from_this();
        sender.setUserInteractionEnabled(false);
        if (self)
            self->addImage();
        sender.setUserInteractionEnabled(true);
    }));
    view()->addSubview(bottom);

    // The 30 points are two outer margins of 10 and two gaps of 5. On a 375-point screen each box
    // is 115 wide and they start at 10, 130 and 250, the last one ending at 365.
    double boxWidth = (width - 30) / 3;
    const char* titles[] = { "小图", "中图", "大图" };
    // Array index, box tag and size choice are the same number: 0 small, 1 middle, 2 original.
    // sizeTypeChange stores the tag in m_imageDataSize and startNextPhoto hands it to the cell, so
    // titles and boxes must keep the same order.
    std::shared_ptr<QXCheckBox>* boxes[] = { &m_smallCheckBox, &m_middleCheckBox, &m_originalCheckBox };
    for (int tag = 0; tag < 3; ++tag) {
        auto box = std::make_shared<QXCheckBox>(Rect(10 + tag * (boxWidth + 5), height - 85, boxWidth, 25));
        box->setTitle(titles[tag]);
        box->setBoxHeight(15);
        // A white outline; the chosen size's box is filled white.
        box->setUncheckedFillColor(Color::clearColor());
        box->setBoxOutlineColor(Color::whiteColor());
        box->setTintColor(Color::whiteColor());
        box->titleLabel()->setTextColor(Color::whiteColor());
        box->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        box->setTag(tag);
        // Agrees with the initial 1 of m_imageDataSize, so a user who touches no box uploads the
        // size that is shown as chosen. Changing one default means changing the other.
        box->setChecked(tag == 1);
        box->addAction(ControlEventValueChanged, qx::weakLambda(this, [](QXUploadImageViewController& self, Control& sender) { self.sizeTypeChange(static_cast<QXCheckBox&>(sender)); }));
        view()->addSubview(box);
        *boxes[tag] = box;
    }
}

// A tag other than 0 or 1 gives the original box. The result is null until buildInterface has run,
// so callers test it.
std::shared_ptr<QXCheckBox> QXUploadImageViewController::checkBox(int tag) const
{
    return tag == 0 ? m_smallCheckBox : (tag == 1 ? m_middleCheckBox : m_originalCheckBox);
}

// Lays the cells out four to a row and renumbers them. The 25 points are five gaps of 5: at a
// width of 375 a side is 87.5, and the cell at index 5 lands in column 1, row 1, at x 97.5 and y
// 171.5. The first row starts at 79, which is 15 below the 64-point white strip.
void QXUploadImageViewController::refreshUploadImageWindow()
{
    double side = (screenSize().width - 25) / 4;
    for (size_t i = 0; i < m_uploadImageViewsArray.size(); ++i) {
        auto& cell = m_uploadImageViewsArray[i];
        cell->setFrame(Rect((i % 4) * (side + 5) + 5, (i / 4) * (side + 5) + 79, side, side));
        // The tag is the cell's position in the list. The browser's first index and the progress
        // text depend on it, so a deletion has to be followed by this pass.
        cell->setTag(static_cast<int>(i));
    }
    // A photo from the first picker can arrive before buildInterface has run, so this button and
    // the three boxes below are each tested; viewDidAppear calls this again once they exist.
    if (m_addImageButton)
        m_addImageButton->setTitle("继续添加" + std::to_string(m_uploadImageViewsArray.size()) + "/9");
    auto sizeText = [](std::uint64_t bytes) { return QXCommonUtil::getFileSizeString(Value(std::to_string(bytes))); };
    if (m_originalCheckBox)
        m_originalCheckBox->setTitle("大图(" + sizeText(m_originalSize) + ")");
    if (m_middleCheckBox)
        m_middleCheckBox->setTitle("中图(" + sizeText(m_middleSize) + ")");
    if (m_smallCheckBox)
        m_smallCheckBox->setTitle("小图(" + sizeText(m_smallSize) + ")");
}

void QXUploadImageViewController::sizeTypeChange(QXCheckBox& box)
{
    // Clearing all three boxes and then checking the tapped one makes them a single choice.
    // Tapping the chosen box again leaves it checked, so there is never a moment after this call
    // without a size.
    for (int tag = 0; tag < 3; ++tag)
        if (auto each = checkBox(tag))
            each->setChecked(false);
    box.setChecked(true);
    m_imageDataSize = box.tag();
}

bool QXUploadImageViewController::cameraCanOpen()
{
    auto field = pictureFieldModel();
    // A screen whose field is gone counts as one that offers the album.
    bool albumOffered = !(field && field->cameraOnly().boolValue());
    auto closeWhenEmpty = qx::weakLambda(this, [](QXUploadImageViewController& self) {
        if (self.m_localImages.empty())
            self.closeScreen(true);
    });
    if (QXCameraCheck::checkCameraAvailable(albumOffered, closeWhenEmpty))
        return true;
    // The alert stands over the screen's own buttons, never over the black of a camera that did
    // not open.
    buildInterface();
    refreshUploadImageWindow();
    return false;
}

void QXUploadImageViewController::openCamera()
{
    // askForPlaceThenOpenCamera has made this check already, but the first appearance and addImage
    // also come here directly. The device is tested before the permission, so a phone without a
    // camera is not sent to its privacy settings.
    if (!cameraCanOpen())
        return;
    if (!QXCommonUtil::checkCameraAuthStatus()) {
        auto alert = QXAlertView::initWithTitle(Value("无法开启摄像头"), Value("请在您手机的【设置】->【隐私】->【相机】选项中，允许【澄岚全协同】使用相机"),
            Value("知道了"), Value());
        alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXUploadImageViewController& self, int64_t) { self.closeScreen(true); }));
        alert->show();
        return;
    }
    auto camera = std::make_shared<CameraPickerViewController>();
    camera->setPickedBlock(qx::weakLambda(this, [](QXUploadImageViewController& self, const Image& shot) { self.didTakePhoto(shot); }));
    camera->setCancelledBlock(qx::weakLambda(this, [](QXUploadImageViewController& self) { self.pickerCancelled(); }));
    // Holds the presented controller until a result or a cancellation clears it.
    m_picker = camera;
    presentViewController(camera, true);
}

void QXUploadImageViewController::openAlbum()
{
    if (!QXCommonUtil::checkAlbumAuthStatus()) {
        auto alert = QXAlertView::initWithTitle(Value("无法查看相册"), Value("请在您手的【设置】->【隐私】-> 【照片】选项中，允许【澄岚全协同】查看相册"),
            Value("知道了"), Value());
        alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXUploadImageViewController& self, int64_t) { self.closeScreen(true); }));
        alert->show();
        return;
    }
    auto picker = std::make_shared<AlbumPickerViewController>();
    // Photos already on the screen count against the limit: with 7 held, the picker allows 2 more.
    picker->setMaximumNumberOfSelection(maximumPhotos - static_cast<int>(m_uploadImageViewsArray.size()));
    picker->setPickedBlock(qx::weakLambda(this, [](QXUploadImageViewController& self, const std::vector<std::shared_ptr<PhotoAsset>>& assets) { self.didPickPhotos(assets); }));
    picker->setCancelledBlock(qx::weakLambda(this, [](QXUploadImageViewController& self) { self.pickerCancelled(); }));
    // The picker is the platform's screen: it has no bar of its own and shows its title and its
    // "取消" and "完成" buttons on the standard bar of a plain navigation controller (the
    // application's own controller hides that bar for its own screens).
    picker->loadViewIfNeeded();
    auto navigation = NavigationController::create(picker);
    m_picker = navigation;
    presentViewController(navigation, true);
}

// The camera stays up until save has run. For a field with both the camera-only and the watermark
// flag that is after the server time has come back; any other shot is saved at once.
void QXUploadImageViewController::didTakePhoto(const Image& shot)
{
    auto field = pictureFieldModel();
    auto save = qx::weakLambda(this, [](QXUploadImageViewController& self, const Image& photo) {
        if (auto asset = keepCameraShot(photo)) {
            self.addNewImageWithAsset(asset);
            self.refreshUploadImageWindow();
        } else {
            // Nothing could keep the shot: there is nothing to add; say so (the log has why).
            QXProgressHUD::alertWithTitle(Value("照片保存失败"), Value());
        }
        // Reached whether or not the shot was kept, so the user does not stay in the camera after
        // a failed save.
        self.m_picker = nullptr;
        self.dismissViewControllerAnimated(true);
    });
    if (field && field->cameraOnly().boolValue() && field->addWaterMark().boolValue()) {
        std::string place = uploadText(field->realDataSource());
        // The shot and the place are captured by copy: the shot comes in as a reference that need
        // not outlive this call, and the place is the one that held when the photo was taken.
        QXDataService::getServerTimeWithFinishedBlock([save, shot, place](const Date& time, const QXOutcome&) {
            save(QXCommonUtil::addText(shot, waterMarkText(time.format("yyyy-MM-dd HH:mm:ss"), place)));
        });
        return;
    }
    save(shot);
}

void QXUploadImageViewController::didPickPhotos(const std::vector<std::shared_ptr<PhotoAsset>>& assets)
{
    m_picker = nullptr;
    dismissViewControllerAnimated(true);
    for (auto& asset : assets)
        addNewImageWithAsset(asset);
    refreshUploadImageWindow();
}

void QXUploadImageViewController::pickerCancelled()
{
    if (auto bar = customNavigationBar(*this))
        bar->setHidden(false, false);
    m_picker = nullptr;
    // The screen closes from the completion block, once the picker is gone, and only when nothing
    // has been collected. Cancelling while adding to existing photos leads back to the grid.
    dismissViewControllerAnimated(false, qx::weakLambda(this, [](QXUploadImageViewController& self) {
        if (self.m_localImages.empty())
            self.closeScreen(true);
    }));
}

void QXUploadImageViewController::addNewImageWithAsset(const std::shared_ptr<PhotoAsset>& asset)
{
    if (!asset)
        return;
    auto field = pictureFieldModel();
    // Each asset gets a model of its own, so a photo picked twice gives two models, and removing
    // by model pointer takes out just one of them.
    auto model = std::make_shared<QXLocalImageModel>();
    model->setCaption(field ? uploadText(field->caption()) : std::string());
    model->setImageAsset(asset);
    addCell(model);
}

// The model must be set on the cell before the totals are raised, because setting it is what fills
// in the three size estimates. The cell starts at the origin, so the caller has to follow up with
// refreshUploadImageWindow, once after the last photo of a group.
void QXUploadImageViewController::addCell(const std::shared_ptr<QXLocalImageModel>& model)
{
    double side = (screenSize().width - 25) / 4;
    m_localImages.push_back(model);
    auto cell = QXUploadImageViewCell::create(Rect(0, 0, side, side));
    cell->setLocalImageModel(model);
    cell->setDelegate(qx::sharedFrom(this));
    cell->setTag(static_cast<int>(m_uploadImageViewsArray.size()));
    m_originalSize += cell->largeSize();
    m_middleSize += cell->middleSize();
    m_smallSize += cell->smallSize();
    view()->addSubview(cell);
    m_uploadImageViewsArray.push_back(cell);
}

void QXUploadImageViewController::addImage()
{
    // The camera adds one shot at a time, so a test for a full screen is enough here; the album
    // picker is given the remaining number instead.
    if (m_uploadImageViewsArray.size() >= maximumPhotos) {
        QXProgressHUD::alertWithTitle(Value("对不起！每次最多只能上传 9 张照片。"), Value());
        return;
    }
    auto field = pictureFieldModel();
    if (field && field->cameraOnly().boolValue()) {
        // A watermark needs a place; one asked for earlier is kept in the field.
        if (field->addWaterMark().boolValue() && !QXCommonUtil::checkNotNull(field->realDataSource()))
            askForPlaceThenOpenCamera();
        else
            openCamera();
        return;
    }
    auto handler = std::make_shared<SourceSheetHandler>(qx::weakLambda(this, [](QXUploadImageViewController& self, long index) {
        if (index == 0)
            self.openCamera();
        else if (index == 1)
            self.openAlbum();
    }));
    // The sheet's reference is weak and the local one ends with this call, so without this line
    // the handler would be gone before a button is tapped.
    handler->self = handler;
    auto sheet = std::make_shared<ActionSheet>(std::string(), handler, std::string("取消"), std::nullopt, std::vector<std::string> { "拍照", "从手机相册选择" });
    sheet->showInView(view().get());
}

void QXUploadImageViewController::uploadImageViewTouchedUpInside(QXUploadImageViewCell& cell)
{
    if (m_uploading)
        return;
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setLocalImages(m_localImages);
    // Cells and m_localImages share one order, so the tag is also the photo's position in the
    // browser.
    browser->setFirstIndex(cell.tag());
    browser->setImageBrowseType(QXImageBrowseType::AlbumPhotos);
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(browser, true);
}

void QXUploadImageViewController::uploadImageViewDeleted(QXUploadImageViewCell& cell)
{
    // A cell that is not in the list is ignored. Subtracting its sizes a second time could take
    // the unsigned totals below zero, where they wrap to huge numbers.
    auto found = std::find_if(m_uploadImageViewsArray.begin(), m_uploadImageViewsArray.end(), [&](auto& each) { return each.get() == &cell; });
    if (found == m_uploadImageViewsArray.end())
        return;
    m_originalSize -= cell.largeSize();
    m_middleSize -= cell.middleSize();
    m_smallSize -= cell.smallSize();
    std::erase(m_localImages, cell.localImageModel());
    m_uploadImageViewsArray.erase(found);
    refreshUploadImageWindow();
}

void QXUploadImageViewController::cancelUpload()
{
    if (m_uploading)
        return;
    if (m_uploadImageViewsArray.empty()) {
        closeScreen(true);
        return;
    }
    auto weakSelf = qx::weakFrom(this);
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("添加的照片还没有上传，您确定放弃吗？"), Value("取消"), Value("确定"));
    // Index 1 is "确定"; any other index leaves the photos where they are.
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(weakSelf, [](QXUploadImageViewController& self, int64_t index) {
        if (index == 1)
            self.closeScreen(true);
    }));
    alert->show();
}

void QXUploadImageViewController::uploadImage()
{
    if (m_uploading)
        return;
    if (m_uploadImageViewsArray.empty()) {
        QXProgressHUD::alertWithTitle(Value("提醒"), Value("没有可以上传的图片"));
        return;
    }
    auto field = pictureFieldModel();
    if (!field)
        return;
    QXProgressHUD::hudExecutingWithTitle(Value("正在准备为您上传 " + std::to_string(m_uploadImageViewsArray.size()) + " 张图片"), true);
    // The upload key needs an instance id. A form without one gets a temporary id, stored in the
    // field so that finishBatch asks for the attachments under the same id the photos were sent
    // with. This has to come before the key is put together.
    if (!QXCommonUtil::checkNotNull(field->formInstanceId())) {
        field->setFormInstanceId(Value("temp_" + UUID::createString()));
        field->setIsModify(true);
    }
    auto user = QXSessionState::shared().currentUser();
    // For tenant t1, form f2, instance i3 and field pic this gives
    // "form/t1/f2/i3/pic/${filename}". The last part goes to the server literally and is not
    // filled in here. Without a signed-in user the tenant segment is empty.
    std::string key = "form/" + (user ? uploadText(user->tenantId()) : std::string()) + "/" + uploadText(field->entityFormId()) + "/"
        + uploadText(field->formInstanceId()) + "/" + uploadText(field->fieldName()) + "/${filename}";
    // Raised before the request goes out, so a second tap is turned away while the ticket is still
    // on its way. A failed request or a bad ticket lowers it again; otherwise finishBatch does.
    m_uploading = true;
    m_failedImages.clear();
    // With weakOrNull the answer is handled even when the screen is gone, so a failed request
    // still takes down the progress display and reports a refusal.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()),
        Value::dictionary({ { "action", "getFileUploadRequest" }, { "count", static_cast<long>(m_uploadImageViewsArray.size()) }, { "key", key } }),
        qx::weakOrNull(this, [](const std::shared_ptr<QXUploadImageViewController>& screen, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                if (screen)
                    screen->m_uploading = false;
                QXProgressHUD::hudDismiss();
                // The sender has shown a transport failure itself.
                if (outcome.wasRefused() && QXCommonUtil::checkNotNull(outcome.message()))
                    QXProgressHUD::alertWithTitle(outcome.message(), Value());
                return;
            }
            if (!screen)
                return;
            auto& self = *screen;
            std::string error;
            auto ticket = UploadTicket::fromValue(answer.envelope->data(), &error);
            if (!ticket) {
                // A ticket that names no sound road sends nothing; the photos stay.
                self.m_uploading = false;
                QXProgressHUD::hudDismiss();
                QXProgressHUD::alertWithTitle(Value(error), Value());
                return;
            }
            self.m_uploadBaseUrl = ticket->uploadBaseUrl();
            // One of the two members is filled and the other emptied. A second upload may get the
            // other road, and startNextPhoto chooses by whether m_aliParams is a dictionary, so a
            // leftover dictionary would win over new tokens.
            if (ticket->road() == UploadTicket::Road::ObjectStorage) {
                self.m_aliParams = Value::dictionary();
                for (auto& [name, value] : ticket->aliParams())
                    self.m_aliParams.set(name, Value(value));
                self.m_tokens.clear();
            } else {
                self.m_tokens = ticket->tokens();
                self.m_aliParams = Value();
            }
            self.startNextPhoto();
        }));
}

void QXUploadImageViewController::startNextPhoto()
{
    if (m_uploadImageViewsArray.empty()) {
        finishBatch();
        return;
    }
    auto cell = m_uploadImageViewsArray.front();
    // With neither parameters nor tokens an empty value goes to the cell, which ends that post as
    // failed; the batch then moves on to the next photo.
    Value token = m_aliParams.isDictionary() ? m_aliParams : (m_tokens.empty() ? Value() : Value(m_tokens.front()));
    long number = cell->tag() + 1;
    // Finished cells leave the list but the rest keep their tags, so the front tag equals the
    // number already done. With 5 photos and 2 done, the front cell has tag 2 and 3 cells remain,
    // which shows as 3/5.
    long total = static_cast<long>(m_uploadImageViewsArray.size()) + cell->tag();
    QXProgressHUD::hudExecutingWithTitle(Value("正在上传 " + std::to_string(number) + "/" + std::to_string(total)), true);
    cell->uploadImageWithBaseUrl(m_uploadBaseUrl, pictureFieldModel(), token, static_cast<int>(m_imageDataSize));
}

void QXUploadImageViewController::uploadImageViewUploadDoneWithOutcome(QXUploadImageViewCell& cell, const QXOutcome& outcome)
{
    // The list may hold the last reference to the cell, and the erase below drops it; keep makes
    // sure the cell survives until this call returns.
    auto keep = cell.shared_from_this();
    if (!outcome.success()) {
        QXProgressHUD::alertWithTitle(Value("第 " + std::to_string(cell.tag() + 1) + " 张 (" + cell.imageName() + ") 上传失败"), Value(cell.failureReason()));
        if (cell.localImageModel())
            m_failedImages.push_back(cell.localImageModel());
    }
    // A failed cell leaves the grid and the totals just like a successful one; what remains of it
    // is its model in m_failedImages. refreshUploadImageWindow must not be called here, since
    // renumbering the tags would upset the count in startNextPhoto.
    m_originalSize -= cell.largeSize();
    m_middleSize -= cell.middleSize();
    m_smallSize -= cell.smallSize();
    std::erase(m_localImages, cell.localImageModel());
    std::erase_if(m_uploadImageViewsArray, [&](auto& each) { return each.get() == &cell; });
    // The cell leaves the screen after this call; the next post starts once it has.
    DispatchQueue::main()->async(qx::weakLambda(this, [](QXUploadImageViewController& self) { self.startNextPhoto(); }));
}

void QXUploadImageViewController::finishBatch()
{
    m_uploading = false;
    auto field = pictureFieldModel();
    // The answer is tied to the field and not to the screen: closeScreen below may end the screen
    // first, and the field still receives its new pictures. A failed read leaves the field's old
    // value.
    std::weak_ptr<QXFormFieldCellModel> weakField = field;
    if (field) {
        QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
            qx::weakLambda(weakField, [](QXFormFieldCellModel& answered, const Value& result, const QXOutcome& outcome) {
                if (outcome.success())
                    answered.setValue(result);
            }));
    }
    // Posted for a batch with failures too, and without waiting for the read above, so a listener
    // cannot count on the field being up to date yet.
    NotificationCenter::defaultCenter().post(QXAttachmentNotifications::uploadImageDone);
    if (m_failedImages.empty()) {
        QXProgressHUD::hudCompleteWithTitle(Value("上传完成！"));
        closeScreen(true);
        return;
    }
    // The photos whose post failed come back on the screen, so that the user can upload them again.
    QXProgressHUD::hudDismiss();
    // A moved-from vector has no guaranteed contents, so the member is cleared explicitly for the
    // next batch. The cell list is empty at this point: addCell numbers the returning photos from
    // 0 and adds back the sizes that were subtracted as their posts ended.
    auto failed = std::move(m_failedImages);
    m_failedImages.clear();
    for (auto& model : failed)
        addCell(model);
    refreshUploadImageWindow();
    QXProgressHUD::alertWithTitle(Value(std::to_string(failed.size()) + " 张照片上传失败"), Value("失败的照片仍在本页，可以再次上传"));
}
