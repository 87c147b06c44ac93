#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <deque>

namespace qx {

// Begins once a finger has moved further than a small threshold, then reports every move until it
// lifts. The translation counts from where the gesture began; the velocity is taken over the last
// tenth of a second of the touches' time stamps.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double hysteresis = 10;

    std::string className() const override { return "PanGestureRecognizer"; }

    // In the coordinates of the view (null: the window): only the view's scale and rotation count.
    Point translationInView(const View*) const;
    void setTranslation(const Point&, const View*);
    // Points per second.
    Point velocityInView(const View*) const;
    // How far the finger has moved since it went down, in window points; a view deciding whether to
    // let the pan begin reads the direction from it.
    Point movementInWindow() const;

protected:
    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void reset() override;

private:
    void addSample();
    Point vectorInView(const Point& windowVector, const View*) const;
    Point vectorInWindow(const Point& viewVector, const View*) const;

    Point m_origin;
    std::deque<std::pair<double, Point>> m_samples;
};

} // namespace qx
