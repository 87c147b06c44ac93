#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace qx {

// Begins when a finger has rested for minimumPressDuration without moving further than
// allowableMovement; reports changes as it moves and ends when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    std::string className() const override { return "LongPressGestureRecognizer"; }

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }

protected:
    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void touchesCancelled(const TouchList&) override;
    void reset() override;

private:
    double m_minimumPressDuration { 0.5 };
    double m_allowableMovement { 10 };
    RunLoop::TimerId m_timer { 0 };
};

} // namespace qx
