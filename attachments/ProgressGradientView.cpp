#include "attachments/ProgressGradientView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/runtime/Clock.h"

#include <algorithm>

using qx::Color;
using qx::Rect;

namespace {

Color rgb(int r, int g, int b, double alpha = 1.0)
{
    return Color(r / 255.0, g / 255.0, b / 255.0, alpha);
}

constexpr double barCornerRadius = 2.5;

} // namespace

ProgressGradientView::ProgressGradientView(const Rect& frame)
    : View(frame)
    , m_innerRect(1, 1, frame.size.width - 2, frame.size.height - 2)
{
    setBackgroundColor(rgb(175, 175, 175));
    setCornerRadius(barCornerRadius);
    setClipsToBounds(true);
    // The band moves with each redraw; the timer only asks for one thirty times a second, and the
    // destructor stops it with the bar.
    m_animationTimer = qx::Timer::scheduled(1.0 / 30, true, [this](qx::Timer&) { setNeedsDisplay(); });
}

ProgressGradientView::~ProgressGradientView()
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
    if (m_timer)
        m_timer->invalidate();
}

void ProgressGradientView::draw(qx::GraphicsContext& context, const Rect& bounds)
{
    View::draw(context, bounds);
    m_animationTimerCount = (m_animationTimerCount + 1) % 60;
    setGradientLocations(m_animationTimerCount / 30.0);

    context.save();
    context.addRoundedRect(m_innerRect, barCornerRadius);
    context.clip();
    qx::Point start(m_innerRect.origin.x, m_innerRect.origin.y + m_innerRect.size.height / 2);
    qx::Point end(m_innerRect.origin.x + m_innerRect.size.width, start.y);
    context.drawLinearGradient({ { m_gradientLocations[0], rgb(29, 182, 37) }, { m_gradientLocations[1], rgb(87, 240, 94) },
                                   { m_gradientLocations[2], rgb(29, 182, 37) } },
        start, end);
    // The grey cover with the filled part cut out of it (even-odd).
    Rect cover(m_innerRect.origin, m_innerRect.size);
    context.addRoundedRect(cover, barCornerRadius);
    context.addRect(Rect(m_innerRect.origin.x, m_innerRect.origin.y, filledWidth(), m_innerRect.size.height));
    context.setFillColor(rgb(202, 202, 202));
    context.fillPath(qx::FillRule::EvenOdd);
    context.restore();

    // The gloss over the upper half.
    context.save();
    context.addRect(Rect(0, 0, bounds.size.width, bounds.size.height / 2));
    context.clip();
    context.drawLinearGradient({ { 0, Color(1, 1, 1, 0.6) }, { 1, Color(1, 1, 1, 0.2) } }, qx::Point(0, 0), qx::Point(0, bounds.size.height / 2));
    context.restore();
}

void ProgressGradientView::setGradientLocations(double x)
{
    double first = std::clamp(x - 0.2, 0.0, 1.0);
    double second = std::min(x, 1.0);
    double third = std::min(second + 0.2, 1.0);
    m_gradientLocations = { first, second, third };
}

double ProgressGradientView::filledWidth() const
{
    double target = std::clamp(m_currentProgress, 0.0, 1.0) * (frame().size.width - 2);
    if (!m_fillAnimated)
        return target;
    double elapsed = qx::Clock::current().now() - m_fillStart;
    if (elapsed >= fillAnimationDuration || elapsed < 0)
        return target;
    // Ease-out: fast at first, slowing into the new width.
    double t = elapsed / fillAnimationDuration;
    double eased = 1 - (1 - t) * (1 - t);
    return m_fillFrom + (target - m_fillFrom) * eased;
}

void ProgressGradientView::setProgress(float progress, bool animated)
{
    // An animated change moves the cover's cut-out from where it is drawn now; the highlight's
    // redraws, thirty a second, draw the steps.
    m_fillFrom = filledWidth();
    m_fillStart = qx::Clock::current().now();
    m_fillAnimated = animated;
    m_currentProgress = progress;
    setNeedsDisplay();
}

void ProgressGradientView::setAutoProgress(bool on)
{
    if (on) {
        if (!m_timer)
            m_timer = qx::Timer::scheduled(0.05, true, [this](qx::Timer&) { autoPutUpProgress(); });
        return;
    }
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void ProgressGradientView::autoPutUpProgress()
{
    if (m_currentProgress < 0.95) {
        setProgress(static_cast<float>(m_currentProgress + 0.05));
        setNeedsDisplay();
        return;
    }
    setAutoProgress(false);
}
