/*
 * Pins down the arithmetic of rectangles and affine transforms with small hand-computed values.
 * The rectangle tests compare exactly, since their numbers come out even; the transform tests
 * mostly go through expectNear, because sines and cosines leave tiny remainders. The order in
 * which transforms combine and the treatment of null, negative and touching rectangles are the
 * conventions that drawing code depends on.
 */
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace qx;

namespace {

// The tolerance absorbs rounding: cos(pi / 2) in doubles is about 6e-17, not 0.
void expectNear(const Point& expected, const Point& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-9) << actual;
    EXPECT_NEAR(expected.y, actual.y, 1e-9) << actual;
}

// Compares the stored origin and size as they are, so a rectangle with a negative width does not
// match its standardized form.
void expectNear(const Rect& expected, const Rect& actual)
{
    expectNear(expected.origin, actual.origin);
    EXPECT_NEAR(expected.size.width, actual.size.width, 1e-9) << actual;
    EXPECT_NEAR(expected.size.height, actual.size.height, 1e-9) << actual;
}

} // namespace

TEST(Rect, AccessorsReadNegativeSizesAsExtendingBackwards)
{
    // A width of -4 from x 10 covers 6 to 10, so minX is 6 although the stored origin stays at 10.
    Rect r(10, 20, -4, 6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxY(), 26);
    EXPECT_EQ(r.midY(), 23);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.standardized(), Rect(6, 20, 4, 6));
}

TEST(Rect, IntersectionAndUnion)
{
    struct Case {
        Rect a, b;
        Rect intersection;
        bool intersects;
        Rect unionRect;
    } cases[] = {
        { { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 }, true, { 0, 0, 15, 15 } },
        { { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, { 2, 3, 4, 5 }, true, { 0, 0, 10, 10 } },
        // Touching along an edge meets in an empty rectangle, not the null one.
        { { 0, 0, 10, 10 }, { 10, 0, 5, 5 }, { 10, 0, 0, 5 }, false, { 0, 0, 15, 10 } },
        { { 0, 0, 10, 10 }, { 20, 20, 5, 5 }, Rect::null(), false, { 0, 0, 25, 25 } },
        { { 10, 10, -10, -10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 }, true, { 0, 0, 15, 15 } },
        { Rect::null(), { 1, 2, 3, 4 }, Rect::null(), false, { 1, 2, 3, 4 } },
    };
    // Both orders are tried because the results must not depend on which rectangle is asked. The
    // null rectangle adds nothing to a union and empties an intersection.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.a.united(c.b), c.unionRect);
        EXPECT_EQ(c.b.united(c.a), c.unionRect);
    }
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
}

TEST(Rect, ContainmentExcludesTheFarEdges)
{
    Rect r(0, 0, 10, 20);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    EXPECT_TRUE(r.contains(Point(9.999, 19.999)));
    EXPECT_FALSE(r.contains(Point(10, 5)));
    EXPECT_FALSE(r.contains(Point(5, 20)));
    EXPECT_FALSE(r.contains(Point(-0.001, 5)));
    // A rectangle contains one of its own size even though a point on its far edge is outside.
    // Further down, 2 + 9 = 11 passes the edge at 10 and fails.
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 20)));
    EXPECT_TRUE(r.contains(Rect(2, 2, 3, 3)));
    EXPECT_FALSE(r.contains(Rect(2, 2, 9, 3)));
    EXPECT_FALSE(Rect::null().contains(Point(0, 0)));
    EXPECT_FALSE(r.contains(Rect::null()));
}

TEST(Rect, InsetsAndIntegral)
{
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(10, 5), Rect(10, 5, 80, 40));
    EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(-10, -5), Rect(-10, -5, 120, 60));
    // Taking 6 from both sides of a width of 10 leaves -2, which becomes the null rectangle
    // instead of one with a negative size.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    // The insets are read as top, left, bottom, right: x 2, y 1, width 100 - 2 - 4 = 94 and height
    // 50 - 1 - 3 = 46.
    EXPECT_EQ(Rect(0, 0, 100, 50).inset(EdgeInsets(1, 2, 3, 4)), Rect(2, 1, 94, 46));
    EXPECT_EQ(Rect(1, 1, 2, 2).offsetBy(3, -1), Rect(4, 0, 2, 2));

    // The near edges round down and the far edges up: x runs from 0.5 to 10.6 and becomes 0 to 11,
    // y from 1.2 to 4.5 and becomes 1 to 5.
    EXPECT_EQ(Rect(0.5, 1.2, 10.1, 3.3).integral(), Rect(0, 1, 11, 4));
    EXPECT_EQ(Rect(-0.5, -1.5, 1, 1).integral(), Rect(-1, -2, 2, 2));
    EXPECT_EQ(Rect(3, 4, 5, 6).integral(), Rect(3, 4, 5, 6));
}

TEST(AffineTransform, ConcatenationAppliesTheLeftTransformFirst)
{
    auto translate = AffineTransform::translation(10, 0);
    auto scale = AffineTransform::scale(2, 3);
    // Translating first gives (1 + 10) * 2 = 22; scaling first gives 1 * 2 + 10 = 12.
    expectNear({ 22, 3 }, translate.concatenated(scale).apply(Point(1, 1)));
    expectNear({ 12, 3 }, scale.concatenated(translate).apply(Point(1, 1)));
    // translated() puts the translation before the transform it is called on.
    expectNear({ 22, 3 }, scale.translated(10, 0).apply(Point(1, 1)));
    expectNear({ 12, 3 }, translate.scaled(2, 3).apply(Point(1, 1)));
}

TEST(AffineTransform, RotationTurnsXTowardsY)
{
    auto quarter = AffineTransform::rotation(std::numbers::pi / 2);
    expectNear({ 0, 1 }, quarter.apply(Point(1, 0)));
    expectNear({ -1, 0 }, quarter.apply(Point(0, 1)));
    // The result is the bounding box of the turned corners: (10, 20) goes to (-20, 10), so the box
    // spans x -20 to 0 and y 0 to 10.
    expectNear({ -20, 0, 20, 10 }, quarter.apply(Rect(0, 0, 10, 20)));
    expectNear({ 0, 1 }, AffineTransform::identity().rotated(std::numbers::pi / 2).apply(Point(1, 0)));
}

TEST(AffineTransform, InversionUndoesTheTransform)
{
    auto t = AffineTransform::rotation(0.7).concatenated(AffineTransform::scale(2, -3)).translated(5, 7);
    ASSERT_TRUE(t.isInvertible());
    Point p(3.5, -2.25);
    expectNear(p, t.inverted().apply(t.apply(p)));
    auto roundTrip = t.concatenated(t.inverted());
    for (double v : { roundTrip.a - 1, roundTrip.b, roundTrip.c, roundTrip.d - 1, roundTrip.tx, roundTrip.ty })
        EXPECT_NEAR(v, 0, 1e-9);

    // A zero scale loses x for good, so there is no inverse, and inverted() hands back the
    // transform unchanged. Callers have to ask isInvertible() first.
    auto singular = AffineTransform::scale(0, 2);
    EXPECT_FALSE(singular.isInvertible());
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_TRUE(AffineTransform().isIdentity());
    // A size has no position, so the translation leaves it alone.
    EXPECT_EQ(AffineTransform::translation(4, 5).apply(Size(2, 3)), Size(2, 3));
}
