/*
 * Draws one menu slot and turns touches on it into a call of the click block. The constructor
 * fixes the layout from the frame, and each refresh swaps the item, held weakly, then asks for its
 * icon, which may arrive later. The touch methods read that same item, so a slot whose item is
 * empty or gone neither turns grey nor calls the block.
 */
#include "home/QXMenuCellView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "net/QXDataService.h"
#include "net/QXMenuCellModel.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXMenuCellView::QXMenuCellView(const Rect& frame)
    : View(frame)
{
    double w = frame.width();
    double h = frame.height();
    // All measures scale with the slot. The icon takes 17/31 of the width with 7/31 on either
    // side, which centres it: a width of 62 gives a side of 34 and margins of 14.
    double side = 17 * w / 31;
    m_menuImage = std::make_shared<ImageView>(Rect(7 * w / 31, 26 * h / 185, side, side));
    m_menuImage->setBackgroundColor(Color::clearColor());
    m_menuImage->setClipsToBounds(true);
    m_menuImage->setCornerRadius(side / 2);

    double iconBottom = m_menuImage->frame().maxY();
    m_titleLabel = std::make_shared<QXLabel>();
    // Leaves 5 points between icon and title and 5 below the title. In a slot of 62 by 74 the icon
    // ends at 44.4, so the title runs from 49.4 to 69.
    m_titleLabel->setFrame(Rect(5, iconBottom + 5, w - 10, h - 10 - iconBottom));
    // Touches on the title then go to the slot, which handles the tap.
    m_titleLabel->setUserInteractionEnabled(false);
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    // The size is 11 on a 320-point screen and grows with the width, to about 12.9 at 375.
    m_titleLabel->setFont(Font::systemFontOfSize(11 * Screen::mainScreen().size().width / 320));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setVerticalAlignment(1);

    setUserInteractionEnabled(true);
    setClipsToBounds(true);
    setBackgroundColor(Color::whiteColor());
}

QXMenuCellView::~QXMenuCellView() = default;

void QXMenuCellView::refreshWithMenuCellModel(const std::shared_ptr<QXMenuCellModel>& item)
{
    // The icon and title join the slot on its first showing: a view cannot hand itself to
    // subviews while it is being made.
    if (!m_menuImage->superview()) {
        addSubview(m_menuImage);
        addSubview(m_titleLabel);
    }
    // Set before the icon is requested, because the callback compares against it.
    m_menuModel = item;
    if (!item) {
        m_menuImage->setImage(Image());
        m_titleLabel->setText("");
        return;
    }
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXMenuCellModel> weakItem = item;
    QXDataService::getImageWithText(item->text(), item->Id(), m_menuImage->frame().size, QXDataService::QXTextImageTypeMainMenuIcon,
        qx::weakOrNull(weakSelf, weakItem, [](const std::shared_ptr<QXMenuCellView>& self, const std::shared_ptr<QXMenuCellModel>& shown, const Image& image, const QXOutcome&) {
            // A reused slot may show another item by the time the icon is made.
            if (self && self->m_menuModel.lock() == shown)
                self->m_menuImage->setImage(image);
        }));
    m_titleLabel->setText(item->text().stringValue());
}

void QXMenuCellView::touchesBegan(const TouchList& touches)
{
    if (menuModel())
        setBackgroundColor(Color(241.0 / 255, 241.0 / 255, 241.0 / 255, 1));
    View::touchesBegan(touches);
}

void QXMenuCellView::touchesCancelled(const TouchList& touches)
{
    // Only the colour is restored here; the block is not called, so a cancelled touch opens
    // nothing.
    setBackgroundColor(Color::whiteColor());
    View::touchesCancelled(touches);
}

void QXMenuCellView::touchesEnded(const TouchList& touches)
{
    setBackgroundColor(Color::whiteColor());
    // Holds the item strongly while the block runs, even if its owner lets go of it meanwhile.
    auto item = menuModel();
    if (item && m_menuClickedBlock)
        m_menuClickedBlock(item);
    View::touchesEnded(touches);
}
