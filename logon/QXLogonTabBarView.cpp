/*
 * Draws a tab strip at the bottom of the screen, reports taps on it and moves it in and out of
 * view. Creation adds the blur and the hairline; the buttons and the badge come later, once the
 * number of tabs is known. A tap emits the button's tag, and the selection changes when the
 * listener calls back with an index. One shown flag records the state last asked for, and both
 * ways of showing the bar update it.
 */
#include "logon/QXLogonTabBarView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "foundation/QXUIFactory.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VisualEffectView.h"

#include <cstdio>

using namespace qx;

namespace {

// On a screen 480 high the bar sits at y 431 when shown and at y 480, just past the edge, when
// hidden.
Rect frameAtBottom(bool shown)
{
    Size screen = Screen::mainScreen().size();
    return Rect(0, shown ? screen.height - QXLogonTabBarView::barHeight : screen.height, screen.width, QXLogonTabBarView::barHeight);
}

// Puts the tab's index into the format: index 2 with "icon_tabbar(%ld)" gives "icon_tabbar(2)".
std::string tabImageName(const char* format, long index)
{
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

} // namespace

std::shared_ptr<QXLogonTabBarView> QXLogonTabBarView::create()
{
    // The subviews are added once a shared pointer owns the bar: a subview keeps its superview weakly.
    auto bar = std::make_shared<QXLogonTabBarView>();
    bar->setBackgroundColor(Color::clearColor());
    double width = bar->frame().width();
    bar->addSubview(std::make_shared<VisualEffectView>(BlurEffectStyle::ExtraLight, Rect(0, 0, width, barHeight)));
    auto line = std::make_shared<View>(Rect(0, 0, width, 0.5));
    line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
    bar->addSubview(line);
    return bar;
}

QXLogonTabBarView::QXLogonTabBarView()
    : View(frameAtBottom(true))
{
}

QXLogonTabBarView::~QXLogonTabBarView() = default;

void QXLogonTabBarView::makeButtons(long count)
{
    if (!m_buttons.empty() || count < 1)
        return;
    double width = Screen::mainScreen().size().width / static_cast<double>(count);
    // Side insets leave a square as wide as the bar is high: four tabs on a 320 point screen are
    // 80 wide, so each side gets 15.5 and 49 remain.
    double inset = (width - barHeight) / 2;
    for (long i = 0; i < count; ++i) {
        auto button = QXUIFactory::buttonWithFrame(Rect(width * static_cast<double>(i), 0, width, barHeight), { .image = tabImageName("icon_tabbar(%ld)", i), .selectedImage = tabImageName("icon_tabbar_selected(%ld)", i), .contentEdgeInsets = EdgeInsets { 0, inset, 0, inset } }, this, qx::weakLambda(this, [](QXLogonTabBarView& self, Control& sender) {
            self.m_tabAsked.emit(sender.tag());
        }));
        // The tap handler sends this tag as the tab's index, so it must match the button's place
        // in the vector.
        button->setTag(static_cast<int>(i));
        m_buttons.push_back(button);
        addSubview(button);
    }
    // Near the top right of the first tab's square, at x 44.5 in that same example. It is added
    // after the buttons so that it is drawn over them.
    badgeLabel()->setFrame(Rect(inset + barHeight - 20, 5, 16, 16));
    addSubview(m_badgeLabel);
}

bool QXLogonTabBarView::setSelectedIndex(long index)
{
    // Checked before the old selection is cleared, so a bad index leaves the current tab marked.
    if (index < 0 || index >= static_cast<long>(m_buttons.size()))
        return false;
    for (auto& button : m_buttons)
        button->setSelected(false);
    m_buttons[static_cast<size_t>(index)]->setSelected(true);
    return true;
}

void QXLogonTabBarView::slideShown(bool shown)
{
    if (m_shown == shown)
        return;
    // Recorded before the slide starts, which is how a repeated request during the slide is
    // recognised.
    m_shown = shown;
    Rect frame = frameAtBottom(shown);
    View::animate(slideSeconds, [this, frame] { setFrame(frame); });
}

void QXLogonTabBarView::setShown(bool shown)
{
    m_shown = shown;
    setFrame(frameAtBottom(shown));
}

std::shared_ptr<QXLabel> QXLogonTabBarView::badgeLabel()
{
    if (!m_badgeLabel) {
        m_badgeLabel = std::make_shared<QXLabel>();
        m_badgeLabel->setBackgroundColor(QXColorMaker::redFF3B30WithAlpha(1.0));
        m_badgeLabel->setTextColor(Color::whiteColor());
        m_badgeLabel->setFont(Font::systemFontOfSize(14));
        m_badgeLabel->setTextAlignment(TextAlignment::Center);
        m_badgeLabel->setClipsToBounds(true);
        m_badgeLabel->setCornerRadius(8);
        m_badgeLabel->setHidden(true);
    }
    return m_badgeLabel;
}

void QXLogonTabBarView::setBadgeCount(long count)
{
    auto badge = badgeLabel();
    if (count < 1) {
        badge->setHidden(true);
        return;
    }
    badge->setHidden(false);
    Rect frame = badge->frame();
    // The width follows the digits while the left edge stays: 7 takes 16 points, 42 takes 25, and
    // 120 becomes "99+" at 30.
    double width = count <= 9 ? 16 : count <= 99 ? 25 : 30;
    badge->setText(count <= 99 ? std::to_string(count) : std::string("99+"));
    badge->setFrame(Rect(frame.x(), frame.y(), width, frame.height()));
}
