#pragma once

#include "platform/gfx/Geometry.h"

#include <string>

namespace qx {

class GraphicsContext;

// Draws the status bar over the top of the screen as the phone shows it: the time in the middle and,
// while the app says the network is busy, the activity indicator on the left, dark or light by the
// bar's style, nothing while it is hidden. While the interface stands landscape the screen is wide
// and the bar runs along its long top edge.
class StatusBarPainter {
public:
    // The context's user space is screen points; the size is the screen's as the interface stands.
    static void paint(GraphicsContext&, const Size& screen);
    // Everything the drawing depends on, so a host can tell when to draw again.
    static std::string stateKey();
};

} // namespace qx
