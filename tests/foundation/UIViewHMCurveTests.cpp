/*
 * Checks the path builder and the drawing helpers by their results. Paths are examined through
 * their elements, bounding box and hit tests. The drawing helpers paint onto a transparent bitmap,
 * from which single pixels are then read: blue stands for fill, red mostly for stroke, and alpha 0
 * for untouched ground.
 */
#include "foundation/UIViewHMCurve.h"
#include "platform/gfx/BitmapContext.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace qx;

namespace {

// Collects the end points of moves and straight lines only. Curve and close elements are skipped,
// so a closed rectangle yields four points and not a repeated fifth.
std::vector<Point> pointsOf(const Path& path)
{
    std::vector<Point> points;
    for (const auto& element : path.elements()) {
        if (element.type == Path::ElementType::MoveTo || element.type == Path::ElementType::LineTo)
            points.push_back(element.points[0]);
    }
    return points;
}

const Color red = Color::redColor();
const Color blue = Color::blueColor();

} // namespace

TEST(UIViewHMCurveTest, PathWithoutRadiusIsTheFourCorners)
{
    // A negative radius is treated like zero and gives square corners.
    for (float radius : { 0.0f, -4.0f }) {
        Path path = pathwithFrame({ 10, 20, 30, 40 }, radius);
        EXPECT_EQ(pointsOf(path), (std::vector<Point> { { 10, 20 }, { 40, 20 }, { 40, 60 }, { 10, 60 } }));
        EXPECT_EQ(path.elements().back().type, Path::ElementType::Close);
    }
}

TEST(UIViewHMCurveTest, RoundedPathKeepsItsCornersInsideTheFrame)
{
    Path path = pathwithFrame({ 0, 0, 100, 50 }, 10);
    // The box shows that the arcs neither bulge out of the frame nor shrink the shape.
    Rect box = path.boundingBox();
    EXPECT_NEAR(box.minX(), 0, 1e-6);
    EXPECT_NEAR(box.minY(), 0, 1e-6);
    EXPECT_NEAR(box.maxX(), 100, 1e-6);
    EXPECT_NEAR(box.maxY(), 50, 1e-6);
    EXPECT_TRUE(path.contains({ 50, 25 }));
    // This point is in the left strip between the two rounded corners, where the shape reaches the
    // full width.
    EXPECT_TRUE(path.contains({ 5, 25 }));
    // The corner's arc has its centre at (10, 10) and radius 10. The point (1, 1) is 9 × √2 ≈ 12.7
    // away from that centre, hence outside; (99, 49) mirrors it at the opposite corner.
    EXPECT_FALSE(path.contains({ 1, 1 })) << "the corner is cut off by the arc";
    EXPECT_FALSE(path.contains({ 99, 49 }));
}

TEST(UIViewHMCurveTest, RectangleIsFilledAndOutlinedAndSettingsStayOnTheContext)
{
    BitmapContext bitmap({ 60, 60 });
    drawRectangleWithRect(bitmap.context(), { 10, 10, 40, 40 }, 4, red, blue);
    // The helper does not restore the context. A caller that draws on afterwards goes on with this
    // line width and these colours.
    EXPECT_EQ(bitmap.context().lineWidth(), 4);
    EXPECT_EQ(bitmap.context().strokeColor(), red);
    EXPECT_EQ(bitmap.context().fillColor(), blue);
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(30, 30), blue);
    EXPECT_EQ(image.pixelColor(10, 30), red) << "the outline is centred on the edge";
    EXPECT_EQ(image.pixelColor(30, 9), red);
    EXPECT_EQ(image.pixelColor(5, 5).alpha, 0);
}

TEST(UIViewHMCurveTest, PolygonIsFilledClosedButItsOutlineStaysOpen)
{
    BitmapContext bitmap({ 100, 100 });
    // A right triangle whose hypotenuse is only closed by the fill.
    drawPolygonWithPoints(bitmap.context(), { { 10, 10 }, { 90, 10 }, { 90, 90 } }, 4, red, blue);
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(70, 30), blue);
    EXPECT_EQ(image.pixelColor(50, 10), red);
    EXPECT_EQ(image.pixelColor(90, 50), red);
    EXPECT_EQ(image.pixelColor(52, 48), blue) << "no stroke along the closing edge";
}

TEST(UIViewHMCurveTest, CirclesOfAnySizeAreWholeAndSectorsFollowTheirDirection)
{
    BitmapContext bitmap({ 100, 100 });
    drawCircleWithCenter(bitmap.context(), { 50, 50 }, 30, 2, red, blue);
    Image image = bitmap.makeImage();
    // The four points lie 20 from the centre, up, right, down and left, inside the radius of 30. A
    // circle drawn only in part would miss at least one.
    for (Point inside : { Point(50, 30), Point(70, 50), Point(50, 70), Point(30, 50) })
        EXPECT_EQ(image.pixelColor(static_cast<int>(inside.x), static_cast<int>(inside.y)), blue);
    EXPECT_EQ(image.pixelColor(50, 20), red);

    // The scale is 8, so the 4 × 4 points become 32 × 32 pixels. The centre (2, 2) lands on pixel
    // 16 and the radius of 0.5 spans 4 pixels.
    BitmapContext tiny({ 4, 4 }, 8);
    drawCircleWithCenter(tiny.context(), { 2, 2 }, 0.5f, 0.1, red, blue);
    EXPECT_EQ(tiny.makeImage().pixelColor(16, 16), blue) << "a circle below one point is still drawn whole";

    // A quarter from the right (0) clockwise on the screen reaches the bottom (π / 2).
    BitmapContext sector({ 100, 100 });
    drawSectorFromCenter(sector.context(), { 50, 50 }, 40, 0, static_cast<float>(std::numbers::pi / 2), true, 1, red, blue);
    Image sectorImage = sector.makeImage();
    // The point is 15 × √2 ≈ 21 from the centre at 45° below the right, within the radius of 40.
    // The two points after it lie in the neighbouring quarters and would be painted if the sweep
    // went the other way.
    EXPECT_EQ(sectorImage.pixelColor(65, 65), blue);
    EXPECT_EQ(sectorImage.pixelColor(65, 35).alpha, 0);
    EXPECT_EQ(sectorImage.pixelColor(35, 65).alpha, 0);
}

TEST(UIViewHMCurveTest, LinesArcsAndCurvesAreStrokedOnly)
{
    BitmapContext bitmap({ 100, 100 });
    drawLinesWithPoints(bitmap.context(), { { 10, 10 }, { 90, 10 }, { 90, 90 } }, 4, red);
    drawLineFrom(bitmap.context(), { 10, 50 }, { 50, 50 }, 2, blue);
    drawArcFromCenter(bitmap.context(), { 50, 50 }, 20, static_cast<float>(std::numbers::pi), static_cast<float>(std::numbers::pi * 1.5), true, 4, red);
    drawCurveFrom(bitmap.context(), { 10, 90 }, { 60, 90 }, { 20, 70 }, { 50, 70 }, 2, blue);
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(50, 10), red);
    EXPECT_EQ(image.pixelColor(90, 50), red);
    // The blue line ends at x = 50, so this pixel is the first one past it. A cap reaching beyond
    // the end would colour it.
    EXPECT_EQ(image.pixelColor(50, 50).alpha, 0) << "an open line fills nothing";
    // The red arc, drawn later, starts at (30, 50) and runs upwards, so the pixel just below its
    // start keeps the blue of the line.
    EXPECT_EQ(image.pixelColor(30, 50), blue);
    // Clockwise from the left (π) to the top (3π / 2) passes through the upper left.
    EXPECT_GT(image.pixelColor(35, 35).alpha, 0.5);
    EXPECT_EQ(image.pixelColor(35, 35).red, 1);
    // This pixel is as far from the centre as the one at the upper left, but in the opposite
    // quarter, which the arc must leave empty.
    EXPECT_EQ(image.pixelColor(64, 64).alpha, 0);
}
