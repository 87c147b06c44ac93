/*
 * Declares a fixed-size control whose whole state is one flag and two colours. Touch handling
 * comes from Control; this class only reacts to the end of tracking.
 */
#pragma once

#include "platform/ui/Control.h"

namespace qx {

// An on/off switch of the platform's size (51 × 31). A tap flips it and sends value-changed.
class Switch : public Control {
public:
    static constexpr Size defaultSize { 51, 31 };

    // Only the frame's origin is used; the size is replaced by defaultSize.
    explicit Switch(const Rect& frame = {});
    std::string className() const override { return "Switch"; }

    bool isOn() const { return m_on; }
    // Sends no value-changed action, unlike a tap.
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return m_onTintColor; }
    void setOnTintColor(const Color& color) { m_onTintColor = color; }
    Color thumbTintColor() const { return m_thumbTintColor; }
    void setThumbTintColor(const Color& color) { m_thumbTintColor = color; }

    Size sizeThatFits(const Size&) const override { return defaultSize; }
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

protected:
    void endTracking(const Touch*) override;

private:
    bool m_on { false };
    Color m_onTintColor { Color::fromRGB255(76, 217, 100) };
    Color m_thumbTintColor { Color::whiteColor() };
};

} // namespace qx
