/*
 * Prints points, sizes, rectangles, insets and transforms as bracketed, comma-separated numbers; a
 * rectangle is written through the point and size operators, so one at 1, 2 that measures 3 by 4
 * reads {{1, 2}, {3, 4}}.
 */
#include "platform/gfx/Geometry.h"

#include <ostream>

namespace qx {

std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << "{" << p.x << ", " << p.y << "}";
}

std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << "{" << s.width << ", " << s.height << "}";
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "{" << r.origin << ", " << r.size << "}";
}

std::ostream& operator<<(std::ostream& out, const EdgeInsets& e)
{
    return out << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}

std::ostream& operator<<(std::ostream& out, const AffineTransform& t)
{
    return out << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
}

} // namespace qx
