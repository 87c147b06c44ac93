/*
 * Builds the bubble once, at creation: the labels are filled, measured and placed, and the card is
 * then sized around them. The two text getters read back from the labels, so the labels hold the
 * only copy of the strings.
 */
#include "platform/maps/MapCalloutView.h"

#include "platform/ui/Label.h"

#include <algorithm>

namespace qx {

namespace {

    constexpr double padding = 8;
    constexpr double maximumTextWidth = 220;

} // namespace

std::shared_ptr<MapCalloutView> MapCalloutView::create(const std::string& title, const std::string& subtitle)
{
    auto callout = std::shared_ptr<MapCalloutView>(new MapCalloutView);
    callout->build(title, subtitle);
    return callout;
}

void MapCalloutView::build(const std::string& title, const std::string& subtitle)
{
    setBackgroundColor(Color::whiteColor());
    setCornerRadius(6);
    setBorderWidth(0.5);
    setBorderColor(Color::lightGrayColor());
    m_titleLabel = View::make<Label>();
    m_titleLabel->setFont(Font::boldSystemFontOfSize(14));
    m_titleLabel->setText(title);
    m_subtitleLabel = View::make<Label>();
    m_subtitleLabel->setFont(Font::systemFontOfSize(12));
    m_subtitleLabel->setTextColor(Color::grayColor());
    m_subtitleLabel->setText(subtitle);

    Size titleSize = m_titleLabel->sizeThatFits({ maximumTextWidth, 40 });
    // An empty subtitle counts as zero size, so it cannot widen the card.
    Size subtitleSize = subtitle.empty() ? Size() : m_subtitleLabel->sizeThatFits({ maximumTextWidth, 40 });
    double width = std::min(maximumTextWidth, std::max(titleSize.width, subtitleSize.width));
    m_titleLabel->setFrame({ padding, padding, width, titleSize.height });
    m_subtitleLabel->setFrame({ padding, padding + titleSize.height + 2, width, subtitleSize.height });
    addSubview(m_titleLabel);
    // The subtitle label exists even when it is not shown, so subtitle() needs no null check.
    if (!subtitle.empty())
        addSubview(m_subtitleLabel);
    // A title of 100 by 17 over a subtitle of 60 by 14 gives a card of 116 by 49; without the
    // subtitle it is 116 by 33.
    setFrame({ 0, 0, width + 2 * padding, titleSize.height + (subtitle.empty() ? 0 : subtitleSize.height + 2) + 2 * padding });
}

std::string MapCalloutView::title() const
{
    return m_titleLabel->text();
}

std::string MapCalloutView::subtitle() const
{
    return m_subtitleLabel->text();
}

} // namespace qx
