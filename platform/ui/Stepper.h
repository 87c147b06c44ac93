#pragma once

#include "platform/ui/Control.h"

namespace qx {

// A minus and a plus button side by side (94 × 29): a tap on either half steps the value, within
// the minimum and maximum (or around them when it wraps), and sends value-changed.
class Stepper : public Control {
public:
    static constexpr Size defaultSize { 94, 29 };

    explicit Stepper(const Rect& frame = {});
    std::string className() const override { return "Stepper"; }

    double value() const { return m_value; }
    void setValue(double);
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double);
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double);
    double stepValue() const { return m_step; }
    void setStepValue(double step) { m_step = step > 0 ? step : m_step; }
    bool wraps() const { return m_wraps; }
    void setWraps(bool wraps) { m_wraps = wraps; }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    bool autorepeat() const { return m_autorepeat; }
    void setAutorepeat(bool autorepeat) { m_autorepeat = autorepeat; }

    // Steps as a tap on the plus (up) or minus half does.
    void step(bool up);

    Size sizeThatFits(const Size&) const override { return defaultSize; }
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

protected:
    void endTracking(const Touch*) override;

private:
    double m_value { 0 };
    double m_minimum { 0 };
    double m_maximum { 100 };
    double m_step { 1 };
    bool m_wraps { false };
    bool m_continuous { true };
    bool m_autorepeat { true };
};

} // namespace qx
