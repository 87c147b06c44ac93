/*
 * Shows the attachments of one form field as table rows of four and drives adding and deleting
 * them. The field is held weakly, and its records are cut into m_rows, which the table callbacks
 * read, so a changed list has to be packaged again before a reload shows it. One bottom button
 * serves both modes: its tag is 0 for adding and 1 for deleting. In delete mode the rows report
 * taps through the delegate call, which gathers the selection. After a confirmed deletion succeeds
 * on the server, the field's list is fetched again and shown through showFieldList.
 */
#include "attachments/QXImageListViewController.h"

#include "attachments/QXAttachmentNotifications.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXCameraCheck.h"
#include "attachments/QXDeletionRecheck.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/QXImageFieldTableViewCell.h"
#include "attachments/QXUploadImageViewController.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

#include <algorithm>

using namespace qx;

namespace {

constexpr const char* rowIdentifier = "ImageFieldCell";

Size listScreenSize()
{
    return Screen::mainScreen().bounds().size;
}


// The sheet holds its delegate weakly; this one lives until a button is tapped.
class AddSheetHandler : public ActionSheetDelegate {
public:
    explicit AddSheetHandler(std::function<void(long)> chosen)
        : m_chosen(std::move(chosen))
    {
    }
    void actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) override
    {
        // Resetting self may drop the last owner of the handler, so keep holds it until m_chosen
        // has run and the method returns.
        auto keep = self;
        self.reset();
        // The index is passed on relative to the first button that isn't cancel, so the receiver
        // gets 0 for the first choice wherever the cancel button stands.
        if (index != sheet.cancelButtonIndex())
            m_chosen(index - sheet.firstOtherButtonIndex());
    }
    std::shared_ptr<AddSheetHandler> self;

private:
    std::function<void(long)> m_chosen;
};

} // namespace

QXImageListViewController::QXImageListViewController() = default;

QXImageListViewController::~QXImageListViewController()
{
}

// The field has to be set before the view loads, because the title and the edit controls are
// worked out here and not again. Without an enabled field the screen gets the close button but no
// bottom bar, and m_trashButton stays null, which is why the mode switches test it.
void QXImageListViewController::viewDidLoad()
{
    setIsNeedCancelAllRequest(*this, false);
    setAnimationForTabBar(*this, false);
    ViewController::viewDidLoad();
    if (!customNavigationBar(*this))
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    m_isDeleting = false;
    m_selectedImagesArray.clear();
    packageData();
    auto table = tableView(*this);
    if (table)
        table->reloadData();

    auto field = pictureFieldModel();
    Size screen = listScreenSize();
    setTitle(field && !field->caption().isNoneOrNull() ? field->caption().description() : std::string());
    if (table) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setTableFooterView(std::make_shared<View>(Rect()));
    }
    auto weakSelf = qx::weakFrom(this);
    auto bar = customNavigationBar(*this);
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXImageListViewController& self, Control&) { self.backAction(); }));
    if (bar)
        bar->setLeftButton(close);

    if (field && field->isEnable()) {
        if (table) {
            // The table starts under the bar through its top inset and ends above the bottom bar.
            table->setFrame(Rect(0, 0, screen.width, screen.height - 51));
            // The offset is the inset with its sign turned, so the first row starts just under the
            // bar: an inset of 64 gives an offset of -64.
            table->setContentOffset(Point(0, -table->contentInset().top));
        }
        m_trashButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_trashcan1" }, this, qx::weakLambda(this, [](QXImageListViewController& self, Control&) { self.beginDeleting(); }));
        if (bar)
            bar->setRightButton(m_trashButton);
        auto bottom = std::make_shared<View>(Rect(0, screen.height - 50, screen.width, 50));
        bottom->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(0.5));
        bottom->setClipsToBounds(true);
        // The add button spans the whole bar, and the cancel button is added after it, so it lies
        // above the left half once delete mode unhides it.
        bottom->addSubview(actionButton());
        bottom->addSubview(cancelButton());
        auto line = std::make_shared<View>(Rect(0, 0, screen.width, 0.5));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        bottom->addSubview(line);
        view()->addSubview(bottom);
    }
    // The reload is queued on the main queue whatever thread posts the notification, and the weak
    // reference keeps the subscription from holding the list alive after it closes.
    m_reloadObserver = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, [weakSelf](const Notification&) {
        DispatchQueue::main()->async(qx::weakLambda(weakSelf, [](QXImageListViewController& self) { self.reloadTableView(); }));
    });
}

// Built on first use and then kept, so viewDidLoad and the two mode switches all work on the same
// button.
std::shared_ptr<Button> QXImageListViewController::actionButton()
{
    if (!m_actionButton) {
        auto weakSelf = qx::weakFrom(this);
        m_actionButton = std::make_shared<Button>(Rect(0, 0, listScreenSize().width, 50), ButtonType::Custom);
        m_actionButton->setImage(ImageCatalog::named("icon_image_add2"));
        m_actionButton->setTitleColor(QXColorMaker::gray5D5D5DWithAlpha(1));
        m_actionButton->setTag(0);
        m_actionButton->addAction(ControlEventTouchUpInside, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXImageListViewController>& self, Control& sender) {
            // Handling the click may release the button, so protect keeps it alive for the last
            // call in this block. That call runs even when the controller is gone; otherwise the
            // button would stay deaf to touches.
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            if (self)
                self->actionButtonClicked();
            sender.setUserInteractionEnabled(true);
        }));
    }
    return m_actionButton;
}

std::shared_ptr<Button> QXImageListViewController::cancelButton()
{
    if (!m_cancelButton) {
        // The frame starts half a point left of the bar, which clips it, so the left border stays
        // out of sight while the right one divides the two buttons: at a width of 375 it runs from
        // -0.5 to 188, just past the middle at 187.5.
        m_cancelButton = std::make_shared<Button>(Rect(-0.5, 0, listScreenSize().width / 2 + 1, 50), ButtonType::Custom);
        m_cancelButton->setTitle("取消");
        m_cancelButton->setBackgroundColor(Color::clearColor());
        m_cancelButton->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_cancelButton->setBorderWidth(0.5);
        m_cancelButton->titleLabel()->setFont(Font::systemFontOfSize(17));
        m_cancelButton->setTitleColor(QXColorMaker::gray5D5D5DWithAlpha(1));
        m_cancelButton->setHidden(true);
        m_cancelButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXImageListViewController& self, Control&) { self.endDeleting(); }));
    }
    return m_cancelButton;
}

void QXImageListViewController::backAction()
{
    dismissViewControllerAnimated(false);
    // The block is moved into a local before it is called, so it stays alive while it runs even if
    // it releases this controller.
    if (auto closed = std::move(m_closedBlock))
        closed();
}

// An index divisible by four opens a new row, so back() has a row to return: nine records give
// rows of 4, 4 and 1. The rows share the attachment objects with the field's records, so a mark
// set in a cell is seen here too. Without a field the grid becomes empty.
void QXImageListViewController::packageData()
{
    m_rows.clear();
    auto field = pictureFieldModel();
    if (!field)
        return;
    auto& records = field->attachmentRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        if (i % 4 == 0)
            m_rows.emplace_back();
        m_rows.back().push_back(records[i]);
    }
}

void QXImageListViewController::reloadTableView()
{
    if (auto table = tableView(*this))
        table->reloadData();
}

long QXImageListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXImageListViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    // This is the thumbnail side as the cell works it out, plus the 5-point gap above it: at a
    // width of 375, 87.5 + 5 = 92.5. The two formulas must change together, or rows would overlap
    // or drift apart.
    return (listScreenSize().width - 25) / 4 + 5;
}

std::shared_ptr<TableViewCell> QXImageListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // A dequeued row has followed the mode through its own subscription, so only a new one has to
    // be told. A new row has no attachments yet, so the message just sets its flag, and the
    // refresh below then draws the check boxes.
    auto cell = std::dynamic_pointer_cast<QXImageFieldTableViewCell>(table.dequeueReusableCell(rowIdentifier));
    if (!cell) {
        cell = std::make_shared<QXImageFieldTableViewCell>(TableViewCellStyle::Default, rowIdentifier);
        // A row made while delete mode is on joins it.
        if (m_isDeleting)
            cell->onReceiveEditMessage(true);
    }
    cell->setDelegate(qx::sharedFrom(this));
    size_t row = static_cast<size_t>(indexPath.row);
    cell->refreshWithDataSource(row < m_rows.size() ? m_rows[row] : std::vector<std::shared_ptr<QXAttachmentsModel>> {});
    return cell;
}

// Works as a toggle: a second tap on the trash button leaves delete mode. The tag set here is what
// actionButtonClicked reads to choose deleting over adding, so it has to change together with
// m_isDeleting.
void QXImageListViewController::beginDeleting()
{
    if (m_isDeleting) {
        endDeleting();
        return;
    }
    m_isDeleting = true;
    Size screen = listScreenSize();
    auto action = actionButton();
    action->setTitle("删除");
    action->setTitleColor(QXColorMaker::redFF3B30WithAlpha(1));
    action->setImage(Image());
    action->setFrame(Rect(screen.width / 2, 0, screen.width / 2 + 0.5, 50));
    action->setTag(1);
    cancelButton()->setHidden(false);
    cancelButton()->setTag(0);
    if (m_trashButton)
        m_trashButton->setImage(ImageCatalog::named("icon_trashcan2"));
    // The rows answer this by showing their check boxes; the controller's own state and buttons
    // have already switched by then.
    NotificationCenter::defaultCenter().postValue(QXAttachmentNotifications::imageEditingBeginOrEnd, Value(true));
}

// Reached from the cancel button, the trash button, a declined alert and the answer to a deletion,
// so it returns at once when the mode is already off. The notification makes the rows hide their
// check boxes and clear the marks of the attachments they hold, and the selection is emptied to
// match.
void QXImageListViewController::endDeleting()
{
    if (!m_isDeleting)
        return;
    NotificationCenter::defaultCenter().postValue(QXAttachmentNotifications::imageEditingBeginOrEnd, Value(false));
    m_isDeleting = false;
    auto action = actionButton();
    action->setTitle("");
    action->setTitleColor(QXColorMaker::gray5D5D5DWithAlpha(1));
    action->setImage(ImageCatalog::named("icon_image_add2"));
    action->setFrame(Rect(0, 0, listScreenSize().width, 50));
    action->setTag(0);
    cancelButton()->setHidden(true);
    if (m_trashButton)
        m_trashButton->setImage(ImageCatalog::named("icon_trashcan1"));
    m_selectedImagesArray.clear();
}

void QXImageListViewController::didSelectedImageWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>& attachment, const Rect&, bool isDeleting)
{
    if (!attachment)
        return;
    if (isDeleting) {
        // The row has already flipped the mark. Erasing first and adding back only a marked
        // attachment keeps it in the list at most once, in the order of marking: mark A, mark B,
        // unmark A and mark it again, and the list is B, A with a count of 2 in the title.
        std::erase(m_selectedImagesArray, attachment);
        if (attachment->isSelected())
            m_selectedImagesArray.push_back(attachment);
        actionButton()->setTitle(m_selectedImagesArray.empty() ? std::string("删除") : "删除(" + std::to_string(m_selectedImagesArray.size()) + ")");
        return;
    }
    auto field = pictureFieldModel();
    // The session's current controller presents the browser when there is one, and this list does
    // so otherwise.
    auto current = QXSessionState::shared().currentViewController();
    if (!field)
        return;
    auto& records = field->attachmentRecords();
    auto found = std::find(records.begin(), records.end(), attachment);
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setDataSourceArray(field->value());
    browser->setAttachments(records);
    // The browser counts through the whole field and not the row, so the third picture of the
    // second row opens at index 6. An attachment that is no longer among the records opens the
    // browser at 0.
    browser->setFirstIndex(found == records.end() ? 0 : found - records.begin());
    browser->setImageBrowseType(QXImageBrowseType::FieldImageList);
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    (current ? *current : static_cast<ViewController&>(*this)).presentViewController(browser, true);
}

void QXImageListViewController::actionButtonClicked()
{
    auto field = pictureFieldModel();
    if (!field)
        return;
    if (actionButton()->tag() == 1) {
        // With nothing marked the tap does nothing, and delete mode stays on.
        if (m_selectedImagesArray.empty())
            return;
        auto alert = QXAlertView::initWithTitle(Value("删除图片"),
            Value("确定删除这" + std::to_string(m_selectedImagesArray.size()) + "张图片吗？删除之后不可恢复哦！"), Value("取消"), Value("确定"));
        alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXImageListViewController& self, int64_t index) {
            // Index 1 is the confirm button, the second of the two titles above. Any other answer
            // leaves delete mode, which also drops the selection.
            if (index != 1) {
                self.endDeleting();
                return;
            }
            // The field is held weakly and may have gone while the alert was open, so it is looked
            // up again here and not captured.
            auto field = self.pictureFieldModel();
            if (!field)
                return;
            std::string ids;
            // The answer handler needs its own copy of the chosen pictures, because endDeleting
            // empties m_selectedImagesArray before the recheck is given the list.
            auto chosen = self.m_selectedImagesArray;
            for (auto& attachment : self.m_selectedImagesArray) {
                // The separator is added only once there is text before it, so the names a and b
                // are sent as a|b.
                if (!ids.empty())
                    ids += "|";
                ids += attachment->remoteFileName().isNoneOrNull() ? std::string() : attachment->remoteFileName().description();
                attachment->setIsSelected(false);
            }
            QXProgressHUD::hudExecutingWithTitle(Value("正在删除"), true);
            QXDataService::deleteFormAttachmentsWithFormTplId(field->entityFormId(), Value(ids),
                qx::weakLambda(&self, [chosen](QXImageListViewController& self, const std::shared_ptr<QXNetDataModel>&, const QXOutcome& outcome) {
                    if (!outcome.success()) {
                        QXProgressHUD::hudDismiss();
                        // An answer lost on the way may follow a deletion the server carried out:
                        // delete mode ends, as the pictures chosen may be gone, and the field's
                        // list is read again, so that what the server deleted leaves the screen,
                        // with no message beside the sender's.
                        if (outcome.mayHaveBeenStored()) {
                            self.endDeleting();
                            QXDeletionRecheck::readFieldListAgain(self.pictureFieldModel(), chosen,
                                qx::weakOrNull(qx::weakFrom(&self), [](const std::shared_ptr<QXImageListViewController>& self, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list, const std::vector<std::shared_ptr<QXAttachmentsModel>>&) {
                                    // If the list has closed in the meantime, the field still
                                    // takes what the server reported, so whatever else shows the
                                    // field works from the new list.
                                    if (self)
                                        self->showFieldList(field, list);
                                    else if (field)
                                        field->setValue(list);
                                }));
                            return;
                        }
                        // The marks went with the request; the selection follows them so that
                        // the screen and the list agree.
                        self.m_selectedImagesArray.clear();
                        // Delete mode is still on after this kind of failure, so the title returns
                        // to the bare word without a count and the user can mark pictures again.
                        self.actionButton()->setTitle("删除");
                        self.reloadTableView();
                        return;
                    }
                    // The progress notice is left up here: the answer to the list request either
                    // replaces it with the success message or dismisses it.
                    self.endDeleting();
                    self.reDownloadImages();
                }));
        }));
        alert->show();
        return;
    }
    addImages();
}

void QXImageListViewController::reDownloadImages()
{
    auto field = pictureFieldModel();
    if (!field)
        return;
    // The screen and the field are captured weakly and checked apart, so the request keeps neither
    // alive. With the screen gone the field alone takes the result; with the screen present the
    // grid is rebuilt as well.
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXFormFieldCellModel> weakField = field;
    QXDataService::getFormAttachmentsWithFormTplId(field->entityFormId(), field->formInstanceId(), field->fieldName(),
        qx::weakOrNull(weakSelf, weakField,
            [](const std::shared_ptr<QXImageListViewController>& self, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& result, const QXOutcome& outcome) {
                // A failed read leaves the field and the grid as they were and shows no success
                // message.
                if (!outcome.success()) {
                    QXProgressHUD::hudDismiss();
                    return;
                }
                if (!self) {
                    if (field)
                        field->setValue(result);
                    return;
                }
                self->showFieldList(field, result);
                QXProgressHUD::hudCompleteWithTitle(Value("删除成功！"));
            }));
}

// The order matters: packageData cuts the rows from the field's records, and the table reads those
// rows, so the field takes the list first and the reload comes last.
void QXImageListViewController::showFieldList(const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list)
{
    if (field)
        field->setValue(list);
    packageData();
    reloadTableView();
}

void QXImageListViewController::presentUploadScreen(const std::string& openType, ViewController& from)
{
    // A device without a camera says so here, before the upload screen opens over nothing.
    auto field = pictureFieldModel();
    // The argument is false for a camera-only field and true otherwise, and a missing field counts
    // as not camera-only. Open types other than camera skip the check.
    if (openType == "camera" && !QXCameraCheck::checkCameraAvailable(!(field && field->cameraOnly().boolValue())))
        return;
    auto upload = std::make_shared<QXUploadImageViewController>();
    upload->setPictureFieldModel(pictureFieldModel());
    upload->setOpenType(openType);
    from.presentViewController(upload, true);
}

void QXImageListViewController::addImages()
{
    auto field = pictureFieldModel();
    if (!field)
        return;
    auto weakSelf = qx::weakFrom(this);
    if (field->cameraOnly().boolValue()) {
        // A field that takes camera shots only has nothing to offer without a camera: no place is
        // asked for and no notice shown before the user learns that.
        if (!QXCameraCheck::checkCameraAvailable(false))
            return;
        // The location is asked for only when the field wants a watermark and has no
        // realDataSource value; in other cases the upload screen opens straight away.
        if (field->addWaterMark().boolValue() && !QXCommonUtil::checkNotNull(field->realDataSource())) {
            if (!QXCommonUtil::checkLocationServicesAuthStatus())
                return;
            if (!UserDefaults::standardUserDefaults().boolValue("SkipWaterMarkAlert")) {
                auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("需要添加有水印的照片，需要您提供您的当前位置"), Value("下次不再提示"), Value("确定"));
                // This block runs even if the list has closed, so the wish not to be asked again
                // is still stored. Both answers lead on to the upload screen, but that step needs
                // the list.
                alert->setClickedButtonAtIndexBlock(qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXImageListViewController>& self, int64_t index) {
                    if (index == 0) {
                        UserDefaults::standardUserDefaults().set("SkipWaterMarkAlert", Value(true));
                        UserDefaults::standardUserDefaults().synchronize();
                    }
                    if (self)
                        self->presentUploadScreen("camera", *self);
                }));
                alert->show();
                // The alert's block opens the upload screen later; going on from here would open
                // it at once, before the notice is answered.
                return;
            }
        }
        presentUploadScreen("camera", *this);
        return;
    }
    // Choice 0 is the first title given to the sheet below and opens the camera; any other choice
    // opens the album. The presenting controller is looked up at the tap, since it may differ from
    // the one that was current when the sheet appeared.
    auto handler = std::make_shared<AddSheetHandler>(qx::weakLambda(this, [](QXImageListViewController& self, long index) {
        auto current = QXSessionState::shared().currentViewController();
        self.presentUploadScreen(index == 0 ? "camera" : "album", current ? *current : static_cast<ViewController&>(self));
    }));
    // Without this reference the handler would be freed when addImages returns, and a tap on the
    // sheet would reach nobody.
    handler->self = handler;
    auto sheet = std::make_shared<ActionSheet>(std::string(), handler, std::string("取消"), std::nullopt, std::vector<std::string> { "拍照", "从手机相册选择" });
    auto current = QXSessionState::shared().currentViewController();
    sheet->showInView(current ? current->view().get() : view().get());
}
