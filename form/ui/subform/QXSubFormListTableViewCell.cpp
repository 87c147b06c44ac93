/*
 * Wraps the card of one line in a table row and switches the row between showing and deleting.
 * setIsDeleting only stores the mode; refreshWithSubFormModel, called after it, places the card
 * and the selection mark and decides whether the card takes taps.
 */
#include "form/ui/subform/QXSubFormListTableViewCell.h"

#include "form/model/QXSubFormCellModel.h"
#include "form/ui/subform/QXSubFormContentView.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXSubFormListTableViewCell::QXSubFormListTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
    , m_card(std::make_shared<QXSubFormContentView>())
    , m_selectedMarkImageView(std::make_shared<ImageView>())
{
    setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    setClipsToBounds(true);
    setSelectionStyle(TableViewCellSelectionStyle::None);
    m_selectedMarkImageView->setImage(ImageCatalog::named("icon_selected0"));
}

void QXSubFormListTableViewCell::refreshWithSubFormModel(const std::shared_ptr<QXSubFormCellModel>& line,
    const std::shared_ptr<QXFormFieldCellModel>& father)
{
    if (!m_card->superview())
        contentView()->addSubview(m_card);
    double W = Screen::mainScreen().bounds().width();
    double h = line ? line->height() : 0;
    if (m_isDeleting) {
        m_card->setFrame(Rect(40, 5, W - 45, h));
        m_card->setUserInteractionEnabled(false);
        // Centres the mark on the card: h 80 gives a top of 32, so its middle is at 45, like that
        // of the card, which starts at 5.
        m_selectedMarkImageView->setFrame(Rect(10, (h - 26) / 2 + 5, 26, 26));
        if (!m_selectedMarkImageView->superview())
            contentView()->addSubview(m_selectedMarkImageView);
    } else {
        m_card->setFrame(Rect(5, 5, W - 10, h));
        m_card->setUserInteractionEnabled(true);
        m_selectedMarkImageView->removeFromSuperview();
    }
    // Has to follow setFrame, since binding the line lays out its rows from the widths stored
    // there.
    m_card->setSubFormModel(line);
    m_card->setFatherFieldModel(father);
}

void QXSubFormListTableViewCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    // Swapped outside delete mode too, while the mark is off the row.
    m_selectedMarkImageView->setImage(ImageCatalog::named(selected ? "icon_selected1" : "icon_selected0"));
}
