/*
 * Checks blurring by drawing two-tone bitmaps, handing their snapshots to blurredImage and reading
 * single pixels back. One test covers the softened edge, the other the tint.
 */
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Blur.h"

#include <gtest/gtest.h>

using namespace qx;

TEST(Blur, SoftensEdgesAndKeepsFlatAreas)
{
    BitmapContext bitmap({ 40, 20 }, 2);
    bitmap.context().fillRect({ 0, 0, 20, 20 }, Color::blackColor());
    bitmap.context().fillRect({ 20, 0, 20, 20 }, Color::whiteColor());
    Image sharp = bitmap.makeImage();
    Image soft = Blur::blurredImage(sharp, 3);
    ASSERT_FALSE(soft.isNull());
    EXPECT_EQ(soft.size(), sharp.size());
    EXPECT_EQ(soft.scale(), 2);
    // Far from the edge nothing changes; at the edge the two sides meet in grey, rising steadily.
    EXPECT_EQ(soft.pixelColor(2, 20), Color::blackColor());
    EXPECT_EQ(soft.pixelColor(77, 20), Color::whiteColor());
    // Pixels are counted at scale 2, so the border at x 20 lies at pixel 40 and the samples from
    // 32 to 48 straddle it. Starting at -1 lets the first sample pass even when it is pure black.
    double previous = -1;
    for (int x = 32; x <= 48; x += 4) {
        double level = soft.pixelColor(x, 20).red;
        EXPECT_GT(level, previous) << x;
        previous = level;
    }
    EXPECT_NEAR(soft.pixelColor(40, 20).red, 0.5, 0.1);
    EXPECT_EQ(soft.pixelColor(40, 20).alpha, 1.0) << "edges of the image do not fade";
    EXPECT_EQ(soft.pixelColor(40, 0).alpha, 1.0);

    EXPECT_TRUE(Blur::blurredImage(sharp, 0).isIdenticalTo(sharp));
    EXPECT_TRUE(Blur::blurredImage(Image(), 5).isNull());
}

TEST(Blur, TintLiesOnlyOverThePicture)
{
    BitmapContext bitmap({ 20, 10 });
    bitmap.context().fillRect({ 0, 0, 10, 10 }, Color::whiteColor());
    // Half-opaque red over white keeps red at 1 and halves green to 0.5. The right half was never
    // drawn on and must stay clear.
    Image tinted = Blur::blurredImage(bitmap.makeImage(), 0, 3, Color::redColor().withAlpha(0.5));
    Color tintedWhite = tinted.pixelColor(2, 5);
    EXPECT_EQ(tintedWhite.red, 1);
    EXPECT_NEAR(tintedWhite.green, 0.5, 0.01);
    EXPECT_EQ(tintedWhite.alpha, 1);
    EXPECT_EQ(tinted.pixelColor(18, 5), Color::clearColor());
}
