#include "platform/gfx/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qx;

TEST(Path, ArcToPointRoundsTheCornerBetweenTwoLines)
{
    // A right-angle corner at (10, 0) from the left going down, radius 4: the arc starts 4 before
    // the corner and ends 4 below it, with its centre at (6, 4).
    Path path;
    path.moveTo({ 0, 0 });
    path.addArcToPoint({ 10, 0 }, { 10, 10 }, 4);
    ASSERT_GE(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[1].type, Path::ElementType::LineTo);
    EXPECT_NEAR(path.elements()[1].points[0].x, 6, 1e-9);
    EXPECT_NEAR(path.elements()[1].points[0].y, 0, 1e-9);
    EXPECT_NEAR(path.currentPoint().x, 10, 1e-9);
    EXPECT_NEAR(path.currentPoint().y, 4, 1e-9);
    // The middle of the arc is on the circle around (6, 4).
    const auto& curve = path.elements().back();
    ASSERT_EQ(curve.type, Path::ElementType::CurveTo);
    Point c1 = curve.points[0], c2 = curve.points[1], end = curve.points[2];
    Point start { 6, 0 };
    Point mid { (start.x + 3 * c1.x + 3 * c2.x + end.x) / 8, (start.y + 3 * c1.y + 3 * c2.y + end.y) / 8 };
    EXPECT_NEAR(std::hypot(mid.x - 6, mid.y - 4), 4, 0.01);

    // Collinear points and a missing current point fall back to a line and a move.
    Path straight;
    straight.moveTo({ 0, 0 });
    straight.addArcToPoint({ 5, 0 }, { 10, 0 }, 3);
    EXPECT_EQ(straight.elements().back().type, Path::ElementType::LineTo);
    EXPECT_EQ(straight.currentPoint(), Point(5, 0));
    Path empty;
    empty.addArcToPoint({ 5, 5 }, { 10, 0 }, 3);
    EXPECT_EQ(empty.currentPoint(), Point(5, 5));
}

TEST(Path, ArcsSweepInTheAskedDirection)
{
    struct Case {
        double start, end;
        bool clockwise;
        Point throughPoint; // on the arc's midpoint side
        Point notThrough;
    } cases[] = {
        { 0, std::numbers::pi, true, { 0, 10 }, { 0, -10 } },
        { 0, std::numbers::pi, false, { 0, -10 }, { 0, 10 } },
        // Clockwise with the end before the start goes the long way round.
        { std::numbers::pi / 2, 0, true, { -10, 0 }, { 7, 7 } },
    };
    for (const auto& c : cases) {
        Path path;
        path.addArc({ 0, 0 }, 10, c.start, c.end, c.clockwise);
        path.closeSubpath();
        Rect box = path.boundingBox();
        EXPECT_TRUE(box.insetBy(-0.01, -0.01).contains(c.throughPoint)) << box;
        // The chord-closed shape holds points just inside the arc's bulge only.
        Point inside { c.throughPoint.x * 0.8, c.throughPoint.y * 0.8 };
        Point outside { c.notThrough.x * 0.8, c.notThrough.y * 0.8 };
        EXPECT_TRUE(path.contains(inside));
        EXPECT_FALSE(path.contains(outside));
    }
}

TEST(Path, RoundedRectContainmentAndTransform)
{
    Path rounded = Path::roundedRect({ 0, 0, 100, 40 }, 100);
    Rect box = rounded.boundingBox();
    for (auto [actual, expected] : { std::pair { box.minX(), 0.0 }, { box.minY(), 0.0 }, { box.maxX(), 100.0 }, { box.maxY(), 40.0 } })
        EXPECT_NEAR(actual, expected, 1e-9);
    EXPECT_TRUE(rounded.contains({ 50, 20 }));
    EXPECT_FALSE(rounded.contains({ 1, 1 })) << "radius is capped at half the height, still rounding the corner";
    EXPECT_TRUE(rounded.contains({ 20, 2 }));

    Path ring = Path::ellipseInRect({ 0, 0, 40, 40 });
    ring.addPath(Path::ellipseInRect({ 10, 10, 20, 20 }));
    EXPECT_TRUE(ring.contains({ 20, 20 })) << "same direction: non-zero winding fills the hole";
    EXPECT_FALSE(ring.contains({ 20, 20 }, true));
    EXPECT_TRUE(ring.contains({ 20, 5 }, true));

    Path moved = Path::rect({ 0, 0, 10, 10 }).transformed(AffineTransform::translation(5, 5).scaled(2, 2));
    EXPECT_EQ(moved.boundingBox(), Rect(5, 5, 20, 20));
    EXPECT_TRUE(Path().boundingBox().isNull());
    EXPECT_FALSE(Path().contains({ 0, 0 }));
}
