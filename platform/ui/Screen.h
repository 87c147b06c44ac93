#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/ui/InterfaceOrientation.h"

namespace qx {

// The phone's screen: 320 × 568 points at scale 2 unless a test or the host sets another size
// (375 × 667, for instance) before the windows are made.
//
// Its size and bounds are those of the interface as it stands: while a landscape screen is in front
// the windows turn (Window::updateInterfaceOrientation) and the screen answers 568 × 320, so views
// laid out from it, snapshots and the desktop window all take the turned size.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return { 0, 0, size().width, size().height }; }
    Size size() const { return isLandscape(m_orientation) ? Size(m_size.height, m_size.width) : m_size; }
    // The size of the phone held upright, whichever way the interface stands.
    Size portraitSize() const { return m_size; }
    double scale() const { return m_scale; }
    // The size of the phone held upright.
    void setSize(const Size& size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }
    InterfaceOrientation interfaceOrientation() const { return m_orientation; }
    // Set by the windows as they turn; nothing else should set it.
    void setInterfaceOrientation(InterfaceOrientation orientation) { m_orientation = orientation; }
    // The status bar's strip along the top.
    static constexpr double statusBarHeight = 20;

    // Back to 320 × 568 at scale 2, upright.
    void reset();

private:
    Size m_size { 320, 568 };
    double m_scale { 2 };
    InterfaceOrientation m_orientation { InterfaceOrientation::Portrait };
};

} // namespace qx
