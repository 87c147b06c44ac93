#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace qx {

// Recognizes a quick stroke in one of the allowed directions: at least minimumDistance along it,
// mostly straight, within maximumDuration.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned {
        Right = 1 << 0,
        Left = 1 << 1,
        Up = 1 << 2,
        Down = 1 << 3,
    };

    using GestureRecognizer::GestureRecognizer;

    static constexpr double minimumDistance = 50;
    static constexpr double maximumDuration = 0.5;

    std::string className() const override { return "SwipeGestureRecognizer"; }

    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }

protected:
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;

private:
    void evaluate(bool final);

    unsigned m_direction { Right };
};

} // namespace qx
