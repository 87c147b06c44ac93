/*
 * Shows one entry of the personal tab. The constructor creates the subviews without frames; each
 * refresh with a model then sets frames, texts and accessory from that model and the screen width.
 * A right view has to be added before the refresh that should place it, since adding only attaches
 * it.
 */
#include "me/QXMeListTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "me/QXMeListDataModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXMeListTableViewCell::QXMeListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    m_iconView = std::make_shared<ImageView>();
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_line = std::make_shared<View>();
    m_line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    contentView()->addSubview(m_iconView);
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_line);
}

QXMeListTableViewCell::~QXMeListTableViewCell() = default;

void QXMeListTableViewCell::refreshWithMeListDataModel(const std::shared_ptr<QXMeListDataModel>& model)
{
    m_model = model;
    if (!model)
        return;
    double width = Screen::mainScreen().size().width;
    double height = model->height();
    m_iconView->setFrame(Rect(15, (height - 25) / 2, 25, 25));
    m_iconView->setImage(ImageCatalog::named(model->imageName().stringValue()));
    m_titleLabel->setText(model->title().stringValue());
    auto right = m_rightView.lock();
    // On a 320 point screen the title is 245 wide, or 140 beside a right view, where it ends at 60
    // + 140 = 200.
    m_titleLabel->setFrame(Rect(60, (height - 40) / 2, right ? width - 180 : width - 75, 40));
    if (right) {
        Rect frame = right->frame();
        // A view 90 wide then starts at 320 - 120 = 200, just after the title, with 30 points left
        // for the accessory.
        right->setFrame(Rect(width - (frame.width() + 30), (height - frame.height()) / 2, frame.width(), frame.height()));
    }
    double lineStart = model->lastInGroup() ? 0 : 60;
    m_line->setFrame(Rect(lineStart, height - 0.5, width - lineStart, 0.5));
    setAccessoryType(model->showDetails() ? TableViewCellAccessoryType::DisclosureIndicator : TableViewCellAccessoryType::None);
}

void QXMeListTableViewCell::addRightSubView(const std::shared_ptr<View>& view)
{
    if (!view)
        return;
    // The old view is taken off first so that two don't overlap; adding the same view again skips
    // the removal.
    if (auto old = m_rightView.lock(); old && old != view)
        old->removeFromSuperview();
    m_rightView = view;
    contentView()->addSubview(view);
}
