#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace qx {

// Two fingers moving apart or together: begins once their distance has changed by a few points,
// reports the scale (current distance over the distance at the start) and ends when a finger
// lifts.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double hysteresis = 5;

    std::string className() const override { return "PinchGestureRecognizer"; }

    double scale() const { return m_scale; }
    void setScale(double scale);

protected:
    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void reset() override;

private:
    double distance() const;

    double m_startDistance { 0 };
    double m_scale { 1 };
};

} // namespace qx
