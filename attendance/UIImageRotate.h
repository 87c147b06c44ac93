#pragma once

namespace qx {
class Image;
}

// A picture turned clockwise about its centre by an angle in degrees, on a bitmap of the source's
// pixel size at the screen's scale (so it shows as many screen pixels as the source has): corners
// that turn outside the bitmap are cut off, so a square arrow keeps its size whatever its heading.
qx::Image imageRotatedByDegrees(const qx::Image&, double degrees);
