/*
 * Checks two view helpers by the colours of their pixels: the picture of a view, and the
 * stretching of a bubble-like strip from both sides. The strip has three colour bands, so a probe
 * at one point tells which part of the source landed there. Probe positions are in points and are
 * converted with the scale of the picture they read.
 */
#include "tests/platform/ui/UITestSupport.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

using namespace qx;

namespace {

class QXCommonUtilViewsTest : public UITest { };

// A bubble-like strip 60 points wide: red up to x 21, a green marker from 21 to 40, blue after.
Image markedStrip()
{
    BitmapContext bitmap({ 60, 20 });
    bitmap.context().fillRect({ 0, 0, 21, 20 }, Color::redColor());
    bitmap.context().fillRect({ 21, 0, 19, 20 }, Color::greenColor());
    bitmap.context().fillRect({ 40, 0, 20, 20 }, Color::blueColor());
    return bitmap.makeImage();
}

Color colourAtPoint(const Image& image, double x)
{
    // The strip is 20 points high, so 10 reads along its middle, away from the edges.
    return image.pixelColor(static_cast<int>(x * image.scale()), static_cast<int>(10 * image.scale()));
}

} // namespace

TEST_F(QXCommonUtilViewsTest, PrintScreenDrawsTheViewAtScreenScaleOverBlackWhenOpaque)
{
    EXPECT_TRUE(QXCommonUtil::imageWithViewPrintScreen(nullptr).isNull());

    auto view = std::make_shared<View>(Rect(100, 100, 40, 20));
    // The inner view covers just the left half, so the right half shows what lies behind an
    // unpainted view.
    auto inner = std::make_shared<View>(Rect(0, 0, 20, 20));
    inner->setBackgroundColor(Color::redColor());
    view->addSubview(inner);
    struct Case {
        bool opaque;
        Color uncovered;
    };
    for (const Case& testCase : { Case { true, Color::blackColor() }, Case { false, Color::clearColor() } }) {
        view->setOpaque(testCase.opaque);
        Image image = QXCommonUtil::imageWithViewPrintScreen(view.get());
        EXPECT_EQ(image.size(), Size(40, 20));
        // The 40 points come out as 80 pixels, so pixel 10 is at point 5, under the red view, and
        // pixel 70 is at point 35, outside it.
        EXPECT_EQ(image.pixelWidth(), 80);
        EXPECT_EQ(image.pixelColor(10, 10), Color::redColor());
        EXPECT_EQ(image.pixelColor(70, 10), testCase.uncovered);
    }
}

TEST_F(QXCommonUtilViewsTest, DoubleSideStretchKeepsTheMiddleCentredAndItsShape)
{
    Image strip = markedStrip();
    // A target width that is not larger than the strip's returns the same picture.
    EXPECT_TRUE(QXCommonUtil::image(strip, 60).isIdenticalTo(strip));
    EXPECT_TRUE(QXCommonUtil::image(strip, 30).isIdenticalTo(strip));

    Image wide = QXCommonUtil::image(strip, 100);
    EXPECT_EQ(wide.size(), Size(100, 20));
    struct Probe {
        double x;
        Color colour;
    };
    // The 40 extra points are split evenly, so the marker moves from 21..40 to 41..60 and keeps
    // its width of 19. Probes at 42 and 58 sit just inside its edges.
    const Probe probes[] = {
        { 5, Color::redColor() },
        { 38, Color::redColor() }, // the left part grew by 20 points
        { 42, Color::greenColor() },
        { 50, Color::greenColor() },
        { 58, Color::greenColor() },
        { 82, Color::blueColor() },
        { 98, Color::blueColor() },
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.x);
        EXPECT_EQ(colourAtPoint(wide, probe.x), probe.colour);
    }
}
