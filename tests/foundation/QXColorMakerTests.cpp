/*
 * Pins the channel values of named colours and the way colour texts are parsed. Named colours are
 * compared with exact numbers, since some ignore the alpha they are given. Text parsing is checked
 * for prefixes, short input, extra digits and characters that are not hexadecimal.
 */
#include "foundation/QXColorMaker.h"

#include <gtest/gtest.h>

using qx::Color;

namespace {

TEST(QXColorMaker, NamedColoursKeepTheirTableValues)
{
    Color grey = QXColorMaker::grayF5F5F5WithAlpha(1.0);
    EXPECT_EQ(grey.red, 245 / 255.0);
    EXPECT_EQ(grey.green, 245 / 255.0);
    // Blue is 247 here, two steps above red and green.
    EXPECT_EQ(grey.blue, 247 / 255.0);

    Color orange = QXColorMaker::orangeFF5E5EWithAlpha(0.3);
    EXPECT_EQ(orange.red, 1.0);
    EXPECT_EQ(orange.green, 0.5);
    EXPECT_EQ(orange.blue, 0.0);
    // The alpha of 0.3 passed in is not used; this colour is opaque.
    EXPECT_EQ(orange.alpha, 1.0);

    // This is 0.9 in single precision widened to double, so comparing with 0.9 would fail.
    EXPECT_EQ(QXColorMaker::yellowFFFBDEWithAlpha(1.0).alpha, 0.8999999761581421);
    EXPECT_EQ(QXColorMaker::greenE7FFF3WithAlpha(0.5).alpha, 1.0);
    EXPECT_EQ(QXColorMaker::greenF7F7F7WithAlpha(0.5).alpha, 1.0);

    Color transparent = QXColorMaker::green009c63WithAlpha(0.0);
    EXPECT_EQ(transparent, Color::fromRGB255(0, 156, 99, 0.0));
    EXPECT_EQ(QXColorMaker::redFF3B30WithAlpha(0.25).alpha, 0.25);
}

TEST(QXColorMaker, ColourTexts)
{
    const Color red = QXColorMaker::redFF3B30WithAlpha(1.0);
    for (const char* text : { "#FF3B30", "0xFF3B30", "0XFF3B30", "#ff3b30", "ff3b30", "FF3B30" })
        EXPECT_EQ(QXColorMaker::colorWithRGBValue(text, 1.0), red) << text;

    // Fewer than six digits after the prefix give the clear colour; "0x12345" has five.
    for (const char* text : { "#FFF", "", "0x12345", "#" })
        EXPECT_EQ(QXColorMaker::colorWithRGBValue(text, 1.0), Color::clearColor()) << text;

    // The first six digits make the colour and the argument gives the alpha; the trailing 80 is
    // ignored.
    Color eight = QXColorMaker::colorWithRGBValue("#FF3B3080", 0.5);
    EXPECT_EQ(eight, red.withAlpha(0.5));
    EXPECT_EQ(eight.alpha, 0.5);
}

// In the last case each Z counts as 35, so the pair is 35 * 16 + 35 = 595, clamped to 255.
TEST(QXColorMaker, IllegalDigitsGiveADefinedColour)
{
    // A pair with a character that is no digit counts as 0; the rest of the colour stands.
    EXPECT_EQ(QXColorMaker::colorWithRGBValue("#FF??30", 1.0), Color::fromRGB255(255, 0, 48));
    EXPECT_EQ(QXColorMaker::colorWithRGBValue("红绿蓝黄紫橙", 1.0), Color::fromRGB255(0, 0, 0));
    // Letters past F count with their full value and are clamped by the colour.
    EXPECT_EQ(QXColorMaker::colorWithRGBValue("ZZ0000", 1.0), Color::fromRGB255(255, 0, 0));
}

} // namespace
