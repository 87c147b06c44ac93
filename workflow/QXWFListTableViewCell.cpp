/*
 * Draws one workflow instance as a reusable row. The subviews are made on first use and kept, and
 * refreshWithWFListCellModel lays them out again for each item, taking the optional ones off first
 * so that nothing of the previous item remains. The cell holds its item weakly, so it does not
 * keep a dropped item alive. When the portrait is not there yet, the row asks the item for it and
 * runs the refresh a second time on arrival. The delete flag is read only during a refresh, so it
 * has to be set before one.
 */
#include "workflow/QXWFListTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXImageView.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/WorkflowStatus.h"

using namespace qx;

namespace {

std::shared_ptr<Label> clearLabel(double fontSize)
{
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(fontSize));
    return label;
}

// The marks of an instance that still runs (created or running) are drawn in colour, the others grey.
bool marksValid(std::optional<WorkflowStatus> status)
{
    // An empty status equals neither value, so an unknown status gets the grey marks.
    return status == WorkflowStatus::Running || status == WorkflowStatus::Created;
}

} // namespace

// The names T and R must match the tags that the item's detail text carries.
QXWFListTableViewCell::QXWFListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    m_style.setColor("body", QXColorMaker::gray4E4E4EWithAlpha(1));
    m_style.setColor("T", QXColorMaker::gray999999WithAlpha(1));
    m_style.setColor("R", QXColorMaker::redFF3B30WithAlpha(1));
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

QXWFListTableViewCell::~QXWFListTableViewCell() = default;

std::shared_ptr<ImageView> QXWFListTableViewCell::selectedMarkImageView()
{
    if (!m_selectedMarkImageView) {
        m_selectedMarkImageView = std::make_shared<ImageView>();
        m_selectedMarkImageView->setBackgroundColor(Color::clearColor());
        m_selectedMarkImageView->setImage(ImageCatalog::named("icon_selected0"));
    }
    return m_selectedMarkImageView;
}

// Only the portrait and the two text labels live here for good; the marks come and go with each
// refresh.
std::shared_ptr<View> QXWFListTableViewCell::customContentView()
{
    if (!m_customContentView) {
        m_customContentView = std::make_shared<View>();
        m_customContentView->setBackgroundColor(Color::clearColor());
        m_customContentView->addSubview(portraitImageView());
        m_customContentView->addSubview(titleLabel());
        m_customContentView->addSubview(describeLabel());
    }
    return m_customContentView;
}

std::shared_ptr<QXImageView> QXWFListTableViewCell::portraitImageView()
{
    if (!m_portraitImageView) {
        m_portraitImageView = std::make_shared<QXImageView>(Rect(10, 0, 40, 40));
        m_portraitImageView->setBackgroundColor(Color::clearColor());
        m_portraitImageView->setClipsToBounds(true);
        m_portraitImageView->setCornerRadius(20);
        // The handler holds the cell weakly; since the cell owns the portrait view, a strong
        // capture would keep both alive in a cycle.
        m_portraitImageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXWFListTableViewCell& self, QXImageView&) { self.showUserInfo(); }));
    }
    return m_portraitImageView;
}

std::shared_ptr<Label> QXWFListTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = clearLabel(14);
        m_titleLabel->setNumberOfLines(0);
    }
    return m_titleLabel;
}

std::shared_ptr<Label> QXWFListTableViewCell::describeLabel()
{
    if (!m_describeLabel) {
        m_describeLabel = clearLabel(12);
        m_describeLabel->setNumberOfLines(0);
    }
    return m_describeLabel;
}

std::shared_ptr<ImageView> QXWFListTableViewCell::importantImage()
{
    if (!m_importantImage)
        m_importantImage = std::make_shared<ImageView>();
    return m_importantImage;
}

std::shared_ptr<ImageView> QXWFListTableViewCell::urgentImage()
{
    if (!m_urgentImage)
        m_urgentImage = std::make_shared<ImageView>();
    return m_urgentImage;
}

std::shared_ptr<View> QXWFListTableViewCell::commentMessageStatusWindow()
{
    if (!m_commentMessageStatusWindow) {
        m_commentMessageStatusWindow = std::make_shared<View>(Rect(0, 0, 45, 20));
        m_commentMessageStatusWindow->setBackgroundColor(Color::clearColor());
        auto icon = std::make_shared<ImageView>(Rect(0, 3, 20, 14));
        icon->setImage(ImageCatalog::named("icon_communication"));
        m_commentMessageStatusWindow->addSubview(icon);
        m_commentMessageStatusWindow->addSubview(commentMessageCountLabel());
    }
    return m_commentMessageStatusWindow;
}

std::shared_ptr<Label> QXWFListTableViewCell::commentMessageCountLabel()
{
    if (!m_commentMessageCountLabel) {
        m_commentMessageCountLabel = clearLabel(12);
        m_commentMessageCountLabel->setFrame(Rect(24, 0, 27, 20));
        m_commentMessageCountLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_commentMessageCountLabel;
}

// An 8 by 8 square with a corner radius of 4 makes a round dot. At x 15 it lies over the upper
// right corner of the icon, which ends at x 20.
std::shared_ptr<View> QXWFListTableViewCell::unReadMessageMark()
{
    if (!m_unReadMessageMark) {
        m_unReadMessageMark = std::make_shared<View>(Rect(15, 2, 8, 8));
        m_unReadMessageMark->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_unReadMessageMark->setCornerRadius(4);
        m_unReadMessageMark->setClipsToBounds(true);
    }
    return m_unReadMessageMark;
}

// Lays the row out from the item's stored heights and the screen width. A null item clears the
// link but leaves the last drawing in place. It can run again for the same item, because each
// subview is either moved or removed and added anew.
void QXWFListTableViewCell::refreshWithWFListCellModel(const std::shared_ptr<QXWFListCellModel>& item)
{
    m_listModel = item;
    if (!item)
        return;
    // Added on the first showing: a cell cannot hand itself to a subview while it is being made.
    if (!customContentView()->superview())
        addSubview(customContentView());

    double width = Screen::mainScreen().size().width;
    const RowHeights& heights = item->cellHeight();
    double height = heights.height;

    selectedMarkImageView()->removeFromSuperview();
    if (m_isDeleting) {
        // The mark sits on the cell itself, left of the shifted content: it spans x 10 to 36,
        // inside the indent of 40.
        selectedMarkImageView()->setFrame(Rect(10, (height - 26) / 2, 26, 26));
        addSubview(selectedMarkImageView());
    }
    Rect contentFrame(m_isDeleting ? deleteIndent : 0, 0, width, height);
    auto content = customContentView();
    View::animate(animationDuration, [content, contentFrame] { content->setFrame(contentFrame); });

    titleLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));

    auto portrait = portraitImageView();
    portrait->setFrame(Rect(10, (height - 40) / 2, 40, 40));
    if (!item->creatorPortraitImage().isNull())
        portrait->setImage(item->creatorPortraitImage());
    else {
        portrait->setImage(ImageCatalog::named("icon_image_default"));
        // The refresh runs only when an image has arrived. Without that check a failed load would
        // refresh, find no image and ask again, without end.
        item->getCreatorPortraitImageWithWidth(40, qx::weakLambda(this, [](QXWFListTableViewCell& self) {
            // The row shows again whatever item it holds now, which a reused row has changed.
            if (self.listModel() && !self.listModel()->creatorPortraitImage().isNull())
                self.refreshWithWFListCellModel(self.listModel());
        }));
    }

    // With a width of 375 the texts run from x 60 to 320, because textInset takes 115. That leaves
    // room for the marks, the leftmost of which starts at 326.
    titleLabel()->setFrame(Rect(60, 5, width - QXWFListCellModel::textInset, heights.titleHeight));
    titleLabel()->setText(item->title().isString() ? item->title().stringValue() : std::string());
    describeLabel()->setFrame(Rect(60, heights.titleHeight + 5, width - QXWFListCellModel::textInset, heights.detailsHeight));
    describeLabel()->setAttributedText(m_style.attributedStringFromMarkup(item->details()));

    auto status = item->workflowStatus();
    bool urgent = item->isUrgent().boolValue();
    urgentImage()->removeFromSuperview();
    if (urgent) {
        urgentImage()->setImage(ImageCatalog::named(marksValid(status) ? "icon_urgent_valid" : "icon_urgent_invalid"));
        urgentImage()->setFrame(Rect(width - 30, 9, 13, 13));
        content->addSubview(urgentImage());
    }
    importantImage()->removeFromSuperview();
    if (item->isImportant().boolValue()) {
        importantImage()->setImage(ImageCatalog::named(marksValid(status) ? "icon_important_valid" : "icon_important_invalid"));
        // The important mark takes the right-hand place unless the urgent one holds it; then it
        // moves left by 19, the mark's 13 and a gap of 6.
        importantImage()->setFrame(Rect(urgent ? width - 49 : width - 30, 9, 13, 13));
        content->addSubview(importantImage());
    }

    commentMessageStatusWindow()->removeFromSuperview();
    unReadMessageMark()->removeFromSuperview();
    // An item with an unknown status shows its comment count too, since an empty status differs
    // from Created.
    if (status != WorkflowStatus::Created) {
        commentMessageStatusWindow()->setFrame(Rect(width - 49, height - 28, 45, 20));
        // Added to the cell rather than to the content, so delete mode does not shift it.
        addSubview(commentMessageStatusWindow());
        const Value& total = item->msgTotal();
        commentMessageCountLabel()->setText(total.isString() ? total.stringValue() : total.isNoneOrNull() ? std::string() : total.description());
        if (item->hasNewMsg().boolValue())
            commentMessageStatusWindow()->addSubview(unReadMessageMark());
    }
}

// The icon is changed even while the mark is off the row, so it is already right when delete mode
// next shows it.
void QXWFListTableViewCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    selectedMarkImageView()->setImage(ImageCatalog::named(selected ? "icon_selected1" : "icon_selected0"));
}

// Does nothing when the item is gone or no screen is current, since the user page is opened from
// that screen.
void QXWFListTableViewCell::showUserInfo()
{
    auto item = listModel();
    auto current = QXSessionState::shared().currentViewController();
    if (item && current)
        QXScreenRegistry::openUserPage(*current, item->creator());
}
