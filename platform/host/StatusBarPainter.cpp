/*
 * Draws the bar's clock and busy spinner, and sums up in a short text what that drawing depends
 * on. Both methods read the shared StatusBar and the current notice afresh on each call and store
 * nothing. The conditions in stateKey() mirror those in paint(), so anything new that paint()
 * depends on must enter the key too.
 */
#include "platform/host/StatusBarPainter.h"

#include "platform/base/Date.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/StatusBarNotice.h"

#include <cmath>
#include <numbers>

namespace qx {

static std::string timeText()
{
    return Date::now().format("HH:mm");
}

// Gives texts such as "light busy 09:41". The clock counts in minutes, so an unchanged bar gets a
// new key once a minute. While hidden or covered by a notice the time is left out, since paint()
// then draws nothing.
std::string StatusBarPainter::stateKey()
{
    auto& bar = StatusBar::shared();
    if (bar.isHidden())
        return "hidden";
    if (StatusBarNotice::currentText())
        return "notice";
    return std::string(bar.style() == StatusBarStyle::LightContent ? "light " : "dark ")
        + (bar.isNetworkActivityIndicatorVisible() ? "busy " : "") + timeText();
}

void StatusBarPainter::paint(GraphicsContext& context, const Size& screen)
{
    auto& bar = StatusBar::shared();
    // A notice in the status bar covers the clock and the spinner, as on the phone.
    if (bar.isHidden() || StatusBarNotice::currentText())
        return;
    Color color = bar.style() == StatusBarStyle::LightContent ? Color::whiteColor() : Color::blackColor();

    TextStyle style;
    style.font = Font::boldSystemFontOfSize(12);
    style.color = color;
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 1;
    TextLayout time(timeText(), style, { screen.width, StatusBar::height });
    double textHeight = time.size().height;
    context.drawText(time, { 0, (StatusBar::height - textHeight) / 2, screen.width, textHeight });

    if (!bar.isNetworkActivityIndicatorVisible())
        return;
    // Twelve spokes fading round the circle, as the small spinner stands still in a picture.
    context.save();
    context.setLineWidth(1.5);
    context.setLineCap(LineCap::Round);
    Point center { 14, StatusBar::height / 2 };
    for (int i = 0; i < 12; ++i) {
        double angle = i * std::numbers::pi / 6;
        double dx = std::cos(angle);
        double dy = std::sin(angle);
        // Opacity climbs from 0.25 at spoke 0 to 1 at spoke 11.
        context.setStrokeColor(color.withAlpha(0.25 + 0.75 * i / 11));
        context.beginPath();
        context.moveTo({ center.x + dx * 3, center.y + dy * 3 });
        context.addLineTo({ center.x + dx * 6.5, center.y + dy * 6.5 });
        context.strokePath();
    }
    context.restore();
}

} // namespace qx
