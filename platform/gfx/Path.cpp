/*
 * Builds outlines as a list of move, line, curve and close elements, and answers questions about
 * them. Arcs, ellipses and quadratic curves are turned into cubics on the way in, so the readers
 * of the list meet just those four kinds. The building methods share a current point and the start
 * of the subpath, which moveTo, addLineTo, addCurveTo and closeSubpath keep in step with the list;
 * the larger shapes are made from these calls. Angles are in radians and, with y pointing down,
 * grow clockwise on screen.
 */
#include "platform/gfx/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx {

namespace {

    constexpr double twoPi = 2 * std::numbers::pi;

    Point lerp(Point a, Point b, double t)
    {
        return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
    }

    Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t)
    {
        double u = 1 - t;
        return { u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y };
    }

} // namespace

Path Path::rect(const Rect& r)
{
    Path path;
    path.addRect(r);
    return path;
}

Path Path::roundedRect(const Rect& r, double cornerRadius)
{
    Path path;
    path.addRoundedRect(r, cornerRadius);
    return path;
}

Path Path::ellipseInRect(const Rect& r)
{
    Path path;
    path.addEllipseInRect(r);
    return path;
}

void Path::moveTo(Point p)
{
    m_elements.push_back({ ElementType::MoveTo, { p, {}, {} } });
    m_currentPoint = p;
    m_subpathStart = p;
    m_hasCurrentPoint = true;
}

// With no current point there is nothing to draw from, so the first line only sets the start.
void Path::addLineTo(Point p)
{
    if (!m_hasCurrentPoint) {
        moveTo(p);
        return;
    }
    m_elements.push_back({ ElementType::LineTo, { p, {}, {} } });
    m_currentPoint = p;
}

void Path::addCurveTo(Point control1, Point control2, Point end)
{
    // A curve with no start begins at its first control point, so the list still opens with a
    // MoveTo.
    if (!m_hasCurrentPoint)
        moveTo(control1);
    m_elements.push_back({ ElementType::CurveTo, { control1, control2, end } });
    m_currentPoint = end;
}

void Path::addQuadCurveTo(Point control, Point end)
{
    if (!m_hasCurrentPoint)
        moveTo(control);
    // Taken after the possible moveTo, which changes it. From (0,0) with control (30,0) and end
    // (30,30), the cubic's controls become (20,0) and (30,10).
    Point start = m_currentPoint;
    // A quadratic curve is the cubic whose controls lie two thirds of the way to its control.
    addCurveTo(lerp(start, control, 2.0 / 3.0), lerp(end, control, 2.0 / 3.0), end);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    radius = std::abs(radius);
    double sweep = endAngle - startAngle;
    // Like the platform, a sweep the wrong way round goes the long way, and no arc turns more
    // than once.
    if (clockwise && sweep < 0) {
        // Clockwise from 0 to -pi/2 becomes 3*pi/2. A remainder of zero, as from 0 to -2*pi, means
        // a full turn, not an empty arc.
        sweep = std::fmod(sweep, twoPi);
        sweep = sweep < 0 ? sweep + twoPi : twoPi;
    } else if (!clockwise && sweep > 0) {
        sweep = std::fmod(sweep, twoPi);
        sweep = sweep > 0 ? sweep - twoPi : -twoPi;
    }
    sweep = std::clamp(sweep, -twoPi, twoPi);
    Point start { center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle) };
    // An arc joins on to an open path with a straight line; addRoundedRect relies on this for its
    // sides.
    if (m_hasCurrentPoint)
        addLineTo(start);
    else
        moveTo(start);
    // Each cubic covers at most a quarter turn, which keeps the approximation close. The small
    // subtraction stops a rounding error just above pi/2 from costing a second piece, and a zero
    // sweep still gets one.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // The standard cubic approximation of a circular arc of angle step.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        double a0 = angle, a1 = angle + step;
        Point p0 { center.x + radius * std::cos(a0), center.y + radius * std::sin(a0) };
        Point p3 { center.x + radius * std::cos(a1), center.y + radius * std::sin(a1) };
        // The controls lie along the tangents at both ends. For a sweep the other way step and k
        // are negative, which turns both tangents round without a separate case.
        Point c1 { p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0) };
        Point c2 { p3.x + k * radius * std::sin(a1), p3.y - k * radius * std::cos(a1) };
        addCurveTo(c1, c2, p3);
        angle = a1;
    }
}

// Rounds the corner at p1 between the current point and p2, ending at the second tangent point,
// not at p2. From (0,0) with p1 (10,0), p2 (10,10) and radius 2, the tangent points are (8,0) and
// (10,2) and the centre is (8,2), giving a quarter turn clockwise.
void Path::addArcToPoint(Point p1, Point p2, double radius)
{
    if (!m_hasCurrentPoint) {
        moveTo(p1);
        return;
    }
    Point p0 = m_currentPoint;
    double v1x = p0.x - p1.x, v1y = p0.y - p1.y;
    double v2x = p2.x - p1.x, v2y = p2.y - p1.y;
    double len1 = std::hypot(v1x, v1y), len2 = std::hypot(v2x, v2y);
    double cross = v1x * v2y - v1y * v2x;
    // The cross product is the product of the lengths and the sine of the angle, so the bound is
    // scaled by the lengths to test the angle alone. Legs in one line have no single circle
    // between them, and the corner is then drawn as a plain line to p1.
    if (radius <= 0 || len1 == 0 || len2 == 0 || std::abs(cross) < 1e-12 * len1 * len2) {
        addLineTo(p1);
        return;
    }
    v1x /= len1;
    v1y /= len1;
    v2x /= len2;
    v2y /= len2;
    // Rounding can push the product of two unit vectors just past 1, where acos gives NaN.
    double cosine = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
    double half = std::acos(cosine) / 2;
    double tangentDistance = radius / std::tan(half);
    Point t1 { p1.x + v1x * tangentDistance, p1.y + v1y * tangentDistance };
    Point t2 { p1.x + v2x * tangentDistance, p1.y + v2y * tangentDistance };
    // The centre lies along the bisector of the corner, radius / sin(half) from it.
    double bx = v1x + v2x, by = v1y + v2y;
    double blen = std::hypot(bx, by);
    double centerDistance = radius / std::sin(half);
    Point center { p1.x + bx / blen * centerDistance, p1.y + by / blen * centerDistance };
    double startAngle = std::atan2(t1.y - center.y, t1.x - center.x);
    double endAngle = std::atan2(t2.y - center.y, t2.x - center.x);
    // The arc turns the way the corner does: clockwise on screen when the path turns right.
    bool clockwise = cross < 0;
    // atan2 jumps from pi to -pi, so the difference can have the wrong sign: 170 to -100 degrees
    // clockwise gives -270, corrected to 90.
    double sweep = endAngle - startAngle;
    if (clockwise && sweep < 0)
        sweep += twoPi;
    if (!clockwise && sweep > 0)
        sweep -= twoPi;
    addLineTo(t1);
    addArc(center, radius, startAngle, startAngle + sweep, clockwise);
}

void Path::addRect(const Rect& r)
{
    Rect s = r.standardized();
    moveTo({ s.minX(), s.minY() });
    addLineTo({ s.maxX(), s.minY() });
    addLineTo({ s.maxX(), s.maxY() });
    addLineTo({ s.minX(), s.maxY() });
    closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius)
{
    Rect s = r.standardized();
    // No more than half the shorter side, so neighbouring corners cannot overlap: a 100 x 20
    // rectangle with radius 50 gets 10.
    double radius = std::min({ std::max(cornerRadius, 0.0), s.width() / 2, s.height() / 2 });
    if (radius <= 0) {
        addRect(s);
        return;
    }
    constexpr double pi = std::numbers::pi;
    moveTo({ s.minX() + radius, s.minY() });
    // The corners run clockwise from the top right. Each addArc first draws the side leading to
    // it, and the last arc ends where the path began.
    addArc({ s.maxX() - radius, s.minY() + radius }, radius, -pi / 2, 0, true);
    addArc({ s.maxX() - radius, s.maxY() - radius }, radius, 0, pi / 2, true);
    addArc({ s.minX() + radius, s.maxY() - radius }, radius, pi / 2, pi, true);
    addArc({ s.minX() + radius, s.minY() + radius }, radius, pi, 3 * pi / 2, true);
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& r)
{
    Rect s = r.standardized();
    double rx = s.width() / 2, ry = s.height() / 2;
    double cx = s.midX(), cy = s.midY();
    // The control distance for a quarter circle, the value addArc's formula gives for a step of
    // pi/2; here it is scaled by each radius separately.
    constexpr double k = 0.5522847498307936; // 4/3 * (sqrt(2) - 1)
    moveTo({ cx + rx, cy });
    addCurveTo({ cx + rx, cy + k * ry }, { cx + k * rx, cy + ry }, { cx, cy + ry });
    addCurveTo({ cx - k * rx, cy + ry }, { cx - rx, cy + k * ry }, { cx - rx, cy });
    addCurveTo({ cx - rx, cy - k * ry }, { cx - k * rx, cy - ry }, { cx, cy - ry });
    addCurveTo({ cx + k * rx, cy - ry }, { cx + rx, cy - k * ry }, { cx + rx, cy });
    closeSubpath();
}

// Replays the elements through the building methods, so the current point and subpath start end up
// as the other path's do. Its first element is a MoveTo, so it is not joined to what was here
// before.
void Path::addPath(const Path& other)
{
    for (const Element& element : other.m_elements) {
        switch (element.type) {
        case ElementType::MoveTo:
            moveTo(element.points[0]);
            break;
        case ElementType::LineTo:
            addLineTo(element.points[0]);
            break;
        case ElementType::CurveTo:
            addCurveTo(element.points[0], element.points[1], element.points[2]);
            break;
        case ElementType::Close:
            closeSubpath();
            break;
        }
    }
}

void Path::closeSubpath()
{
    if (!m_hasCurrentPoint)
        return;
    m_elements.push_back({ ElementType::Close, {} });
    // The current point stays set, so a line added next starts from the closed subpath's beginning
    // without a new MoveTo.
    m_currentPoint = m_subpathStart;
}

Rect Path::boundingBox() const
{
    Rect box = Rect::null();
    auto add = [&](Point p) { box = box.united(Rect(p, {})); };
    for (const Element& element : m_elements) {
        switch (element.type) {
        case ElementType::MoveTo:
        case ElementType::LineTo:
            add(element.points[0]);
            break;
        case ElementType::CurveTo:
            // Control points count too, so the box can be larger than the curve: with points
            // (0,0), (0,10), (10,10), (10,0) the curve only reaches y = 7.5 but the box reaches
            // 10.
            for (const Point& p : element.points)
                add(p);
            break;
        case ElementType::Close:
            break;
        }
    }
    return box;
}

bool Path::contains(Point point, bool evenOdd) const
{
    // Flatten into closed polygons and count crossings of a ray to the right of the point.
    int winding = 0;
    int crossings = 0;
    Point start, current;
    auto edge = [&](Point a, Point b) {
        // An end level with the ray counts as above it, so a corner shared by two edges is not
        // counted twice, and horizontal edges drop out before the division. In a rectangle from 0
        // to 10, (0,5) is inside and (10,5) outside.
        if ((a.y <= point.y) == (b.y <= point.y))
            return;
        double x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x > point.x) {
            ++crossings;
            winding += b.y > a.y ? 1 : -1;
        }
    };
    bool open = false;
    for (const Element& element : m_elements) {
        switch (element.type) {
        case ElementType::MoveTo:
            // Filling treats an unfinished subpath as closed, so its missing edge is counted
            // before the next begins.
            if (open)
                edge(current, start);
            start = current = element.points[0];
            open = true;
            break;
        case ElementType::LineTo:
            edge(current, element.points[0]);
            current = element.points[0];
            break;
        case ElementType::CurveTo: {
            // A fixed 16 chords stand in for the curve, so an answer very near its edge is
            // approximate.
            constexpr int steps = 16;
            Point previous = current;
            for (int i = 1; i <= steps; ++i) {
                Point next = cubicAt(current, element.points[0], element.points[1], element.points[2], static_cast<double>(i) / steps);
                edge(previous, next);
                previous = next;
            }
            current = element.points[2];
            break;
        }
        case ElementType::Close:
            edge(current, start);
            current = start;
            open = false;
            break;
        }
    }
    if (open)
        edge(current, start);
    // Two nested rectangles drawn the same way round give 2 crossings and a winding of 2 for a
    // point in the inner one: outside by even-odd, inside by winding.
    return evenOdd ? (crossings % 2) == 1 : winding != 0;
}

Path Path::transformed(const AffineTransform& transform) const
{
    Path path;
    for (const Element& element : m_elements) {
        Element copy = element;
        // Unused points are transformed as well, which does no harm since the element's type
        // decides which ones are read.
        for (Point& p : copy.points)
            p = transform.apply(p);
        path.m_elements.push_back(copy);
    }
    // The elements were copied directly, so the building state must be carried over by hand for
    // later calls to go on from the right place.
    path.m_currentPoint = transform.apply(m_currentPoint);
    path.m_subpathStart = transform.apply(m_subpathStart);
    path.m_hasCurrentPoint = m_hasCurrentPoint;
    return path;
}

} // namespace qx
