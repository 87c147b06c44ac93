/*
 * Lays out one menu row for the item it is given and fetches its icon through QXDataService. The
 * three subviews are made on first use and kept, so a reused row only gets new frames and
 * contents. Because the icon may arrive after the row has moved on to another item, the row
 * remembers weakly which item it shows and checks it in the callback.
 */
#include "net/QXSubMenuTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "net/QXDataService.h"
#include "net/QXMenuCellModel.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXSubMenuTableViewCell::QXSubMenuTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Color::clearColor());
    setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    contentView()->addSubview(menuImage());
    contentView()->addSubview(titleLabel());
}

QXSubMenuTableViewCell::~QXSubMenuTableViewCell() = default;

std::shared_ptr<ImageView> QXSubMenuTableViewCell::menuImage()
{
    if (!m_menuImage) {
        m_menuImage = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
        m_menuImage->setBackgroundColor(Color::clearColor());
        m_menuImage->setClipsToBounds(true);
        // Half of the 40-point side, which with the clipping above makes the square image a
        // circle.
        m_menuImage->setCornerRadius(20);
    }
    return m_menuImage;
}

std::shared_ptr<Label> QXSubMenuTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setNumberOfLines(0);
    }
    return m_titleLabel;
}

std::shared_ptr<View> QXSubMenuTableViewCell::hasNewCommentMark()
{
    // Unlike the icon and title, the dot is not added in the constructor; it joins the row only
    // for an item with new messages.
    if (!m_hasNewCommentMark) {
        m_hasNewCommentMark = std::make_shared<View>(Rect(0, 0, 8, 8));
        m_hasNewCommentMark->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_hasNewCommentMark->setClipsToBounds(true);
        m_hasNewCommentMark->setCornerRadius(4);
    }
    return m_hasNewCommentMark;
}

void QXSubMenuTableViewCell::refresWithMenuCellModel(const std::shared_ptr<QXMenuCellModel>& item)
{
    // Set before the icon is asked for, since the callback compares its item with this one.
    m_shownItem = item;
    double height = item->cellHeight().height;
    double titleHeight = item->cellHeight().titleHeight;
    double width = Screen::mainScreen().size().width;

    // In a row 60 high the icon starts at (60 - 40) / 2 = 10 and leaves 10 above and below.
    menuImage()->setFrame(Rect(10, (height - 40) / 2, 40, 40));
    // Clears the previous item's icon, which would otherwise stay until the new one arrives, or
    // for good if none does.
    menuImage()->setImage(Image());
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXMenuCellModel> weakItem = item;
    QXDataService::getImageWithText(item->text(), item->Id(), Size(40, 40), QXDataService::QXTextImageTypeIcon,
        qx::weakOrNull(weakSelf, weakItem, [](const std::shared_ptr<QXSubMenuTableViewCell>& self, const std::shared_ptr<QXMenuCellModel>& shown, const Image& image, const QXOutcome&) {
            // A reused row shows another item by now; the icon is no longer its.
            if (self && self->m_shownItem.lock() == shown)
                self->menuImage()->setImage(image);
        }));

    // The title begins 10 after the icon's right edge at 50 and ends at width - 35, where the dot
    // begins: on a screen 375 wide it runs from 60 to 340. Changing 95 or 35 alone would break
    // that join.
    titleLabel()->setFrame(Rect(60, (height - titleHeight) / 2, width - 95, titleHeight));
    titleLabel()->setText(item->text().stringValue());

    // The dot may still be there from the row's last item, so it goes first and returns only when
    // this item needs it.
    hasNewCommentMark()->removeFromSuperview();
    if (item->hasNewMsg().boolValue()) {
        hasNewCommentMark()->setFrame(Rect(width - 35, (height - 8) / 2, 8, 8));
        contentView()->addSubview(hasNewCommentMark());
    }
}
