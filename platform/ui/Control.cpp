/*
 * Turns touches into control events and runs the registrations whose event mask overlaps them. The
 * touch methods update the flags and the highlight before sending, so an action reads the new
 * state. The state setters call stateDidChange() only on a real change, which lets subclasses
 * refresh what they show.
 */
#include "platform/ui/Control.h"

#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace qx {

void Control::addTarget(const void* target, std::string action, unsigned events, Action callback)
{
    if (m_beforeAddTarget) {
        // Runs a copy, so the hook may replace or clear itself while it runs.
        auto hook = m_beforeAddTarget;
        hook(*this, target, action, events);
    }
    if (!callback)
        return;
    for (auto& registration : m_registrations) {
        // A repeat of a named action on the same target widens the mask and keeps the first
        // callback: touch down (1) and then touch up inside (64) gives 65. Entries with a null
        // target or an empty name are never merged.
        if (target && registration.target == target && registration.action == action && !action.empty()) {
            registration.events |= events;
            return;
        }
    }
    m_registrations.push_back({ target, std::move(action), events, std::move(callback) });
}

void Control::removeTarget(const void* target, std::string_view action, unsigned events)
{
    // Only the given bits are cleared: mask 65 less 64 leaves 1, and the registration stays until
    // its mask is 0.
    for (auto& registration : m_registrations) {
        if ((!target || registration.target == target) && (action.empty() || registration.action == action))
            registration.events &= ~events;
    }
    std::erase_if(m_registrations, [](const Registration& r) { return r.events == 0; });
}

bool Control::hasActionsForEvents(unsigned events) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(), [&](auto& r) { return r.events & events; });
}

std::vector<std::string> Control::actionsForTarget(const void* target, unsigned event) const
{
    std::vector<std::string> names;
    for (auto& registration : m_registrations) {
        // Here a null target finds only registrations made without a target, unlike in
        // removeTarget().
        if (registration.target == target && (registration.events & event))
            names.push_back(registration.action);
    }
    return names;
}

void Control::sendActionsForControlEvents(unsigned events)
{
    // Keeps the control alive through the loop; it must be owned by a shared_ptr. An action
    // removed by an earlier one still runs in this round, and a callback matching several of the
    // events runs once.
    auto protect = shared_from_this();
    // A copy: an action may add or remove actions, or drop the control.
    auto registrations = m_registrations;
    for (auto& registration : registrations) {
        if (registration.events & events)
            registration.callback(*this);
    }
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Set directly rather than through setHighlighted(), so both changes reach stateDidChange() as
    // one.
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned Control::state() const
{
    // Flags combine: highlighted and selected give 1 | 4 = 5, which Button looks up before falling
    // back on selected, then normal.
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

std::shared_ptr<View> Control::hitTest(const Point& point)
{
    // A disabled control lets touches through to what lies below.
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // A control keeps its single taps from the tap recognizers of its superviews.
    if (recognizer.view() != this && m_enabled) {
        // Double taps pass, and so do single taps when no action listens for touch down or touch
        // up inside.
        if (auto* tap = dynamic_cast<TapGestureRecognizer*>(&recognizer); tap && tap->numberOfTapsRequired() == 1
            && hasActionsForEvents(ControlEventTouchUpInside | ControlEventTouchDown))
            return false;
    }
    return true;
}

bool Control::isInsideTrackingArea(const Touch& touch) const
{
    Point p = touch.locationInView(this);
    // Negative insets grow the bounds: a width of 100 from x 0 tracks from -70 to 170.
    return bounds().insetBy(-trackingMargin, -trackingMargin).contains(p);
}

void Control::touchesBegan(const TouchList& touches)
{
    // Only the first touch is followed, and the list must not be empty.
    auto& touch = *touches.front();
    m_touchInside = true;
    m_tracking = beginTracking(touch);
    setHighlighted(true);
    unsigned events = ControlEventTouchDown;
    if (touch.tapCount() > 1)
        events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchList& touches)
{
    auto& touch = *touches.front();
    bool inside = isInsideTrackingArea(touch);
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // Once a subclass returns false, neither continueTracking() nor endTracking() is called for
    // this touch, but the events still go out.
    if (m_tracking)
        m_tracking = continueTracking(touch);
    // Crossing the edge adds to the drag event: leaving sends 8 | 32 = 40.
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside && !wasInside)
        events |= ControlEventTouchDragEnter;
    if (!inside && wasInside)
        events |= ControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchList& touches)
{
    auto protect = shared_from_this();
    auto& touch = *touches.front();
    bool inside = isInsideTrackingArea(touch);
    m_touchInside = inside;
    if (m_tracking)
        endTracking(&touch);
    m_tracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    // Cleared after sending, so actions can still read where the touch lifted; the protect
    // reference keeps this write valid if an action drops the control.
    m_touchInside = false;
}

void Control::touchesCancelled(const TouchList&)
{
    auto protect = shared_from_this();
    if (m_tracking)
        cancelTracking();
    m_tracking = false;
    // Cleared before sending, unlike in touchesEnded().
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

} // namespace qx
