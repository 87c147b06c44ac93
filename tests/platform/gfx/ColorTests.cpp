/*
 * Checks Color's named values, clamping, equality and hue conversion against known components.
 */
#include "platform/gfx/Color.h"

#include <gtest/gtest.h>

using qx::Color;

TEST(Color, NamedColoursAndComponents)
{
    EXPECT_EQ(Color::orangeColor(), Color(1.0, 0.5, 0.0, 1.0));
    EXPECT_EQ(Color::clearColor().alpha, 0);
    EXPECT_TRUE(Color::clearColor().isClear());
    EXPECT_DOUBLE_EQ(Color::grayColor().red, 0.5);
    EXPECT_DOUBLE_EQ(Color::lightGrayColor().green, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(Color::darkGrayColor().blue, 1.0 / 3.0);
    EXPECT_EQ(Color::fromRGB255(255, 59, 48), Color(1.0, 59 / 255.0, 48 / 255.0));
    EXPECT_NE(Color::redColor(), Color::redColor().withAlpha(0.5));
    EXPECT_DOUBLE_EQ(Color::redColor().withAlpha(0.5).alpha, 0.5);
}

TEST(Color, ComponentsAreClampedAndComparedAsBytes)
{
    Color wild(1.5, -0.2, 0.5, 2.0);
    EXPECT_EQ(wild.red, 1.0);
    EXPECT_EQ(wild.green, 0.0);
    EXPECT_EQ(wild.alpha, 1.0);
    // As doubles 0.1 + 0.2 and 0.3 differ, but they round to the same byte and so compare equal.
    // The next line moves a whole byte step, which must be noticed.
    EXPECT_EQ(Color(0.1 + 0.2, 0, 0), Color(0.3, 0, 0));
    EXPECT_NE(Color(0.3, 0, 0), Color(0.3 + 1.0 / 255.0, 0, 0));
    // 0.5 * 255 is 127.5, and the half goes up.
    EXPECT_EQ(Color::byte(0.5), 128);
    EXPECT_EQ(Color::byte(1.0), 255);
}

TEST(Color, HueSaturationBrightness)
{
    // Hue 1/12 is half way through the first sixth of the circle, so green stands at 0.5, giving
    // orange. Hue 1 wraps round to red; at zero saturation or brightness the hue has no effect.
    struct Case {
        double hue, saturation, brightness;
        Color expected;
    } cases[] = {
        { 0, 1, 1, Color::redColor() },
        { 1.0 / 3, 1, 1, Color::greenColor() },
        { 2.0 / 3, 1, 1, Color::blueColor() },
        { 1.0 / 12, 1, 1, Color::orangeColor() },
        { 1, 1, 1, Color::redColor() },
        { 0.5, 0, 0.5, Color::grayColor() },
        { 0.25, 1, 0, Color::blackColor() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Color::fromHSB(c.hue, c.saturation, c.brightness), c.expected) << c.hue;
    EXPECT_DOUBLE_EQ(Color::fromHSB(0, 1, 1, 0.25).alpha, 0.25);
}
