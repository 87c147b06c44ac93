#pragma once

namespace qx {
class NavigationBar;
}

// Gives a platform navigation bar the look of the system's own bars: a dark blur over its background
// strip, whose pictures are taken away, with white buttons and a white bold title of 18 points.
// The personal pages use it for the photo picker's bar.
void setBlurBackGroundView(qx::NavigationBar&);
