/*
 * Shows pictures full screen in a paging strip and, for a form field's files, lets the user delete
 * them. viewDidLoad makes missing records and builds the views; the strip then asks back for its
 * columns and reports shown and tapped pages. The page on show sets the current record, on which
 * the delete and list actions work. A deletion goes from the action sheet through the data service
 * to removeDeletedPicture, which keeps the records, the caller's list and the field's value in
 * step. Type, pictures and first index must be set before the view loads.
 */
#include "attachments/QXImageBrowseViewController.h"

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDeletionRecheck.h"
#include "attachments/QXImageListViewController.h"
#include "attachments/QXImageMessageFile.h"
#include "attachments/QXImageViewAutoFitImageSize.h"
#include "attachments/QXLocalImageModel.h"
#include "attachments/QXPhotoAlbumView.h"
#include "attachments/QXPhotoAlbumViewCell.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "net/QXNetDataModel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <optional>
#include <span>

using namespace qx;

namespace {

Size browserScreenSize()
{
    return Screen::mainScreen().bounds().size;
}

std::shared_ptr<Button> whiteTextButton(const Rect& frame, const std::string& title)
{
    auto button = std::make_shared<Button>(frame, ButtonType::Custom);
    button->setBackgroundColor(Color::clearColor());
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->titleLabel()->setFont(Font::systemFontOfSize(15));
    return button;
}

Image imageFromPartialData(std::string_view data)
{
    // The span only views the caller's bytes, so they must stay valid until decode returns.
    auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return Image::decode(bytes, 1.0, nullptr, Image::thumbnailMaximumPixels);
}

} // namespace

QXImageBrowseViewController::QXImageBrowseViewController()
{
    setIsNeedTableView(*this, false);
    setIsNeedCancelAllRequest(*this, false);
}

QXImageBrowseViewController::~QXImageBrowseViewController() = default;

size_t QXImageBrowseViewController::count() const
{
    // Only album photos and comment images have lists of their own; the other kinds share
    // m_attachments. With no default branch, a compiler that checks switches over enums can point
    // here when a kind is added.
    switch (m_imageBrowseType) {
    case QXImageBrowseType::AlbumPhotos:
        return m_localImages.size();
    case QXImageBrowseType::CommentImages:
        return m_imageMessages.size();
    case QXImageBrowseType::FieldCell:
    case QXImageBrowseType::FieldImageList:
    case QXImageBrowseType::ReportPictures:
    case QXImageBrowseType::Portrait:
        break;
    }
    return m_attachments.size();
}

bool QXImageBrowseViewController::showsFieldFiles() const
{
    return m_imageBrowseType == QXImageBrowseType::FieldCell || m_imageBrowseType == QXImageBrowseType::FieldImageList;
}

std::shared_ptr<QXAttachmentsModel> QXImageBrowseViewController::attachmentAt(long index) const
{
    // An index outside the records gives null, which the callers treat as no picture; a first
    // index past the end, or an empty list, therefore does no harm here.
    if (index < 0 || static_cast<size_t>(index) >= m_attachments.size())
        return nullptr;
    return m_attachments[static_cast<size_t>(index)];
}

void QXImageBrowseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::blackColor());
    // A navigation bar that is already set is kept; one is made only when there is none.
    if (!customNavigationBar(*this))
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    // Records that the caller did not hand over are read from its list.
    if (m_attachments.empty() && m_imageBrowseType != QXImageBrowseType::AlbumPhotos && m_imageBrowseType != QXImageBrowseType::CommentImages && m_dataSourceArray.isArray()) {
        for (auto& item : m_dataSourceArray.items()) {
            // Skipped items leave fewer records than the list has entries: four items with one
            // that is no dictionary give three records. The places then no longer match, which is
            // why removeDeletedPicture compares the counts before it touches the list.
            if (!item.isDictionary())
                continue;
            auto record = std::make_shared<QXAttachmentsModel>();
            record->initWithDicData(item);
            m_attachments.push_back(record);
        }
    }
    // Comes last, because the strip asks for its column count while it is built up and needs the
    // records, and the close button needs the navigation bar.
    createUI();
}

void QXImageBrowseViewController::createUI()
{
    // The picture takes the whole screen: the status bar goes until the first tap.
    StatusBar::shared().setHidden(true);
    auto bar = customNavigationBar(*this);
    if (bar)
        bar->setHidden(true, false);
    // This button sits in the navigation bar; the actions bar has a close button of its own.
    auto close = whiteTextButton(Rect(0, 0, 60, 40), "关闭");
    close->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    close->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXImageBrowseViewController& self, Control& sender) { self.exitAction(static_cast<Button*>(&sender)); }));
    if (bar)
        bar->setLeftButton(close);

    auto strip = photoAlbumViewMade();
    // The strip covers the whole screen, so the navigation bar is brought in front of it again and
    // the caption and actions bars are added after it.
    view()->addSubview(strip);
    if (bar)
        view()->bringSubviewToFront(bar.get());
    strip->reloadDataAtIndex(static_cast<long>(m_firstIndex));
    if (showsFieldFiles()) {
        view()->addSubview(captionBarMade());
        // Set by hand so that the delete and list actions have a record from the start, without
        // waiting for the strip to report a page.
        m_currentAttachmentsModel = attachmentAt(static_cast<long>(m_firstIndex));
        view()->addSubview(actionsBarMade());
        // The title and caption came before the bars existed; the first page-shown call fills them.
        photoAlbumViewDidShowCellAtIndex(*strip, static_cast<long>(m_firstIndex));
    }
}

std::shared_ptr<QXPhotoAlbumView> QXImageBrowseViewController::photoAlbumViewMade()
{
    if (!m_photoAlbumView) {
        m_photoAlbumView = std::make_shared<QXPhotoAlbumView>();
        m_photoAlbumView->setFrame(Rect(Point(0, 0), browserScreenSize()));
        // Needs a shared owner of this object, which does not exist yet in the constructor; the
        // strip is therefore made while the view loads.
        auto self = qx::sharedFrom(this);
        m_photoAlbumView->setDataSource(std::static_pointer_cast<QXPhotoAlbumViewDataSource>(self));
        m_photoAlbumView->setDelegate(std::static_pointer_cast<QXPhotoAlbumViewDelegate>(self));
    }
    return m_photoAlbumView;
}

std::shared_ptr<View> QXImageBrowseViewController::captionBarMade()
{
    if (!m_captionBar) {
        Size screen = browserScreenSize();
        // Starts at the bottom edge, the same place that layoutBars(true) gives it.
        m_captionBar = std::make_shared<View>(Rect(0, screen.height - 35, screen.width, 35));
        m_captionBar->setBackgroundColor(Color(0, 0, 0, 0.5));
        m_captionLabel = std::make_shared<Label>(Rect(10, 0, screen.width - 20, 35));
        m_captionLabel->setBackgroundColor(Color::clearColor());
        m_captionLabel->setFont(Font::systemFontOfSize(14));
        m_captionLabel->setTextColor(Color::whiteColor());
        m_captionLabel->setNumberOfLines(0);
        m_captionBar->addSubview(m_captionLabel);
        // Decided once, when the bar is made, so a later change of the browse type does not add or
        // remove the button. On a screen 320 wide the label then covers x 10 to 200 and the button
        // 220 to 310.
        if (m_imageBrowseType == QXImageBrowseType::FieldCell) {
            auto all = whiteTextButton(Rect(screen.width - 100, 0, 90, 35), "查看全部 >");
            all->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXImageBrowseViewController& self, Control&) { self.showImageList(); }));
            m_captionBar->addSubview(all);
            m_captionLabel->setFrame(Rect(10, 0, screen.width - 130, 35));
        }
    }
    return m_captionBar;
}

std::shared_ptr<View> QXImageBrowseViewController::actionsBarMade()
{
    if (!m_actionsBar) {
        Size screen = browserScreenSize();
        // Starts just below the screen's bottom edge, out of sight, until layoutBars(false) slides
        // it up.
        m_actionsBar = std::make_shared<View>(Rect(0, screen.height, screen.width, 40));
        m_actionsBar->setBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
        auto close = whiteTextButton(Rect(10, 0, 60, 40), "关闭");
        close->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXImageBrowseViewController& self, Control& sender) { self.exitAction(static_cast<Button*>(&sender)); }));
        m_actionsBar->addSubview(close);
        // The thin line at x 80 parts the close button, which ends at 70, from the delete button,
        // which starts at 90.
        auto line = std::make_shared<View>(Rect(80, 12, 0.5, 16));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_actionsBar->addSubview(line);
    }
    return m_actionsBar;
}

std::shared_ptr<Button> QXImageBrowseViewController::deleteButtonMade()
{
    // Made on the first tap that finds an editable field, then kept, so its action is added only
    // once.
    if (!m_deleteButton) {
        m_deleteButton = whiteTextButton(Rect(90, 0, 60, 40), "删除");
        m_deleteButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXImageBrowseViewController& self, Control&) { self.deleteAction(); }));
    }
    return m_deleteButton;
}

void QXImageBrowseViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Back after the image list that this browser opened: the user returns to the browser's opener.
    if (m_appearedOnce) {
        dismissViewControllerAnimated(false);
        return;
    }
    m_appearedOnce = true;
}

void QXImageBrowseViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Only a browser that is leaving for good gives up its views; one covered by the image list
    // keeps them until it closes itself on its return.
    if (presentedViewController())
        return;
    // Undoes what createUI did to the status bar, which is shared with the other screens.
    StatusBar::shared().setHidden(false);
    view()->setBackgroundColor(Color::whiteColor());
    // The cast gives the list one element type, as the strip's pointer differs from those of the
    // two bars. A part may be null, since the bars are made only for a field's files.
    for (auto* part : { static_cast<View*>(m_photoAlbumView.get()), m_captionBar.get(), m_actionsBar.get() })
        if (part)
            part->removeFromSuperview();
    // A server answer can still arrive after this while something holds the browser. The null
    // members tell removeDeletedPicture and layoutBars that there is nothing left to draw, while
    // the records and the field are still brought up to date.
    m_photoAlbumView = nullptr;
    m_captionBar = nullptr;
    m_actionsBar = nullptr;
    m_deleteButton = nullptr;
    m_captionLabel = nullptr;
}

void QXImageBrowseViewController::exitAction(Button* sender)
{
    // The sender may be null. Its taps are blocked only while the dismissal is being asked for, so
    // one tap does not ask twice.
    if (sender)
        sender->setUserInteractionEnabled(false);
    dismissViewControllerAnimated(true);
    if (sender)
        sender->setUserInteractionEnabled(true);
}

void QXImageBrowseViewController::showImageList()
{
    auto record = currentAttachmentsModel();
    auto field = record ? record->attachmentsFieldModel() : nullptr;
    // Without a current record, or with one that belongs to no field, there is no list to open and
    // the tap does nothing.
    if (!field)
        return;
    auto list = std::make_shared<QXImageListViewController>();
    list->setPictureFieldModel(field);
    list->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    // The user comes back to the screen that opened the browser, whose pictures the list may
    // have changed.
    list->setClosedBlock(qx::weakLambda(this, [](QXImageBrowseViewController& self) { self.dismissViewControllerAnimated(false); }));
    presentViewController(list, true);
}

long QXImageBrowseViewController::numberOfColumnsInPhotoAlbumView(QXPhotoAlbumView&)
{
    return static_cast<long>(count());
}

double QXImageBrowseViewController::widthForColumnAtIndex(long)
{
    // Each column is exactly one screen wide, so each page holds one picture.
    return browserScreenSize().width;
}

std::shared_ptr<View> QXImageBrowseViewController::photoAlbumViewViewForColumnAtIndex(QXPhotoAlbumView& strip, long index)
{
    // Pages are reused: a new one is made only when the strip has none to give back, so whatever
    // depends on the column has to be set again below.
    auto page = strip.dequeueReusableCellWithIdentifier("CELL");
    if (!page) {
        page = std::make_shared<QXPhotoAlbumViewCell>(Rect(Point(0, 0), browserScreenSize()), "CELL");
        page->setIsNeedTapZoom(true);
    }
    std::shared_ptr<ImageView> imageView = page->imageView();
    size_t at = static_cast<size_t>(index);
    if (m_imageBrowseType == QXImageBrowseType::AlbumPhotos) {
        // The thumbnail is asked for at twice the longer screen side, which leaves detail for
        // zooming: a screen of 320 by 568 asks for 1136.
        if (at < m_localImages.size() && m_localImages[at]->imageAsset())
            imageView->setImage(m_localImages[at]->imageAsset()->thumbnail(std::max(browserScreenSize().width, browserScreenSize().height) * 2));
    } else if (m_imageBrowseType == QXImageBrowseType::CommentImages) {
        // The tag names the column that the page now serves and is set before the request, so that
        // an answer given during the call passes the test too. A page moved from column 2 to
        // column 5 carries tag 5, and the late picture for column 2 is dropped.
        imageView->setTag(static_cast<int>(index));
        imageView->setImage(ImageCatalog::named("icon_iamge_default"));
        if (at < m_imageMessages.size()) {
            // The request holds the image view weakly, so a slow download does not keep a
            // discarded page alive.
            std::weak_ptr<ImageView> weakView = imageView;
            // A page reused for another column before the picture arrives keeps its new column's.
            m_imageMessages[at]->getFileForWidth(
                0,
                qx::weakOrNull(weakView, [index](const std::shared_ptr<ImageView>& view, std::uint64_t, std::uint64_t, std::string_view data) {
                    if (view && view->tag() == index)
                        if (Image partial = imageFromPartialData(data))
                            view->setImage(partial);
                }),
                qx::weakLambda(weakView, [index](ImageView& view, const Image& image, const QXOutcome&) {
                    if (view.tag() == index)
                        view.setImage(image);
                }));
        }
    } else if (auto record = attachmentAt(index)) {
        std::weak_ptr<ImageView> weakView = imageView;
        setImageWithAttachmentModel(
            imageView, record,
            qx::weakLambda(weakView, [](ImageView& view, std::uint64_t, std::uint64_t, const std::string& data) {
                // Data that does not decode to a picture yet leaves the view as it is.
                if (Image partial = imageFromPartialData(data))
                    view.setImage(partial);
            }),
            0, Image(), Image());
    }
    return page;
}

// Called by the strip for the page on show, and once by createUI. For a field's files it refreshes
// the title, the caption and the current record together; an index without a record leaves all
// three, and the bars, as they were.
void QXImageBrowseViewController::photoAlbumViewDidShowCellAtIndex(QXPhotoAlbumView&, long index)
{
    if (m_imageBrowseType == QXImageBrowseType::AlbumPhotos) {
        size_t at = static_cast<size_t>(index);
        if (at < m_localImages.size() && m_localImages[at]->imageAsset())
            setTitle(m_localImages[at]->imageAsset()->fileName());
    } else if (showsFieldFiles()) {
        auto record = attachmentAt(index);
        if (!record)
            return;
        setTitle(record->fileName().isNoneOrNull() ? std::string() : QXAttachmentFileNames::shownName(*record));
        if (auto field = record->attachmentsFieldModel(); field && m_captionLabel) {
            // The number is that of the record's own field, not of the whole browser. With two
            // pictures of one field and three of another on the strip, the caption says 2 on the
            // first two pages and 3 on the others.
            size_t pictures = field->value().isArray() ? field->value().count() : 0;
            std::string caption = field->caption().isNoneOrNull() ? std::string() : field->caption().description();
            m_captionLabel->setText("共 " + std::to_string(pictures) + " 张 " + caption);
        }
        // From here the delete and list actions work on this record. It is held weakly, so
        // m_attachments or the field has to keep it alive.
        m_currentAttachmentsModel = record;
    }
    // Turning to another page puts the bars away. Before createUI has added the caption bar there
    // is nothing to lay out, and browsers without the bars skip this altogether.
    if (m_captionBar && m_captionBar->superview())
        layoutBars(true);
}

void QXImageBrowseViewController::layoutBars(bool hidden)
{
    // Moves the three bars together. On a screen 800 high the shown actions bar starts at 760 with
    // the caption right above it at 725; hidden, the actions bar goes to 800 and the caption comes
    // down to 765, so the caption stays readable in both states.
    m_barsHidden = hidden;
    Size screen = browserScreenSize();
    if (auto bar = customNavigationBar(*this))
        bar->setHidden(hidden, true);
    // The animation block gets its own shared pointers, so it stays valid when viewDidDisappear
    // clears the members in the meantime.
    auto caption = m_captionBar;
    auto actions = m_actionsBar;
    View::animate(0.4, [caption, actions, hidden, screen] {
        if (actions)
            actions->setFrame(Rect(0, hidden ? screen.height : screen.height - 40, screen.width, 40));
        if (caption)
            caption->setFrame(Rect(0, hidden ? screen.height - 35 : screen.height - 75, screen.width, 35));
    });
}

void QXImageBrowseViewController::photoAlbumViewDidSelectedCellAtIndex(QXPhotoAlbumView&, long index)
{
    // Nothing but createUI hides the status bar in this class, so it stays visible from the first
    // tap on, also when later taps hide the other bars.
    StatusBar::shared().setHidden(false);
    if (!showsFieldFiles()) {
        dismissViewControllerAnimated(true);
        return;
    }
    auto record = attachmentAt(index);
    auto field = record ? record->attachmentsFieldModel() : nullptr;
    // A picture without a field, or in a field that may not be edited, has nothing to offer in the
    // bars, so the tap closes the browser. The delete button is taken out because an editable
    // picture shown earlier may have put it there.
    if (!field || !field->isEnable()) {
        if (m_deleteButton)
            m_deleteButton->removeFromSuperview();
        dismissViewControllerAnimated(true);
        return;
    }
    auto remove = deleteButtonMade();
    // Added only while it has no parent, as later taps come through here again.
    if (!remove->superview() && m_actionsBar)
        m_actionsBar->addSubview(remove);
    auto bar = customNavigationBar(*this);
    // The navigation bar's state decides the direction: hidden, the tap shows the bars; visible,
    // it hides them.
    layoutBars(!(bar && bar->isHidden()));
}

void QXImageBrowseViewController::deleteAction()
{
    auto self = qx::sharedFrom(this);
    // Only asks. The deletion starts in actionSheetClickedButtonAtIndex, once the user has chosen
    // the destructive button.
    auto sheet = std::make_shared<ActionSheet>("要删除这张图片吗？", std::static_pointer_cast<ActionSheetDelegate>(self), std::string("取消"),
        std::string("删除"));
    sheet->showInView(view().get());
}

void QXImageBrowseViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index)
{
    // Cancelling, or any other index than the destructive one, ends here with nothing changed.
    if (index != sheet.destructiveButtonIndex())
        return;
    // Read when the sheet is answered, so the deletion concerns the record that is current at that
    // moment.
    auto record = currentAttachmentsModel();
    auto field = record ? record->attachmentsFieldModel() : nullptr;
    if (!record || !field)
        return;
    // Each way out has to end this progress display: a failed answer dismisses it, and after a
    // success removeDeletedPicture replaces it with the success message or dismisses it when the
    // last picture went.
    QXProgressHUD::hudExecutingWithTitle(Value("正在删除"), true);
    // The callback holds the record strongly, because the member is weak and may name another
    // picture by the time the answer comes. The browser is held weakly, so an answer after its end
    // does nothing here.
    QXDataService::deleteFormAttachmentsWithFormTplId(field->entityFormId(), record->remoteFileName(),
        qx::weakLambda(this, [record](QXImageBrowseViewController& self, const std::shared_ptr<QXNetDataModel>&, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // The data service has told the user; the picture stays, unless the answer was lost
                // after the server deleted it: the field's list, read again, tells, and a picture
                // the server no longer lists leaves, with no message beside the sender's. The field
                // takes the list even when the browser was closed while it was read, as the list
                // screens' fields do, so that it never keeps a picture the server deleted.
                QXProgressHUD::hudDismiss();
                // A plain refusal needs no second look; the list is read again only when the
                // deletion may have taken place.
                if (outcome.mayHaveBeenStored()) {
                    QXDeletionRecheck::readFieldListAgain(record->attachmentsFieldModel(), { record },
                        qx::weakOrNull(qx::weakFrom(&self), [record](const std::shared_ptr<QXImageBrowseViewController>& self, const std::shared_ptr<QXFormFieldCellModel>& field, const Value& list, const std::vector<std::shared_ptr<QXAttachmentsModel>>& gone) {
                            if (!self) {
                                if (field)
                                    field->setValue(list);
                                return;
                            }
                            // One record was asked about, so a list that is not empty means this
                            // one. If the server still lists it, the strip and the records stay
                            // unchanged.
                            if (!gone.empty())
                                self->removeDeletedPicture(record, false);
                        }));
                }
                return;
            }
            self.removeDeletedPicture(record, true);
        }));
}

void QXImageBrowseViewController::reDownloadImages()
{
    // With no current record this passes null, and nothing is removed.
    removeDeletedPicture(currentAttachmentsModel(), true);
}

// Works in a fixed order: find all places, drop the record, copy the field's remaining pictures,
// shorten the caller's list, set the field, then update the strip. The record must not be passed
// as a reference into m_attachments: erasing shifts the elements, and the later comparison with
// the current record would read a different one.
void QXImageBrowseViewController::removeDeletedPicture(const std::shared_ptr<QXAttachmentsModel>& record, bool deletionAnswered)
{
    // Locked for the whole method, because setting the field's value rebuilds its records and
    // could end the life of the one that the weak member names.
    auto current = currentAttachmentsModel();
    auto found = std::find(m_attachments.begin(), m_attachments.end(), record);
    // A record that is not in the browser, such as one already removed, changes nothing and shows
    // no message.
    if (!record || found == m_attachments.end())
        return;
    // Taken before the erase, while the places still match what is on the strip.
    std::optional<size_t> currentIndex;
    if (auto shown = std::find(m_attachments.begin(), m_attachments.end(), current); shown != m_attachments.end())
        currentIndex = static_cast<size_t>(shown - m_attachments.begin());
    size_t index = static_cast<size_t>(found - m_attachments.begin());
    // The size before the erase is what the caller's list must have for its places to match the
    // browser's.
    size_t before = m_attachments.size();
    auto field = record->attachmentsFieldModel();
    // The place within the field differs from the place in the browser once several fields are
    // shown. With two pictures of field A before three of field B, B's second picture has index 3
    // here and fieldIndex 1.
    std::optional<size_t> fieldIndex;
    if (field) {
        auto& own = field->attachmentRecords();
        if (auto inField = std::find(own.begin(), own.end(), record); inField != own.end())
            fieldIndex = static_cast<size_t>(inField - own.begin());
    }
    // The iterator is invalid after this, so both indexes had to be worked out from it and from
    // the field first.
    m_attachments.erase(found);
    // The field's pictures without the deleted one, taken before the caller's list loses it: that
    // list is often the field's value itself (arrays are shared), which would then lose it twice.
    Value remaining = Value::array();
    // Stays empty when the record belongs to no field or the field no longer holds it; the field
    // is then left alone below as well.
    if (fieldIndex) {
        const Value& value = field->value();
        for (size_t i = 0; i < value.count(); ++i)
            if (i != *fieldIndex)
                remaining.append(value.at(i));
    }
    // The caller's list loses the picture too; it holds the pictures in the browser's order.
    if (m_dataSourceArray.isArray() && m_dataSourceArray.count() == before)
        m_dataSourceArray.removeAt(index);
    // The field's value is set anew, which rebuilds its records and the count in its caption. The
    // browser may show the pictures of several fields (the picture columns of a sub-form line):
    // the field's records among them give way to the rebuilt ones, which come in the same order.
    if (fieldIndex) {
        // Has to come before the loop below, which takes over the records that this call rebuilds.
        field->setValue(remaining);
        auto& rebuilt = field->attachmentRecords();
        // Walks the browser's records and the rebuilt ones side by side. After B2 is deleted from
        // A1 A2 B1 B2 B3, the browser holds A1 A2 B1 B3; the two of field B take the field's new
        // records in turn, and A1 and A2 stay.
        auto next = rebuilt.begin();
        for (auto& shown : m_attachments) {
            if (next != rebuilt.end() && shown->attachmentsFieldModel() == field)
                shown = *next++;
        }
    }
    // After the last picture there is no page to show, so the browser closes without the success
    // message.
    if (m_attachments.empty()) {
        QXProgressHUD::hudDismiss();
        dismissViewControllerAnimated(true);
        return;
    }
    // Comes after the records are settled, because the strip's column count and pages are read
    // from them. When the deleted picture is the current one, its page goes; otherwise the strip
    // reloads at the current picture's new place. With picture 3 on show, deleting 1 reloads at 2,
    // and deleting 4 reloads at 3.
    if (m_photoAlbumView) {
        if (record == current) {
            m_photoAlbumView->deleteCurrentView();
        } else if (currentIndex) {
            // Another picture shows (the user paged while the list was read): it stays on screen,
            // one place earlier when the deleted one came before it.
            m_photoAlbumView->reloadDataAtIndex(static_cast<long>(*currentIndex - (index < *currentIndex ? 1 : 0)));
        }
    }
    // Left out after a recheck, where the failed request has already been reported to the user and
    // the progress display is gone.
    if (deletionAnswered)
        QXProgressHUD::hudCompleteWithTitle(Value("删除成功！"));
}
