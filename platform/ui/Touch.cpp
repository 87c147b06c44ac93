/*
 * Holds a finger's place in window coordinates and converts it for a view on request. Each update
 * moves the present location into the previous one, so the two span the latest step.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace qx {

Touch::Touch(int identifier, Window* window, std::shared_ptr<View> view, Point windowLocation, double timestamp, int tapCount)
    : m_identifier(identifier)
    , m_window(window)
    , m_view(std::move(view))
    , m_location(windowLocation)
    , m_previousLocation(windowLocation)
    , m_timestamp(timestamp)
    , m_tapCount(tapCount)
{
}

Point Touch::locationInView(const View* view) const
{
    if (!view || view == m_window)
        return m_location;
    return view->convertPointFrom(m_location, nullptr);
}

Point Touch::previousLocationInView(const View* view) const
{
    if (!view || view == m_window)
        return m_previousLocation;
    return view->convertPointFrom(m_previousLocation, nullptr);
}

void Touch::update(Phase phase, Point windowLocation, double timestamp)
{
    m_phase = phase;
    // Saved before it is overwritten; in the other order both would be equal and the step would
    // read as zero.
    m_previousLocation = m_location;
    m_location = windowLocation;
    m_timestamp = timestamp;
}

} // namespace qx
