/*
 * Draws a fixed icon beside a text label; the constructor adds both through their lazy accessors,
 * and refreshWithDic then changes the text alone.
 */
#include "me/QXPositionTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXPositionTableViewCell::QXPositionTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    contentView()->addSubview(customImageView());
    contentView()->addSubview(titleLabel());
}

QXPositionTableViewCell::~QXPositionTableViewCell() = default;

std::shared_ptr<ImageView> QXPositionTableViewCell::customImageView()
{
    if (!m_customImageView) {
        m_customImageView = std::make_shared<ImageView>(Rect(10, 10, 30, 30));
        m_customImageView->setImage(ImageCatalog::named("icon_character"));
    }
    return m_customImageView;
}

std::shared_ptr<Label> QXPositionTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        // The label starts 15 points after the icon's right edge at 40 and stops 10 short of the
        // screen's: at width 320 it is 255 wide and ends at 310.
        m_titleLabel = std::make_shared<Label>(Rect(55, 10, Screen::mainScreen().size().width - 65, 30));
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_titleLabel->setNumberOfLines(0);
    }
    return m_titleLabel;
}

void QXPositionTableViewCell::refreshWithDic(const Value& position)
{
    // A missing or non-text name sets an empty string, so a reused cell does not go on showing the
    // previous position.
    Value name = position.get("PositionName");
    titleLabel()->setText(name.isString() ? name.asString() : std::string());
}
