/*
 * Shows a title over a coloured strip, both made in the constructor but attached as subviews only
 * in layoutSubviews, so the title and colours can be set and read before the first layout.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace qx {

namespace {

// The strip behind the bar's content, named so that it can be found among the bar's subviews.
class NavigationBarBackground : public View {
public:
    using View::View;
    std::string className() const override { return "NavigationBarBackground"; }
};

} // namespace

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
{
    m_background = std::make_shared<NavigationBarBackground>();
    m_background->setBackgroundColor(m_barTintColor);
    m_background->setUserInteractionEnabled(false);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::boldSystemFontOfSize(17));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
}

NavigationBar::~NavigationBar() = default;

std::string NavigationBar::title() const
{
    return m_titleLabel->text();
}

void NavigationBar::setTitle(const std::string& title)
{
    m_titleLabel->setText(title);
}

void NavigationBar::setBarTintColor(const Color& color)
{
    m_barTintColor = color;
    m_background->setBackgroundColor(color);
}

Color NavigationBar::titleColor() const
{
    return m_titleLabel->textColor();
}

void NavigationBar::setTitleColor(const Color& color)
{
    m_titleLabel->setTextColor(color);
}

void NavigationBar::layoutSubviews()
{
    Rect b = bounds();
    // Checked at each layout, so a strip or label that was taken out comes back; index 0 puts the
    // strip behind the other subviews.
    if (m_background->superview().get() != this)
        insertSubviewAt(m_background, 0);
    if (m_titleLabel->superview().get() != this)
        addSubview(m_titleLabel);
    m_background->setFrame({ 0, -Screen::statusBarHeight, b.width(), b.height() + Screen::statusBarHeight });
    // Keeps 60 points free on each side: a bar 320 wide leaves 200 for the title, and one narrower
    // than 120 gives zero instead of a negative width.
    m_titleLabel->setFrame({ 60, 0, std::max(0.0, b.width() - 120), b.height() });
}

} // namespace qx
