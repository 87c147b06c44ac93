/*
 * Draws a coloured strip whose gradient moves on a timer and whose visible length follows the
 * progress. Showing the bar places it on a parent and starts a chain of one-shot timers; each tick
 * advances the phase, asks for a redraw and books the next tick. Drawing reads only the progress
 * and the phase, so the two change independently.
 */
#include "foundation/QXThinProgressBar.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <vector>

QXThinProgressBar::QXThinProgressBar()
{
    setOpaque(false);
    setUserInteractionEnabled(false);
}

QXThinProgressBar::~QXThinProgressBar()
{
    stopShifting();
}

std::shared_ptr<QXThinProgressBar> QXThinProgressBar::shared()
{
    // Kept for the life of the process and never destroyed, so no timer outlives the run loop at exit.
    static auto* bar = new std::shared_ptr<QXThinProgressBar>(std::make_shared<QXThinProgressBar>());
    return *bar;
}

void QXThinProgressBar::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    setNeedsDisplay();
}

void QXThinProgressBar::showOnParent(qx::View& parent, Position position)
{
    // On the same parent the bar is only raised above its siblings; shared_from_this needs the bar
    // to be owned by a shared_ptr.
    if (superview().get() != &parent) {
        removeFromSuperview();
        parent.addSubview(shared_from_this());
    } else
        parent.bringSubviewToFront(this);
    qx::Rect b = parent.bounds();
    if (position == Position::Top) {
        setFrame({ b.x(), b.y(), b.width(), height });
        setAutoresizingMask(qx::AutoresizingFlexibleWidth | qx::AutoresizingFlexibleBottomMargin);
    } else {
        setFrame({ b.x(), b.maxY() - height, b.width(), height });
        setAutoresizingMask(qx::AutoresizingFlexibleWidth | qx::AutoresizingFlexibleTopMargin);
    }
    // A running chain is left alone, since a second one would double the speed of the drift.
    if (!m_shiftTimer)
        scheduleShift();
}

void QXThinProgressBar::hide()
{
    stopShifting();
    removeFromSuperview();
}

void QXThinProgressBar::scheduleShift()
{
    m_shiftTimer = qx::RunLoop::main().postAfter(colourShiftInterval, qx::weakLambda(this, [](QXThinProgressBar& self) {
        // This timer has fired, so its id is cleared before scheduleShift stores the next one.
        self.m_shiftTimer = 0;
        self.m_phase = (self.m_phase + 1) % colourCount;
        self.setNeedsDisplay();
        self.scheduleShift();
    }));
}

void QXThinProgressBar::stopShifting()
{
    if (m_shiftTimer) {
        qx::RunLoop::main().cancel(m_shiftTimer);
        m_shiftTimer = 0;
    }
}

void QXThinProgressBar::draw(qx::GraphicsContext& context, const qx::Rect& bounds)
{
    double shown = bounds.width() * m_progress;
    if (shown <= 0)
        return;
    std::vector<qx::GradientStop> stops;
    stops.reserve(colourCount);
    for (int i = 0; i < colourCount; ++i) {
        int hueStep = (i + m_phase) % colourCount;
        // Stops are spread evenly from 0 to 1: with phase 0, i = 36 lies at 36 / 72 = 0.5 with hue
        // 180 degrees. With phase 1, the last stop wraps to hue step 0.
        stops.push_back({ static_cast<double>(i) / (colourCount - 1), qx::Color::fromHSB(hueStep * 5 / 360.0, 1, 1) });
    }
    context.save();
    context.clipToRect({ bounds.x(), bounds.y(), shown, bounds.height() });
    // The gradient spans the full width and the clip cuts it, so progress reveals colours without
    // squeezing them.
    context.drawLinearGradient(stops, { bounds.x(), 0 }, { bounds.maxX(), 0 });
    context.restore();
}
