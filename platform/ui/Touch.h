#pragma once

#include "platform/gfx/Geometry.h"

#include <memory>
#include <vector>

namespace qx {

class View;
class Window;

// One finger on the screen, from touch down to lift or cancel. Locations are kept in window
// coordinates and converted on request, so every view along the way reads its own.
class Touch {
public:
    enum class Phase {
        Began,
        Moved,
        Stationary,
        Ended,
        Cancelled,
    };

    Touch(int identifier, Window*, std::shared_ptr<View> view, Point windowLocation, double timestamp, int tapCount);

    int identifier() const { return m_identifier; }
    Phase phase() const { return m_phase; }
    // The view the touch began in, which keeps receiving it until it ends.
    View* view() const { return m_view.get(); }
    Window* window() const { return m_window; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }

    Point locationInWindow() const { return m_location; }
    Point previousLocationInWindow() const { return m_previousLocation; }
    // A null view means the window.
    Point locationInView(const View*) const;
    Point previousLocationInView(const View*) const;

    // For the window that delivers the touch.
    void update(Phase, Point windowLocation, double timestamp);
    bool isDeliveryToViewCancelled() const { return m_viewCancelled; }
    void setDeliveryToViewCancelled() { m_viewCancelled = true; }

private:
    int m_identifier;
    Window* m_window;
    std::shared_ptr<View> m_view;
    Point m_location;
    Point m_previousLocation;
    double m_timestamp;
    int m_tapCount;
    Phase m_phase { Phase::Began };
    bool m_viewCancelled { false };
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

} // namespace qx
