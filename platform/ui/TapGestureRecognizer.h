#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace qx {

// Recognizes a number of taps in a row. Each tap must lift within a small distance of where it
// went down, and the next must follow within maximumTapInterval; otherwise the gesture fails.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    static constexpr double maximumTapInterval = 0.35;
    static constexpr double allowableMovement = 10;
    static constexpr double allowableDistanceBetweenTaps = 45;

    std::string className() const override { return "TapGestureRecognizer"; }

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = std::max(1, taps); }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = std::max(1, touches); }

protected:
    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void reset() override;

private:
    int m_tapsRequired { 1 };
    int m_touchesRequired { 1 };
    int m_taps { 0 };
    Point m_tapStart;
    RunLoop::TimerId m_timer { 0 };
};

} // namespace qx
