/*
 * Draws into small bitmaps through GraphicsContext and judges the outcome by reading pixels from
 * the image made of them. Drawing calls take points while pixelColor takes pixels, so at scale 2
 * the expected coordinates are doubled. The tests go from plain fills and snapshots through saved
 * state, strokes, paths, stretched and resized images, shadows, layers and gradients to input that
 * cannot be drawn. Most samples sit well away from antialiased edges so that exact colours can be
 * compared; where filtering or blurring mixes colours, a range is used.
 */
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qx;

namespace {

// A strip of three colours: red caps of 10 points on the left, one green point, blue on the
// right, at the given scale. Used to see whether stretching keeps the caps.
Image makeCappedStrip(double scale)
{
    // The width of 21 is 10 + 1 + 10, so caps of 10 leave exactly the green point in the middle to
    // stretch.
    BitmapContext bitmap({ 21, 8 }, scale);
    bitmap.context().fillRect({ 0, 0, 10, 8 }, Color::redColor());
    bitmap.context().fillRect({ 10, 0, 1, 8 }, Color::greenColor());
    bitmap.context().fillRect({ 11, 0, 10, 8 }, Color::blueColor());
    return bitmap.makeImage();
}

} // namespace

TEST(GraphicsContext, FillsLandOnThePixelsOfTheScale)
{
    BitmapContext bitmap({ 10, 10 }, 2);
    ASSERT_TRUE(bitmap.isValid());
    // At scale 2 the rectangle covers pixels 4 to 11 across and 6 to 15 down. The checks read its
    // first and last pixel and then those just outside.
    bitmap.context().fillRect({ 2, 3, 4, 5 }, Color::redColor());
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelWidth(), 20);
    EXPECT_EQ(image.size(), Size(10, 10));
    EXPECT_EQ(image.pixelColor(4, 6), Color::redColor());
    EXPECT_EQ(image.pixelColor(11, 15), Color::redColor());
    EXPECT_EQ(image.pixelColor(3, 6), Color::clearColor());
    EXPECT_EQ(image.pixelColor(12, 6), Color::clearColor());
    EXPECT_EQ(image.pixelColor(4, 16), Color::clearColor());

    BitmapContext opaque({ 2, 2 }, 1, true);
    EXPECT_EQ(opaque.makeImage().pixelColor(0, 0), Color::blackColor());
    // With no width there is nothing to allocate: the context reports itself invalid, and asking
    // it for an image gives a null one instead of failing.
    EXPECT_FALSE(BitmapContext({ 0, 10 }).isValid());
    EXPECT_TRUE(BitmapContext({ 0, 10 }).makeImage().isNull());
}

TEST(GraphicsContext, ImageIsASnapshot)
{
    BitmapContext bitmap({ 2, 2 });
    bitmap.context().fillRect({ 0, 0, 2, 2 }, Color::redColor());
    Image first = bitmap.makeImage();
    bitmap.context().fillRect({ 0, 0, 2, 2 }, Color::blueColor());
    EXPECT_EQ(first.pixelColor(0, 0), Color::redColor());
    EXPECT_EQ(bitmap.makeImage().pixelColor(0, 0), Color::blueColor());

    // A taken image keeps the drawing as it was taken: what is drawn on the context afterwards
    // reaches neither it nor an image made before.
    Image taken = std::move(bitmap).takeImage();
    // The context may still be called after its image was taken. The call must be harmless,
    // although isValid() is false from then on and makeImage() gives a null image.
    bitmap.context().fillRect({ 0, 0, 2, 2 }, Color::greenColor());
    EXPECT_EQ(taken.pixelColor(1, 1), Color::blueColor());
    EXPECT_EQ(first.pixelColor(1, 1), Color::redColor());
    EXPECT_FALSE(bitmap.isValid());
    EXPECT_TRUE(bitmap.makeImage().isNull());
    EXPECT_TRUE(BitmapContext({ 0, 10 }).takeImage().isNull());
}

// Bitmaps of several megabytes (a screen at scale 2 and larger) have pixel memory of their own
// making; they start cleared (or black), take drawing in their last row, and their pixels live on
// in the image after the context has gone.
TEST(GraphicsContext, LargeBitmapsStartClearAndKeepTheirPixels)
{
    for (bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        Color start = opaque ? Color::blackColor() : Color::clearColor();
        // Declared outside the inner block so that the context is destroyed before the pixels are
        // read. If the images merely borrowed its memory, the checks below would read freed
        // pixels.
        Image taken, made;
        {
            // 700 by 900 points at scale 2 are 1400 by 1800 pixels. The red corner covers 1380 to
            // 1399 across and 1780 to 1799 down, and the pixels beside it at 1379 and 1779 must
            // keep the starting colour.
            BitmapContext bitmap({ 700, 900 }, 2, opaque);
            ASSERT_TRUE(bitmap.isValid());
            bitmap.context().fillRect({ 690, 890, 10, 10 }, Color::redColor());
            made = bitmap.makeImage();
            taken = std::move(bitmap).takeImage();
        }
        for (auto& image : { taken, made }) {
            ASSERT_EQ(image.pixelWidth(), 1400);
            EXPECT_EQ(image.pixelColor(0, 0), start);
            EXPECT_EQ(image.pixelColor(1399, 0), start);
            EXPECT_EQ(image.pixelColor(700, 900), start);
            EXPECT_EQ(image.pixelColor(1399, 1799), Color::redColor());
            EXPECT_EQ(image.pixelColor(1380, 1780), Color::redColor());
            EXPECT_EQ(image.pixelColor(1379, 1799), start);
            EXPECT_EQ(image.pixelColor(1399, 1779), start);
        }
    }
}

TEST(GraphicsContext, SaveAndRestoreBringBackColoursAlphaTransformAndClip)
{
    BitmapContext bitmap({ 20, 20 });
    GraphicsContext& context = bitmap.context();
    context.setFillColor(Color::redColor());
    context.save();
    context.setFillColor(Color::blueColor());
    context.setAlpha(0.5);
    // The clip is set after the move, so it covers 10 to 15 in bitmap coordinates. The fill
    // reaches 20, which leaves (12, 12) painted and (16, 16) cut off.
    context.translate(10, 10);
    context.clipToRect({ 0, 0, 5, 5 });
    context.fillRect({ 0, 0, 10, 10 });
    context.restore();
    EXPECT_EQ(context.fillColor(), Color::redColor());
    EXPECT_EQ(context.alpha(), 1.0);
    EXPECT_TRUE(context.ctm().isIdentity());
    // This fill lies outside the earlier clip and names no new colour in the state, so it shows
    // red at (1, 1) only if the clip and the translation are both gone.
    context.fillRect({ 0, 0, 2, 2 });
    context.restore(); // an unmatched restore does nothing
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(1, 1), Color::redColor());
    EXPECT_EQ(image.pixelColor(12, 12), Color(0, 0, 1, 0.5));
    EXPECT_EQ(image.pixelColor(16, 16), Color::clearColor()) << "clipped";
}

TEST(GraphicsContext, StrokesHonourWidthDashAndCaps)
{
    BitmapContext bitmap({ 40, 10 });
    GraphicsContext& context = bitmap.context();
    context.setStrokeColor(Color::blackColor());
    context.setLineWidth(4);
    // Five points on and five off paint 0 to 5 and 10 to 15, with a gap at 7. The width of 4
    // around y 5 covers rows 3 to 6.
    context.setLineDash({ 5, 5 });
    context.beginPath();
    context.moveTo({ 0, 5 });
    context.addLineTo({ 40, 5 });
    context.strokePath();
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(2, 4), Color::blackColor());
    EXPECT_EQ(image.pixelColor(7, 4), Color::clearColor()) << "gap of the dash";
    EXPECT_EQ(image.pixelColor(12, 4), Color::blackColor());
    EXPECT_EQ(image.pixelColor(2, 1), Color::clearColor()) << "line is 4 wide around y 5";

    BitmapContext capped({ 20, 10 });
    capped.context().setLineWidth(4);
    // A square cap adds half the line width at either end, so the line from 5 to 15 paints 3 to
    // 17. A butt cap would leave pixel 3 clear.
    capped.context().setLineCap(LineCap::Square);
    capped.context().setLineDash({ -1 }); // unusable, so solid
    capped.context().beginPath();
    capped.context().moveTo({ 5, 5 });
    capped.context().addLineTo({ 15, 5 });
    capped.context().strokePath();
    EXPECT_EQ(capped.makeImage().pixelColor(3, 5), Color::blackColor()) << "square cap reaches past the end";
    EXPECT_EQ(capped.makeImage().pixelColor(10, 5), Color::blackColor());
}

TEST(GraphicsContext, RoundedRectsArcsAndEvenOddFills)
{
    BitmapContext bitmap({ 40, 40 });
    GraphicsContext& context = bitmap.context();
    context.setFillColor(Color::greenColor());
    context.beginPath();
    // The corner circle is centred at (10, 10) with radius 10. Pixel (0, 0) is about 13 away and
    // stays clear; pixel (5, 5) is about 6 away and is filled.
    context.addRoundedRect({ 0, 0, 40, 40 }, 10);
    context.fillPath();
    Image rounded = bitmap.makeImage();
    EXPECT_EQ(rounded.pixelColor(0, 0), Color::clearColor());
    EXPECT_EQ(rounded.pixelColor(1, 38), Color::clearColor());
    EXPECT_EQ(rounded.pixelColor(20, 0), Color::greenColor());
    EXPECT_EQ(rounded.pixelColor(5, 5), Color::greenColor());

    BitmapContext ring({ 40, 40 });
    ring.context().beginPath();
    ring.context().addEllipseInRect({ 0, 0, 40, 40 });
    ring.context().addEllipseInRect({ 10, 10, 20, 20 });
    // The centre lies inside both ellipses, an even number, and so becomes a hole. Pixel (20, 5)
    // is about 15 from the centre, between the radii 10 and 20, and is filled with the default
    // black.
    ring.context().fillPath(FillRule::EvenOdd);
    EXPECT_EQ(ring.makeImage().pixelColor(20, 20), Color::clearColor());
    EXPECT_EQ(ring.makeImage().pixelColor(20, 5), Color::blackColor());

    // On a screen whose y axis points down, clockwise from the left goes over the top.
    BitmapContext half({ 40, 40 });
    half.context().beginPath();
    half.context().addArc({ 20, 20 }, 15, std::numbers::pi, 0, true);
    // Closing joins the ends of the arc with a straight line along y 20, so the fill is the upper
    // half disc alone.
    half.context().closePath();
    half.context().fillPath();
    EXPECT_EQ(half.makeImage().pixelColor(20, 10), Color::blackColor());
    EXPECT_EQ(half.makeImage().pixelColor(20, 30), Color::clearColor());
}

TEST(GraphicsContext, StretchedImagesKeepTheirCaps)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Image strip = makeCappedStrip(scale).stretchableImage(10, 0);
        BitmapContext bitmap({ 100, 8 }, scale);
        bitmap.context().drawImage(strip, Rect(0, 0, 100, 8));
        Image drawn = bitmap.makeImage();
        // Turns a position in points into the pixel at that scale, on a row half way down, so the
        // same expectations serve both scales.
        auto at = [&](double x) { return drawn.pixelColor(static_cast<int>(x * scale), static_cast<int>(4 * scale)); };
        // With caps of 10 kept at their size, the green middle stretches to fill 10 to 90.
        // Sampling half a point to either side of 10 and 90 catches a cap that grew or shrank by
        // even one point.
        EXPECT_EQ(at(0.5), Color::redColor());
        EXPECT_EQ(at(9.5), Color::redColor());
        EXPECT_EQ(at(10.5), Color::greenColor());
        EXPECT_EQ(at(50), Color::greenColor());
        EXPECT_EQ(at(89.5), Color::greenColor());
        EXPECT_EQ(at(90.5), Color::blueColor());
        EXPECT_EQ(at(99.5), Color::blueColor());
    }

    // Without caps the whole picture scales: the one green point becomes ten, around x 105.
    BitmapContext plain({ 210, 8 });
    // Everything grows tenfold: the green point at 10 to 11 becomes 100 to 110. Its neighbours may
    // bleed into it when the picture is resampled, so the check asks for more than 0.9 and not for
    // pure green.
    plain.context().drawImage(makeCappedStrip(1), Rect(0, 0, 210, 8));
    EXPECT_EQ(plain.makeImage().pixelColor(50, 4), Color::redColor());
    EXPECT_GT(plain.makeImage().pixelColor(105, 4).green, 0.9);
    EXPECT_EQ(plain.makeImage().pixelColor(180, 4), Color::blueColor());

    // Nine parts: a top cap too, drawn taller.
    BitmapContext nine({ 60, 40 });
    // The strip has the same colours in each row, so the columns decide: red up to 10, green from
    // 10 to 50 and blue beyond. Rows 1 and 38 show that the left cap runs the full height.
    nine.context().drawImage(makeCappedStrip(1).stretchableImage(10, 3), Rect(0, 0, 60, 40));
    EXPECT_EQ(nine.makeImage().pixelColor(5, 1), Color::redColor());
    EXPECT_EQ(nine.makeImage().pixelColor(5, 38), Color::redColor());
    EXPECT_EQ(nine.makeImage().pixelColor(30, 20), Color::greenColor());
    EXPECT_EQ(nine.makeImage().pixelColor(55, 20), Color::blueColor());

    // Narrower than both caps: the caps shrink in proportion and nothing is stretched.
    BitmapContext narrow({ 10, 8 });
    // The two caps need 20 points and have 10, so each is halved: red takes 0 to 5 and blue 5 to
    // 10.
    narrow.context().drawImage(makeCappedStrip(1).stretchableImage(10, 0), Rect(0, 0, 10, 8));
    EXPECT_EQ(narrow.makeImage().pixelColor(2, 4), Color::redColor());
    EXPECT_EQ(narrow.makeImage().pixelColor(8, 4), Color::blueColor());
}

TEST(GraphicsContext, ResizedImagesDrawTheSameEveryTime)
{
    // Red on the left, blue on the right, a green bar between: the drawing of each frame must be
    // the first's, whether the picture is resampled on the spot or taken from its kept copy, and a
    // new size must not be drawn from the copy of the old one.
    BitmapContext source({ 40, 40 });
    source.context().fillRect({ 0, 0, 18, 40 }, Color::redColor());
    source.context().fillRect({ 18, 0, 4, 40 }, Color::greenColor());
    source.context().fillRect({ 22, 0, 18, 40 }, Color::blueColor());
    Image picture = source.makeImage();
    // Each call draws the one shared picture into a fresh bitmap, so anything remembered between
    // frames must belong to the picture or the drawing code, not to the target.
    auto draw = [&](const Rect& rect, double scale) {
        BitmapContext bitmap({ 40, 40 }, scale);
        bitmap.context().drawImage(picture, rect);
        return bitmap.makeImage();
    };
    // The tolerance of 0.02 lets a channel differ by five of 255 steps, since two ways of
    // resampling need not round alike. The images must have equal dimensions, because b is read at
    // a's coordinates.
    auto same = [](const Image& a, const Image& b) {
        for (int y = 0; y < a.pixelHeight(); ++y) {
            for (int x = 0; x < a.pixelWidth(); ++x) {
                Color p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::fabs(p.red - q.red) > 0.02 || std::fabs(p.green - q.green) > 0.02 || std::fabs(p.blue - q.blue) > 0.02
                    || std::fabs(p.alpha - q.alpha) > 0.02)
                    return false;
            }
        }
        return true;
    };
    struct Case {
        Rect rect;
        double scale;
    };
    // The sizes change from case to case, and the last repeats the first. A kept copy from another
    // size or scale would show up here as a wrong picture.
    for (Case c : { Case { { 0, 0, 20, 20 }, 1 }, Case { { 3, 5, 10, 30 }, 1 }, Case { { 0, 0, 20, 20 }, 2 }, Case { { 0, 0, 40, 40 }, 1 },
             Case { { 0, 0, 20, 20 }, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.rect.size.width << "x" << c.rect.size.height << " at " << c.scale);
        Image first = draw(c.rect, c.scale);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(same(draw(c.rect, c.scale), first));
        double s = c.scale;
        // One point inside the top left corner must be red and one point inside the bottom right
        // blue, which catches a picture that is shifted, flipped or drawn at the wrong size.
        EXPECT_EQ(first.pixelColor(static_cast<int>((c.rect.x() + 1) * s), static_cast<int>((c.rect.y() + 1) * s)), Color::redColor());
        EXPECT_EQ(first.pixelColor(static_cast<int>((c.rect.maxX() - 1) * s), static_cast<int>((c.rect.maxY() - 1) * s)), Color::blueColor());
        // In the rectangle 10 wide at x 3, the green bar shrinks to one point from 7.5 to 8.5. The
        // middle pixel covers 8 to 9 and is only about half green, hence the low bound of 0.3.
        EXPECT_GT(first.pixelColor(static_cast<int>(c.rect.midX() * s), static_cast<int>(c.rect.midY() * s)).green, 0.3);
        // For the rectangle 40 wide this asks for column 40, one past the bitmap, and counts on
        // pixelColor answering with a clear colour there.
        EXPECT_EQ(first.pixelColor(static_cast<int>((c.rect.maxX() + 0.5) * s), static_cast<int>(c.rect.midY() * s)).alpha, 0)
            << "nothing beyond the rectangle";
    }
}

TEST(GraphicsContext, ShadowsFallOffsetAndBlurred)
{
    BitmapContext bitmap({ 60, 60 });
    GraphicsContext& context = bitmap.context();
    // The fill covers 10 to 30 and its shadow 20 to 40. Pixel 15 shows the fill, 35 only the
    // shadow at its own alpha of 0.5, and 45 neither.
    context.setShadow({ 10, 10 }, 0, Color::blackColor().withAlpha(0.5));
    context.fillRect({ 10, 10, 20, 20 }, Color::whiteColor());
    Image sharp = bitmap.makeImage();
    EXPECT_EQ(sharp.pixelColor(15, 15), Color::whiteColor());
    EXPECT_EQ(sharp.pixelColor(35, 35), Color(0, 0, 0, 0.5));
    EXPECT_EQ(sharp.pixelColor(45, 45), Color::clearColor());

    BitmapContext soft({ 60, 60 });
    // The samples run outwards along row 30, just below the white fill: the middle of the shadow,
    // its unblurred edge at 40 and a place beyond. The alpha must fall at each step, and the edge
    // must be neither empty nor full.
    soft.context().setShadow({ 10, 10 }, 8, Color::blackColor());
    soft.context().fillRect({ 10, 10, 20, 20 }, Color::whiteColor());
    Image blurred = soft.makeImage();
    double inside = blurred.pixelColor(30, 30).alpha;
    double edge = blurred.pixelColor(40, 30).alpha;
    double outside = blurred.pixelColor(46, 30).alpha;
    EXPECT_GT(inside, edge);
    EXPECT_GT(edge, outside);
    EXPECT_GT(edge, 0.1);
    EXPECT_LT(edge, 0.9);

    context.clearShadow();
    EXPECT_FALSE(context.hasShadow());
}

TEST(GraphicsContext, TransparencyLayerCompositesOnceWithItsAlpha)
{
    BitmapContext bitmap({ 20, 10 });
    GraphicsContext& context = bitmap.context();
    // The alpha is applied once, when the layer ends. Painted directly at half alpha, the overlap
    // from 8 to 12 would come to 0.75.
    context.beginTransparencyLayer(0.5);
    // Two overlapping opaque fills inside a layer give one half-transparent area, not a darker
    // overlap.
    context.fillRect({ 0, 0, 12, 10 }, Color::redColor());
    context.fillRect({ 8, 0, 12, 10 }, Color::redColor());
    context.endTransparencyLayer();
    Image image = bitmap.makeImage();
    EXPECT_EQ(image.pixelColor(2, 5), Color(1, 0, 0, 0.5));
    EXPECT_EQ(image.pixelColor(10, 5), Color(1, 0, 0, 0.5));
    context.endTransparencyLayer(); // unmatched: nothing happens
}

TEST(GraphicsContext, GradientsFillTheClip)
{
    BitmapContext bitmap({ 100, 10 });
    GraphicsContext& context = bitmap.context();
    context.clipToRect({ 0, 0, 100, 5 });
    // No path is needed: the gradient paints whatever the clip lets through, here rows 0 to 4.
    // Pixel 50 lies half way along and is mid grey.
    context.drawLinearGradient({ { 0, Color::blackColor() }, { 1, Color::whiteColor() } }, { 0, 0 }, { 100, 0 });
    Image linear = bitmap.makeImage();
    EXPECT_LT(linear.pixelColor(5, 2).red, 0.1);
    EXPECT_NEAR(linear.pixelColor(50, 2).red, 0.5, 0.02);
    EXPECT_GT(linear.pixelColor(95, 2).red, 0.9);
    EXPECT_EQ(linear.pixelColor(50, 7), Color::clearColor()) << "outside the clip";

    // The HUD's shade: clear in the middle, dark at the rim.
    BitmapContext shade({ 100, 100 });
    shade.context().drawRadialGradient({ { 0, Color::clearColor() }, { 1, Color::blackColor().withAlpha(0.75) } }, { 50, 50 }, 0, { 50, 50 }, 50);
    Image radial = shade.makeImage();
    EXPECT_LT(radial.pixelColor(50, 50).alpha, 0.05);
    // 25 points from the centre is half the radius of 50, so the alpha is half of 0.75. The corner
    // checked next is about 70 away, past the end circle.
    EXPECT_NEAR(radial.pixelColor(50, 25).alpha, 0.375, 0.03);
    EXPECT_NEAR(radial.pixelColor(0, 0).alpha, 0.75, 0.01) << "beyond the end circle the end colour goes on";
}

TEST(GraphicsContext, TransformsThatCannotBeInvertedDrawNothingUntilRestored)
{
    BitmapContext bitmap({ 10, 10 });
    GraphicsContext& context = bitmap.context();
    // The lambdas capture nothing, so they convert to plain function pointers. The last matrix has
    // the determinant 1 * 4 - 2 * 2 = 0 without any zero among its scale terms.
    struct Case {
        const char* name;
        void (*collapse)(GraphicsContext&);
    } cases[] = {
        { "zero scale", [](GraphicsContext& c) { c.scale(0, 1); } },
        { "NaN translation", [](GraphicsContext& c) { c.translate(NAN, 0); } },
        { "infinite rotation", [](GraphicsContext& c) { c.rotate(INFINITY); } },
        { "singular matrix", [](GraphicsContext& c) { c.concatCTM({ 1, 2, 2, 4, 0, 0 }); } },
    };
    for (const auto& c : cases) {
        // Wipes the blue of the previous case. This works only if that case's restore() brought
        // back a usable transform.
        context.clearRect({ 0, 0, 10, 10 });
        context.save();
        c.collapse(context);
        // Both a fill and an image are tried, since they may reach the pixels by different ways;
        // either one would leave red.
        context.fillRect({ 0, 0, 10, 10 }, Color::redColor());
        context.drawImage(Image::solidColor(Color::redColor(), { 10, 10 }), Rect(0, 0, 10, 10));
        context.restore();
        EXPECT_EQ(bitmap.makeImage().pixelColor(5, 5), Color::clearColor()) << c.name;
        context.fillRect({ 0, 0, 10, 10 }, Color::blueColor());
        EXPECT_EQ(bitmap.makeImage().pixelColor(5, 5), Color::blueColor()) << c.name << ": drawing works again";
    }
    // Here the bad numbers come as arguments and not in the transform, so there is nothing to
    // restore. The fill that follows must still work.
    context.drawImage(Image::solidColor(Color::redColor(), { 10, 10 }), Rect(NAN, 0, 10, 10));
    context.setLineWidth(NAN);
    context.fillRect({ 0, 0, 10, 10 }, Color::greenColor());
    EXPECT_EQ(bitmap.makeImage().pixelColor(5, 5), Color::greenColor()) << "bad geometry does not stop the context";
}
