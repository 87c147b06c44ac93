/*
 * Draws real pictures with the measuring and image helpers and inspects their pixels. The find
 * helper reduces a picture to the box around matching pixels, so text can be located without
 * fixing the shape of its glyphs. Sizes passed to the helpers are in points while pixel checks use
 * the picture's own grid, so each test depends on the scale of its result. Text positions are
 * checked as ranges, solid fills exactly.
 */
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using qx::Color;
using qx::Font;
using qx::Image;
using qx::Size;

namespace {

struct Ink {
    // The box starts inside out, so the first match sets all four sides. With no match maxX stays
    // at -1, which is what empty() tests. Both ends are inclusive.
    int minX { 1 << 30 }, maxX { -1 }, minY { 1 << 30 }, maxY { -1 };
    bool empty() const { return maxX < 0; }
};

// Where pixels match the test, in pixels.
template <typename Test>
Ink find(const Image& image, Test test)
{
    Ink ink;
    // Loops over pixels, not points: a picture at scale 2 has twice as many columns as its width
    // in points.
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (test(image.pixelColor(x, y))) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

} // namespace

TEST(QXCommonUtilDrawing, CountSizeWithTextRoundsUpTheWrappedSize)
{
    Font font = Font::systemFontOfSize(13);
    double line = font.lineHeight();
    struct Case {
        qx::Value text;
        Size bounds;
        // Rounding is applied once to the whole block, not to each line, hence ceil(6 * line). The
        // width of 91 is 7 * 13; an eighth character would need 104.
        Size expected;
    } cases[] = {
        // Seven Han characters of 13 points fit in 100; forty take six lines.
        { "中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文",
            { 100, 3.4028234663852886e+38 }, { 91, std::ceil(6 * line) } },
        { "中", { 100, 3.4028234663852886e+38 }, { 13, std::ceil(line) } },
        { "第一行\n第二行", { 300, 3.4028234663852886e+38 }, { 39, std::ceil(2 * line) } },
    };
    for (const auto& c : cases) {
        Size size = QXCommonUtil::countSizeWithText(c.text, c.bounds, font);
        EXPECT_EQ(size, c.expected) << c.text.description();
    }
    // A missing value measures as "(null)" and a number as its printed form.
    EXPECT_EQ(QXCommonUtil::countSizeWithText(qx::Value(), { 300, 1e30 }, font),
        QXCommonUtil::countSizeWithText("(null)", { 300, 1e30 }, font));
    EXPECT_EQ(QXCommonUtil::countSizeWithText(qx::Value(12.5), { 300, 1e30 }, font),
        QXCommonUtil::countSizeWithText("12.5", { 300, 1e30 }, font));
    // Latin letters can have fractional widths, so the test asks for a whole number instead of a
    // fixed one.
    Size fraction = QXCommonUtil::countSizeWithText("abc", { 300, 1e30 }, font);
    EXPECT_EQ(fraction.width, std::ceil(fraction.width));
    EXPECT_EQ(fraction.height, std::ceil(line));
}

TEST(QXCommonUtilDrawing, AddTextWritesTheWatermarkAtTheBottomLeft)
{
    // The source has 1200 by 800 pixels, but the result is drawn at scale 1, so from here on
    // points and pixels are the same.
    Image photo = Image::solidColor(Color::blueColor(), { 600, 400 }, 2);
    Image marked = QXCommonUtil::addText(photo, "2026-01-01 09:30\n上海市");
    ASSERT_FALSE(marked.isNull());
    EXPECT_EQ(marked.scale(), 1);
    EXPECT_EQ(marked.size(), Size(600, 400)) << "same size in points, drawn at scale 1";

    // Measured with the same font size and wrapping width as the watermark, so th follows the
    // installed font.
    double th = QXCommonUtil::countSizeWithText("2026-01-01 09:30\n上海市", { 520, 1e30 }, Font::systemFontOfSize(70)).height;
    // The strict limits leave out the blended edges of the glyphs, and the blue background fails
    // on red and green.
    Ink white = find(marked, [](Color c) { return c.red > 0.95 && c.green > 0.95 && c.blue > 0.95; });
    ASSERT_FALSE(white.empty());
    EXPECT_GE(white.minX, 30);
    EXPECT_GE(white.minY, 400 - th - 36);
    EXPECT_LE(white.maxY, 400 - 26);
    // The shadow: dark pixels reaching further right and down than the white text.
    Ink dark = find(marked, [](Color c) { return c.blue < 0.3; });
    ASSERT_FALSE(dark.empty());
    EXPECT_GT(dark.maxY, white.maxY);
    EXPECT_GT(dark.maxX, white.maxX);
    EXPECT_EQ(marked.pixelColor(10, 10), Color::blueColor());

    EXPECT_TRUE(QXCommonUtil::addText(Image(), "x").isNull());
    // A photo narrower than the margins still gets its text, on one line, without failing.
    Image narrow = QXCommonUtil::addText(Image::solidColor(Color::blueColor(), { 60, 120 }), "窄图");
    ASSERT_FALSE(narrow.isNull());
    EXPECT_EQ(narrow.size(), Size(60, 120));
    EXPECT_FALSE(find(narrow, [](Color c) { return c.red > 0.95 && c.blue > 0.95; }).empty());
}

TEST(QXCommonUtilDrawing, ColourAndOverlayImages)
{
    // The helper makes two pixels per point but labels the result scale 1, so a 10 by 5 request
    // gives 20 by 10.
    Image plain = QXCommonUtil::imageWithColor(Color::orangeColor(), { 10, 5 });
    EXPECT_EQ(plain.scale(), 1);
    EXPECT_EQ(plain.pixelWidth(), 20);
    EXPECT_EQ(plain.pixelHeight(), 10);
    EXPECT_EQ(plain.pixelColor(19, 9), Color::orangeColor());
    EXPECT_TRUE(QXCommonUtil::imageWithColor(Color::orangeColor(), { 0, 5 }).isNull());

    Image base = Image::solidColor(Color::whiteColor(), { 40, 30 });
    // The 4 by 4 overlay is stretched to 10 by 6 and set in the bottom right corner. It starts at
    // 40 - 10 = 30 and 30 - 6 = 24, so (29, 23) is still white.
    Image marked = QXCommonUtil::addImage(base, Image::solidColor(Color::redColor(), { 4, 4 }), { 10, 6 });
    EXPECT_EQ(marked.pixelColor(29, 23), Color::whiteColor());
    EXPECT_EQ(marked.pixelColor(30, 24), Color::redColor());
    EXPECT_EQ(marked.pixelColor(39, 29), Color::redColor());

    // A source of 200 by 160 pixels becomes 50 by 40, as the result is drawn at scale 1.
    Image shrunk = QXCommonUtil::imageWithImage(Image::solidColor(Color::redColor(), { 100, 80 }, 2), { 50, 40 });
    EXPECT_EQ(shrunk.scale(), 1);
    EXPECT_EQ(shrunk.pixelWidth(), 50);
    EXPECT_EQ(shrunk.pixelColor(25, 20), Color::redColor());
}

TEST(QXCommonUtilDrawing, TextImageCentresItsText)
{
    // The size of 30 gives 60 pixels, so the middle to compare with is pixel 30.
    Image avatar = QXCommonUtil::imageWithBackgroundColor(QXColorMaker::gray171717WithAlpha(1), Color::whiteColor(), "张", { 30, 30 }, 0.5);
    ASSERT_FALSE(avatar.isNull());
    EXPECT_EQ(avatar.pixelWidth(), 60);
    EXPECT_EQ(avatar.pixelColor(1, 1), QXColorMaker::gray171717WithAlpha(1));
    Ink text = find(avatar, [](Color c) { return c.red > 0.8; });
    ASSERT_FALSE(text.empty());
    // A 30-point character, centred: its ink is about 28 wide around the middle.
    EXPECT_NEAR((text.minX + text.maxX) / 2.0, 30, 2.5);
    // The vertical limit is looser because a glyph's ink need not sit in the exact middle of its
    // line.
    EXPECT_NEAR((text.minY + text.maxY) / 2.0, 30, 4);
    EXPECT_GT(text.maxX - text.minX, 20);

    // Text too long for the picture stays on one line, overflowing both sides evenly.
    Image wide = QXCommonUtil::imageWithBackgroundColor(Color::blackColor(), Color::whiteColor(), "很长的名字很长的名字", { 30, 30 }, 0.5);
    // Ten characters of 30 pixels need about 300, so centred in 60 they run from about -120 to 180
    // and ink shows near both edges.
    Ink overflow = find(wide, [](Color c) { return c.red > 0.8; });
    EXPECT_LT(overflow.minX, 3);
    EXPECT_GT(overflow.maxX, 56);
    // Two lines of this size would spread over more than 40 pixels.
    EXPECT_LT(overflow.maxY - overflow.minY, 40) << "one line";
}
