#include "me/QXPortraitHeaderView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXImageView.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

using namespace qx;

namespace {

constexpr double nameFontSize = 17;

} // namespace

QXPortraitHeaderView::QXPortraitHeaderView(double width)
    : View(Rect(0, 0, width, headerHeight(width)))
{
}

std::shared_ptr<QXPortraitHeaderView> QXPortraitHeaderView::create(double width, const std::string& backgroundImageName)
{
    auto header = std::make_shared<QXPortraitHeaderView>(width);
    header->build(backgroundImageName);
    return header;
}

void QXPortraitHeaderView::build(const std::string& backgroundImageName)
{
    double width = frame().width();
    double height = headerHeight(width);
    double side = portraitSide(width);
    setClipsToBounds(true);

    m_background = std::make_shared<ImageView>(Rect(0, 0, width, height));
    m_background->setImage(ImageCatalog::named(backgroundImageName));
    m_background->setContentMode(ContentMode::ScaleAspectFill);
    m_background->setClipsToBounds(true);
    m_background->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_background);

    m_portrait = std::make_shared<QXImageView>(Rect((width - side) / 2, 45, side, side));
    m_portrait->setCornerRadius(side / 2);
    m_portrait->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(0.5));
    m_portrait->setClipsToBounds(true);
    m_portrait->setContentEdgeInsets(EdgeInsets(5, 5, 5, 5));
    m_portrait->setContentRadius((side - 10) / 2);
    addSubview(m_portrait);

    m_nameLine = nameLine(width, Font::systemFontOfSize(nameFontSize));
    m_nameLabel = std::make_shared<Label>(m_nameLine);
    m_nameLabel->setBackgroundColor(Color::clearColor());
    m_nameLabel->setTextColor(Color::whiteColor());
    m_nameLabel->setTextAlignment(TextAlignment::Center);
    m_nameLabel->setFont(Font::systemFontOfSize(nameFontSize));
    m_nameLabel->setAdjustsFontSizeToFitWidth(true);
    m_nameLabel->setClipsToBounds(true);
    addSubview(m_nameLabel);

    m_genderIcon = std::make_shared<ImageView>();
    m_genderIcon->setHidden(true);
    addSubview(m_genderIcon);
}

Rect QXPortraitHeaderView::nameLine(double width, const Font& font)
{
    // The line lies (H - 45) / 4 - 15 high below the portrait; on a narrow screen that is less than
    // a line of the name's font, whose lower part would be cut. The line is then as high as the
    // font's and rises just so far that it ends with the header.
    double height = headerHeight(width);
    double lineHeight = std::max((height - 45) / 4 - 15, std::ceil(font.lineHeight()));
    double y = std::min(portraitSide(width) + 60, height - lineHeight);
    return Rect(0, y, width, lineHeight);
}

void QXPortraitHeaderView::setName(const std::string& name, const std::string& genderIconName)
{
    Rect line = m_nameLine;
    double iconSide = std::max(0.0, std::min(line.height(), 16.0));
    double room = std::max(0.0, line.width() - 20 - iconSide);
    // The name shrinks as the label would shrink it, so that the icon still follows it on the line.
    Font font = Font::systemFontOfSize(nameFontSize);
    double textWidth = std::ceil(TextLayout::measure(name + " ", font).width);
    if (textWidth > room && textWidth > 0) {
        font = Font::systemFontOfSize(std::max(8.0, nameFontSize * room / textWidth));
        textWidth = std::min(room, std::ceil(TextLayout::measure(name + " ", font).width));
    }
    double start = (line.width() - textWidth - iconSide) / 2;
    line = nameLine(line.width(), font);
    m_nameLabel->setFont(font);
    m_nameLabel->setText(name + " ");
    m_nameLabel->setTextAlignment(TextAlignment::Left);
    m_nameLabel->setFrame(Rect(start, line.y(), textWidth, line.height()));
    m_genderIcon->setImage(ImageCatalog::named(genderIconName));
    m_genderIcon->setFrame(Rect(start + textWidth, line.y() + (line.height() - iconSide) / 2, iconSide, iconSide));
    m_genderIcon->setHidden(false);
}
