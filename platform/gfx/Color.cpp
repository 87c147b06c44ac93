/*
 * Converts hue, saturation and brightness by sixths of the hue circle, and streams a colour's
 * components.
 */
#include "platform/gfx/Color.h"

#include <cmath>
#include <ostream>

namespace qx {

Color Color::fromHSB(double hue, double saturation, double brightness, double alpha)
{
    if (!std::isfinite(hue))
        hue = 0;
    // Only the hue's fraction counts: -0.25 becomes 0.75, so h is 4.5, in sector 4.
    double h = (hue - std::floor(hue)) * 6;
    double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(brightness, 0.0, 1.0);
    // A tiny negative hue can round up to h = 6, which the remainder takes back to sector 0.
    int sector = static_cast<int>(h) % 6;
    double f = h - std::floor(h);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return { v, t, p, alpha };
    case 1:
        return { q, v, p, alpha };
    case 2:
        return { p, v, t, alpha };
    case 3:
        return { p, q, v, alpha };
    case 4:
        return { t, p, v, alpha };
    default:
        return { v, p, q, alpha };
    }
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    return out << "Color(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

} // namespace qx
