#pragma once

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>

namespace qx {

// Geometry in points, as the views use it. Values are doubles; a point is 1/scale pixels.

struct Point {
    double x { 0 };
    double y { 0 };

    constexpr Point() = default;
    constexpr Point(double x, double y)
        : x(x)
        , y(y)
    {
    }

    static constexpr Point zero() { return {}; }

    constexpr bool operator==(const Point&) const = default;
    constexpr Point operator+(const Point& o) const { return { x + o.x, y + o.y }; }
    constexpr Point operator-(const Point& o) const { return { x - o.x, y - o.y }; }
};

struct Size {
    double width { 0 };
    double height { 0 };

    constexpr Size() = default;
    constexpr Size(double width, double height)
        : width(width)
        , height(height)
    {
    }

    static constexpr Size zero() { return {}; }

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const Size&) const = default;
};

// Distances inward from each edge of a rectangle.
struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double top, double left, double bottom, double right)
        : top(top)
        , left(left)
        , bottom(bottom)
        , right(right)
    {
    }

    static constexpr EdgeInsets zero() { return {}; }

    constexpr bool operator==(const EdgeInsets&) const = default;
};

// A rectangle by origin and size. A negative size is allowed and read as extending the other way:
// the min/max accessors and the set operations work on the standardized rectangle, as the
// platform's own rectangle functions do. The null rectangle (the intersection of two rectangles
// that do not meet) has an infinite origin; it is empty and unites with anything as the other.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin(x, y)
        , size(width, height)
    {
    }

    static constexpr Rect zero() { return {}; }
    static constexpr Rect null()
    {
        return { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0 };
    }

    constexpr bool isNull() const { return origin.x == std::numeric_limits<double>::infinity() || origin.y == std::numeric_limits<double>::infinity(); }
    constexpr bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }

    constexpr double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    constexpr double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    constexpr double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr Point center() const { return { midX(), midY() }; }

    // The same rectangle with a non-negative size.
    constexpr Rect standardized() const
    {
        if (isNull())
            return *this;
        return { minX(), minY(), maxX() - minX(), maxY() - minY() };
    }

    // The common part, or the null rectangle when the two do not overlap. Rectangles that only
    // touch along an edge overlap in an empty rectangle, not in the null one.
    constexpr Rect intersection(const Rect& other) const
    {
        if (isNull() || other.isNull())
            return null();
        double left = std::max(minX(), other.minX());
        double right = std::min(maxX(), other.maxX());
        double top = std::max(minY(), other.minY());
        double bottom = std::min(maxY(), other.maxY());
        if (left > right || top > bottom)
            return null();
        return { left, top, right - left, bottom - top };
    }

    constexpr bool intersects(const Rect& other) const
    {
        Rect common = intersection(other);
        return !common.isNull() && common.size.width > 0 && common.size.height > 0;
    }

    // The smallest rectangle holding both; the null rectangle adds nothing.
    constexpr Rect united(const Rect& other) const
    {
        if (isNull())
            return other.standardized();
        if (other.isNull())
            return standardized();
        double left = std::min(minX(), other.minX());
        double right = std::max(maxX(), other.maxX());
        double top = std::min(minY(), other.minY());
        double bottom = std::max(maxY(), other.maxY());
        return { left, top, right - left, bottom - top };
    }

    // Moves each side inward by dx and dy (outward when negative). A rectangle inset beyond its
    // size becomes the null rectangle.
    constexpr Rect insetBy(double dx, double dy) const
    {
        if (isNull())
            return *this;
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        r.size.width -= 2 * dx;
        r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0)
            return null();
        return r;
    }

    // Moves each side inward by its own inset. Unlike insetBy this keeps a negative size, as the
    // platform's edge-inset function does, so callers see what they asked for.
    constexpr Rect inset(const EdgeInsets& insets) const
    {
        return { origin.x + insets.left, origin.y + insets.top, size.width - insets.left - insets.right,
            size.height - insets.top - insets.bottom };
    }

    constexpr Rect offsetBy(double dx, double dy) const
    {
        if (isNull())
            return *this;
        return { origin.x + dx, origin.y + dy, size.width, size.height };
    }

    // A point on the right or bottom edge is outside, so adjacent rectangles never share a point.
    constexpr bool contains(const Point& p) const
    {
        if (isNull())
            return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    constexpr bool contains(const Rect& other) const
    {
        if (isNull() || other.isNull())
            return false;
        return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
    }

    // The smallest rectangle on whole points that holds this one.
    Rect integral() const
    {
        if (isNull())
            return *this;
        double left = std::floor(minX());
        double top = std::floor(minY());
        double right = std::ceil(maxX());
        double bottom = std::ceil(maxY());
        return { left, top, right - left, bottom - top };
    }

    constexpr bool operator==(const Rect&) const = default;
};

// An affine transform in the platform's row-vector form:
//   x' = a*x + c*y + tx
//   y' = b*x + d*y + ty
// concatenated(other) applies this transform first and then other.
struct AffineTransform {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double tx { 0 };
    double ty { 0 };

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a, double b, double c, double d, double tx, double ty)
        : a(a)
        , b(b)
        , c(c)
        , d(d)
        , tx(tx)
        , ty(ty)
    {
    }

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double tx, double ty) { return { 1, 0, 0, 1, tx, ty }; }
    static constexpr AffineTransform scale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    // A positive angle (radians) turns the x axis towards the y axis: clockwise on a screen whose
    // y axis points down.
    static AffineTransform rotation(double radians)
    {
        double cosine = std::cos(radians);
        double sine = std::sin(radians);
        return { cosine, sine, -sine, cosine, 0, 0 };
    }

    constexpr bool isIdentity() const { return *this == identity(); }

    constexpr AffineTransform concatenated(const AffineTransform& t) const
    {
        return { a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty };
    }

    // These put the new step before this transform, so a point is first translated, scaled or
    // rotated and then carried by this transform, as the platform's functions of the same names do.
    constexpr AffineTransform translated(double x, double y) const { return translation(x, y).concatenated(*this); }
    constexpr AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concatenated(*this); }
    AffineTransform rotated(double radians) const { return rotation(radians).concatenated(*this); }

    constexpr double determinant() const { return a * d - b * c; }
    constexpr bool isInvertible() const { return determinant() != 0; }

    // The inverse; a transform that has none is given back unchanged, as the platform does.
    constexpr AffineTransform inverted() const
    {
        double det = determinant();
        if (det == 0)
            return *this;
        return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    }

    constexpr Point apply(const Point& p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // A size is a distance, so the translation does not move it.
    constexpr Size apply(const Size& s) const { return { a * s.width + c * s.height, b * s.width + d * s.height }; }
    // The bounding box of the transformed corners.
    Rect apply(const Rect& r) const
    {
        if (r.isNull())
            return r;
        Point corners[4] = { apply(Point(r.minX(), r.minY())), apply(Point(r.maxX(), r.minY())),
            apply(Point(r.minX(), r.maxY())), apply(Point(r.maxX(), r.maxY())) };
        double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
        for (const Point& p : corners) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        return { left, top, right - left, bottom - top };
    }

    constexpr bool operator==(const AffineTransform&) const = default;
};

// Readable forms for test failure messages and logs.
std::ostream& operator<<(std::ostream&, const Point&);
std::ostream& operator<<(std::ostream&, const Size&);
std::ostream& operator<<(std::ostream&, const Rect&);
std::ostream& operator<<(std::ostream&, const EdgeInsets&);
std::ostream& operator<<(std::ostream&, const AffineTransform&);

} // namespace qx
