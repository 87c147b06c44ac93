#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that turns touches into events and sends each event to the actions registered for it.
// A touch that goes down highlights the control; it stays inside while it is within 70 points of
// the bounds, and lifting it there sends touch-up-inside.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    using View::View;
    std::string className() const override { return "Control"; }

    static constexpr double trackingMargin = 70;

    // The target and the action's name identify the registration for removeTarget; the target is
    // never dereferenced. The same target, name and events registered twice count once.
    void addTarget(const void* target, std::string action, unsigned events, Action);
    void addAction(unsigned events, Action action) { addTarget(nullptr, {}, events, std::move(action)); }
    // A null target matches every target and an empty name every action.
    void removeTarget(const void* target, std::string_view action, unsigned events);
    bool hasActionsForEvents(unsigned events) const;
    std::vector<std::string> actionsForTarget(const void* target, unsigned event) const;
    virtual void sendActionsForControlEvents(unsigned events);

    // Hook point for method interception: runs before every addTarget, with its arguments.
    using AddTargetHook = std::function<void(Control&, const void* target, const std::string& action, unsigned events)>;
    void setBeforeAddTargetHook(AddTargetHook hook) { m_beforeAddTarget = std::move(hook); }

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool);
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_horizontalAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
    {
        m_horizontalAlignment = alignment;
        setNeedsLayout();
    }
    ContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment alignment)
    {
        m_verticalAlignment = alignment;
        setNeedsLayout();
    }

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    std::shared_ptr<View> hitTest(const Point&) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override;

    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void touchesCancelled(const TouchList&) override;

protected:
    // Subclasses follow a touch through these; returning false stops the tracking.
    virtual bool beginTracking(const Touch&) { return true; }
    virtual bool continueTracking(const Touch&) { return true; }
    virtual void endTracking(const Touch*) { }
    virtual void cancelTracking() { }
    virtual void stateDidChange() { setNeedsLayout(); }

private:
    struct Registration {
        const void* target;
        std::string action;
        unsigned events;
        Action callback;
    };
    bool isInsideTrackingArea(const Touch&) const;

    std::vector<Registration> m_registrations;
    AddTargetHook m_beforeAddTarget;
    ContentHorizontalAlignment m_horizontalAlignment { ContentHorizontalAlignment::Center };
    ContentVerticalAlignment m_verticalAlignment { ContentVerticalAlignment::Center };
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
    bool m_touchInside { false };
};

} // namespace qx
