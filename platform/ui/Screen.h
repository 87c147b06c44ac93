#pragma once

#include "platform/gfx/Geometry.h"

namespace qx {

// The phone's screen: 320 × 568 points at scale 2 unless a test or the host sets another size
// (375 × 667, for instance) before the windows are made.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return { 0, 0, m_size.width, m_size.height }; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    void setSize(const Size& size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }
    // The status bar's strip along the top.
    static constexpr double statusBarHeight = 20;

    // Back to 320 × 568 at scale 2.
    void reset();

private:
    Size m_size { 320, 568 };
    double m_scale { 2 };
};

} // namespace qx
