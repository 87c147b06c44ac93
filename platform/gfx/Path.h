#pragma once

#include "platform/gfx/Geometry.h"

#include <vector>

namespace qx {

// A drawing path in points, kept as plain elements so views and layers can hold, copy and hit-test
// it without a drawing context. Angles are in radians; with the y axis pointing down, "clockwise"
// means the angle grows, as on the phone's screen.
class Path {
public:
    enum class ElementType { MoveTo,
        LineTo,
        CurveTo,
        Close };
    struct Element {
        ElementType type;
        // MoveTo and LineTo use points[0]; CurveTo uses points[0..2] (two controls and the end).
        Point points[3];
    };

    Path() = default;

    static Path rect(const Rect&);
    static Path roundedRect(const Rect&, double cornerRadius);
    static Path ellipseInRect(const Rect&);

    void moveTo(Point);
    void addLineTo(Point);
    void addCurveTo(Point control1, Point control2, Point end);
    void addQuadCurveTo(Point control, Point end);
    // An arc of the circle around center, from startAngle to endAngle. A line joins the current
    // point to the arc's start when there is one.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The rounded corner between the line from the current point to p1 and the line from p1 to p2:
    // a line to the first tangent point, then the arc of the given radius to the second one. With
    // no current point it moves to p1; when the three points are in a line it adds a line to p1.
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect&);
    void addRoundedRect(const Rect&, double cornerRadius);
    void addEllipseInRect(const Rect&);
    void addPath(const Path&);
    void closeSubpath();

    bool isEmpty() const { return m_elements.empty(); }
    bool hasCurrentPoint() const { return m_hasCurrentPoint; }
    Point currentPoint() const { return m_currentPoint; }
    const std::vector<Element>& elements() const { return m_elements; }

    // The smallest rectangle holding every point and control point; the null rectangle when empty.
    Rect boundingBox() const;
    // Whether the point is inside, by the non-zero winding rule or the even-odd rule; curves are
    // flattened finely enough for touch targets.
    bool contains(Point, bool evenOdd = false) const;
    Path transformed(const AffineTransform&) const;

private:
    std::vector<Element> m_elements;
    Point m_currentPoint;
    Point m_subpathStart;
    bool m_hasCurrentPoint { false };
};

} // namespace qx
