/*
 * Checks font metrics, line breaking, truncation, alignment and drawing by comparing measured
 * sizes and rendered pixels with numbers worked out by hand. A style and an optional bound go into
 * a layout, whose size, line count and truncation flag are read; some tests then draw it into a
 * bitmap and look for ink in the image. Many expected widths rest on a Han character being one em
 * wide, and heights on the font's line height. Layout sizes are in points but image coordinates
 * are in pixels, so ink positions must be divided by the bitmap's scale.
 */
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/StyleBook.h"
#include "platform/gfx/TextLayout.h"

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace qx;

namespace {

std::string repeat(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The columns and rows that hold ink (any pixel with alpha), in pixels.
struct InkBounds {
    // The ranges start inverted, so the first ink pixel sets all four limits. Without ink maxX
    // stays at -1, which is what empty() tests.
    int minX { 1 << 30 }, maxX { -1 }, minY { 1 << 30 }, maxY { -1 };
    bool empty() const { return maxX < 0; }
};

InkBounds inkBounds(const Image& image)
{
    InkBounds bounds;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // Pixels with an alpha of 0.2 or less, such as the faint edge of an antialiased glyph,
            // do not count as ink, which keeps the bounds close to the visible shape.
            if (image.pixelColor(x, y).alpha > 0.2) {
                bounds.minX = std::min(bounds.minX, x);
                bounds.maxX = std::max(bounds.maxX, x);
                bounds.minY = std::min(bounds.minY, y);
                bounds.maxY = std::max(bounds.maxY, y);
            }
        }
    }
    return bounds;
}

// The size is in points and the scale gives pixels per point: 200 by 30 at scale 2 is an image of
// 400 by 60 pixels, so callers halve the ink bounds.
Image drawText(const TextLayout& layout, Size size, double scale = 1)
{
    BitmapContext bitmap(size, scale);
    bitmap.context().drawText(layout, Rect({}, size));
    return bitmap.makeImage();
}

} // namespace

TEST(Font, MetricsAreFixedByTheBundledFont)
{
    // Noto Sans CJK SC: one line is 1.448 em, the ascender 1.16 em, on every machine with it.
    for (double size : { 11.0, 13.0, 17.0, 70.0 }) {
        Font font = Font::systemFontOfSize(size);
        // For 13 points this expects 18.824, give or take 0.13.
        EXPECT_NEAR(font.lineHeight(), size * 1.448, 0.01 * size) << size;
        // The descender is negative, so subtracting it adds the part below the baseline to the
        // part above.
        EXPECT_NEAR(font.ascender() - font.descender(), font.lineHeight(), 1e-9);
        EXPECT_LT(font.descender(), 0);
        EXPECT_DOUBLE_EQ(Font::boldSystemFontOfSize(size).lineHeight(), font.lineHeight());
        // Mixing Han and Latin characters must not make the line taller than the font's own line
        // height.
        EXPECT_DOUBLE_EQ(TextLayout::measure("中文 Text", font).height, font.lineHeight());
    }
    EXPECT_EQ(Font().pointSize(), 17);
    EXPECT_EQ(Font::systemFontOfSize(-3).pointSize(), 17) << "an unusable size falls back to the default";
}

TEST(Font, NamedFonts)
{
    auto boldOblique = Font::fontWithName("Helvetica-BoldOblique", 13);
    // The lookup returns an optional; ASSERT ends the test here if it is empty, before the
    // dereferences below.
    ASSERT_TRUE(boldOblique);
    EXPECT_TRUE(boldOblique->isBold());
    EXPECT_TRUE(boldOblique->isItalic());
    EXPECT_EQ(boldOblique->fontName(), "Helvetica-BoldOblique");
    EXPECT_EQ(boldOblique->pointSize(), 13);
    auto icons = Font::fontWithName("icomoon", 14);
    ASSERT_TRUE(icons);
    EXPECT_TRUE(icons->isIconFont());
    EXPECT_FALSE(Font::fontWithName("NoSuchFont", 12));
    EXPECT_NE(Font::italicSystemFontOfSize(13), Font::systemFontOfSize(13));
    EXPECT_EQ(Font::systemFontOfSize(13).withSize(20), Font::systemFontOfSize(20));
}

TEST(TextLayout, ChineseTextWrapsByCharacterWithinTheWidth)
{
    Font font = Font::systemFontOfSize(13);
    // Each Han character is one em wide, so 100 points hold 7 of them (91 points).
    std::string text = repeat("中文", 20);
    TextStyle style;
    style.font = font;
    TextLayout layout(text, style, { 100, TextLayout::unbounded });
    // 40 characters at 7 to a line make five full lines and a sixth with the remaining 5.
    EXPECT_EQ(layout.lineCount(), 6);
    EXPECT_NEAR(layout.size().width, 91, 0.01);
    EXPECT_NEAR(layout.size().height, 6 * font.lineHeight(), 0.01);
    EXPECT_FALSE(layout.isTruncated());
    EXPECT_EQ(TextLayout::measure(text, font, { 100, TextLayout::unbounded }), layout.size());
    // The largest float and infinity both mean no bound.
    EXPECT_EQ(TextLayout::measure(text, font, { INFINITY, INFINITY }).width, 520);
    // Without a bound all 40 characters stay on one line, 40 * 13 = 520 points wide.
    EXPECT_EQ(TextLayout::measure(text, font).height, font.lineHeight());
}

TEST(TextLayout, WordAndCharacterWrapBreakLatinTextDifferently)
{
    Font font = Font::systemFontOfSize(13);
    // This leaves room for "hello world wo" and one point of slack, so the limit falls inside
    // "wonderful". Word wrap moves that whole word to the second line, while character wrap keeps
    // its beginning on the first.
    double width = TextLayout::measure("hello world wo", font).width + 1;
    TextStyle byWord;
    byWord.font = font;
    TextStyle byCharacter = byWord;
    byCharacter.lineBreakMode = LineBreakMode::CharWrap;
    std::string text = "hello world wonderful";
    TextLayout words(text, byWord, { width, TextLayout::unbounded });
    TextLayout characters(text, byCharacter, { width, TextLayout::unbounded });
    EXPECT_EQ(words.lineCount(), 2);
    EXPECT_LT(words.size().width, width);
    EXPECT_EQ(characters.lineCount(), 2);
    EXPECT_GT(characters.size().width, words.size().width) << "character wrap fills the first line further";

    // A word longer than the line still breaks inside.
    TextLayout longWord(repeat("x", 60), byWord, { 50, TextLayout::unbounded });
    EXPECT_GT(longWord.lineCount(), 1);
    EXPECT_LE(longWord.size().width, 50);
}

TEST(TextLayout, LineLimitsHeightBoundsAndTruncation)
{
    Font font = Font::systemFontOfSize(13);
    std::string text = repeat("中文", 20);
    // A height bound keeps only lines that fit whole, so 3.5 line heights give 3 lines. The first
    // line is the exception: a bound of 3 points still leaves one.
    struct Case {
        const char* name;
        LineBreakMode mode;
        int numberOfLines;
        double boundHeight;
        int expectedLines;
    } cases[] = {
        { "any number", LineBreakMode::WordWrap, 0, TextLayout::unbounded, 6 },
        { "two lines", LineBreakMode::WordWrap, 2, TextLayout::unbounded, 2 },
        { "height for three and a half", LineBreakMode::WordWrap, 0, font.lineHeight() * 3.5, 3 },
        { "height below one line", LineBreakMode::CharWrap, 0, 3, 1 },
        { "truncating tail, one line", LineBreakMode::TruncatingTail, 1, TextLayout::unbounded, 1 },
        { "truncating tail, three lines", LineBreakMode::TruncatingTail, 3, TextLayout::unbounded, 3 },
        { "truncating middle by height", LineBreakMode::TruncatingMiddle, 0, font.lineHeight() * 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.font = font;
        style.lineBreakMode = c.mode;
        style.numberOfLines = c.numberOfLines;
        TextLayout layout(text, style, { 100, c.boundHeight });
        EXPECT_EQ(layout.lineCount(), c.expectedLines);
        EXPECT_NEAR(layout.size().height, c.expectedLines * font.lineHeight(), 0.01);
        // The whole text needs 6 lines, so a smaller count means text was left out. The flag
        // reports this for the wrapping modes as well as the truncating ones.
        EXPECT_EQ(layout.isTruncated(), c.expectedLines < 6);
    }

    TextStyle tail;
    tail.font = font;
    tail.lineBreakMode = LineBreakMode::TruncatingTail;
    tail.numberOfLines = 1;
    EXPECT_FALSE(TextLayout("短", tail, { 100, TextLayout::unbounded }).isTruncated());
}

TEST(TextLayout, TruncationMarksParagraphsLeftOut)
{
    Font font = Font::systemFontOfSize(20);
    TextStyle style;
    style.font = font;
    style.lineBreakMode = LineBreakMode::TruncatingTail;
    style.numberOfLines = 2;
    // The ellipsis is measured in the same font, so the expected widths below do not depend on a
    // fixed number for it.
    double ellipsis = TextLayout::measure("\u2026", font).width;
    // At 20 points a line of three Han characters is 60 wide. The long paragraph has 13
    // characters, 260 points, and must be cut to 100; since the cut falls between characters, the
    // tolerance of 20 allows for up to one em left unfilled.
    struct Case {
        const char* text;
        double width;
        int lines;
        double expectedWidth;
        double tolerance;
    } cases[] = {
        // The second line is the whole second paragraph, and an ellipsis says the third is cut.
        { "第一行\n第二行\n第三行", 200, 2, 60 + ellipsis, 0.01 },
        // A long second paragraph is cut to the width, ending in the ellipsis.
        { "第一\n第二行很长很长很长很长很长\n第三", 100, 2, 100, 20 },
        // Everything fits: nothing is added.
        { "第一行\n第二行", 200, 2, 60, 0.01 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayout layout(c.text, style, { c.width, TextLayout::unbounded });
        EXPECT_EQ(layout.lineCount(), c.lines);
        EXPECT_NEAR(layout.size().height, 2 * font.lineHeight(), 0.01);
        // This closes the upper side of the tolerance below: the long case may be 80 to 100 wide,
        // but not more.
        EXPECT_LE(layout.size().width, c.width);
        EXPECT_NEAR(layout.size().width, c.expectedWidth, c.tolerance);
        // Only the texts with a third paragraph contain this string, and two lines cannot show
        // that paragraph, so finding it tells which cases must be truncated.
        EXPECT_EQ(layout.isTruncated(), std::string_view(c.text).find("第三") != std::string_view::npos);
    }

    // The first paragraph fits the width in full, yet it still gets an ellipsis, because the
    // second paragraph is left out.
    style.numberOfLines = 1;
    TextLayout single("第一行\n第二行", style, { 200, TextLayout::unbounded });
    EXPECT_EQ(single.lineCount(), 1);
    EXPECT_TRUE(single.isTruncated());
    EXPECT_NEAR(single.size().width, 60 + ellipsis, 0.01);
    EXPECT_NEAR(single.size().height, font.lineHeight(), 0.01);
    EXPECT_FALSE(inkBounds(drawText(single, { 200, 40 })).empty());
}

TEST(TextLayout, LineSpacingAndEmptyText)
{
    Font font = Font::systemFontOfSize(14);
    TextStyle style;
    style.font = font;
    style.lineSpacing = 5;
    TextLayout spaced("一\n二\n三", style);
    EXPECT_EQ(spaced.lineCount(), 3);
    // Spacing goes between lines and not after the last one: three lines have two gaps, which add
    // 10 points.
    EXPECT_NEAR(spaced.size().height, 3 * font.lineHeight() + 2 * 5, 0.01);

    TextLayout empty("", style);
    EXPECT_EQ(empty.size().width, 0);
    // Empty text counts as one line of zero width: it keeps the line height and gets no spacing.
    EXPECT_DOUBLE_EQ(empty.size().height, font.lineHeight());
    EXPECT_EQ(empty.lineCount(), 1);

    // Broken UTF-8 from outside is laid out with replacement characters, not cut off.
    TextLayout broken(std::string("ab\xff\xfe"
                                  "cd"),
        style);
    // The literal above is split after \xfe because c and d are hex digits and would otherwise be
    // read as part of the escape.
    EXPECT_GT(broken.size().width, TextLayout("abcd", style).size().width);
}

TEST(TextLayout, DrawnTextIsAlignedWithinTheRectangle)
{
    TextStyle style;
    style.font = Font::systemFontOfSize(20);
    style.color = Color::redColor();
    Size size { 200, 30 };
    // The two characters are 40 points wide, so in 200 points the left edge is 0, (200 - 40) / 2 =
    // 80 or 200 - 40 = 160. The layouts have no width bound of their own; the alignment takes
    // effect in the rectangle they are drawn into.
    struct Case {
        TextAlignment alignment;
        int expectedLeft;
    } cases[] = { { TextAlignment::Left, 0 }, { TextAlignment::Center, 80 }, { TextAlignment::Right, 160 } };
    for (const auto& c : cases) {
        style.alignment = c.alignment;
        TextLayout layout("中文", style);
        InkBounds ink = inkBounds(drawText(layout, size, 2));
        ASSERT_FALSE(ink.empty());
        // Ink of a Han character sits within its em square, a point or two in from the edges.
        EXPECT_NEAR(ink.minX / 2.0, c.expectedLeft, 3);
        EXPECT_NEAR(ink.maxX / 2.0, c.expectedLeft + 40, 3);
        EXPECT_LT(ink.maxY / 2.0, layout.size().height);
    }

    style.alignment = TextAlignment::Left;
    style.color = Color::redColor().withAlpha(0);
    EXPECT_TRUE(inkBounds(drawText(TextLayout("中文", style), size)).empty()) << "a clear colour draws nothing";
}

TEST(TextLayout, AttributedRunsChangeFontsAndColours)
{
    TextStyle style;
    style.font = Font::systemFontOfSize(13);
    AttributedString text("小大");
    // The range is given in bytes: it starts at 3 and is 3 long, which is exactly the second
    // character.
    text.addAttributes(3, 3, { Font::systemFontOfSize(26), Color::blueColor(), std::nullopt });
    TextLayout layout(text, style);
    EXPECT_NEAR(layout.size().width, 13 + 26, 0.01);
    // The tallest run sets the height of the whole line.
    EXPECT_NEAR(layout.size().height, Font::systemFontOfSize(26).lineHeight(), 0.01);
    Image image = drawText(layout, { 60, 40 });
    bool sawBlue = false, sawBlack = false;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Color c = image.pixelColor(x, y);
            // At scale 1 a pixel is a point, so x = 13 separates the first character from the
            // second. The 0.9 limits pick solid parts of the strokes rather than blended edges.
            // The first character has no attributes and must show the style's default black.
            if (c.alpha > 0.9 && c.blue > 0.9 && x >= 13)
                sawBlue = true;
            if (c.alpha > 0.9 && c.blue < 0.1 && x < 13)
                sawBlack = true;
        }
    }
    EXPECT_TRUE(sawBlue);
    EXPECT_TRUE(sawBlack);
}

TEST(TextLayout, EmojiAreDrawnInColour)
{
    TextStyle style;
    style.font = Font::systemFontOfSize(30);
    TextLayout layout("笑\xf0\x9f\x98\x80", style); // U+1F600
    // The Han character takes 30 points, so the emoji has to add more than 20.
    EXPECT_GT(layout.size().width, 30 + 20);
    Image image = drawText(layout, { 100, 50 });
    int yellow = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        // Starting at 30 skips the Han character, so only the emoji's pixels are counted.
        for (int x = 30; x < image.pixelWidth(); ++x) {
            Color c = image.pixelColor(x, y);
            // High red and green with little blue is yellow; a glyph filled with the default black
            // text colour would never pass.
            if (c.alpha > 0.5 && c.red > 0.8 && c.green > 0.6 && c.blue < 0.3)
                ++yellow;
        }
    }
    EXPECT_GT(yellow, 100);
}

TEST(TextLayout, DigitsAndPunctuationComeFromTheTextFontNotTheEmojiFont)
{
    // Digits have glyphs in the emoji font too, a full em wide; in the text font they are narrow.
    TextStyle style;
    style.font = Font::systemFontOfSize(20);
    for (const char* text : { "0123456789", "09:30 12.5", "#*0" }) {
        TextLayout layout(text, style);
        // The texts are ASCII, so strlen gives the number of characters. Ten of them may take less
        // than 10 * 20 * 0.7 = 140 points, while glyphs a full em wide would take 200.
        EXPECT_LT(layout.size().width, std::strlen(text) * 20 * 0.7) << text;
    }
}

TEST(TextLayout, IconFontDrawsItsGlyphsAsIcons)
{
    TextStyle style;
    style.font = *Font::fontWithName("icomoon", 18);
    TextLayout collapsed("\xee\x80\x83", style); // U+E603
    // An icon is one em wide, so its width equals the point size.
    EXPECT_NEAR(collapsed.size().width, 18, 0.01);
    EXPECT_FALSE(inkBounds(drawText(collapsed, { 30, 30 })).empty());

    TextLayout withName("\xee\x80\x82  分组", style);
    // The spaces and Han characters after the icon must measure as they do in the system font of
    // the same size, so the total is the icon's 18 points plus their width.
    EXPECT_NEAR(withName.size().width, 18 + TextLayout::measure("  分组", Font::systemFontOfSize(18)).width, 0.01);
}

TEST(TextLayout, ThreadsLayOutAndDrawAtTheSameTime)
{
    // Photos get their watermark off the main thread while the screen lays out its rows.
    std::string text = repeat("水印文字 watermark ", 8);
    TextStyle style;
    style.font = Font::systemFontOfSize(15);
    // Computed before any thread starts, so it is a reference from a layout made with nothing else
    // running.
    Size expected = TextLayout(text, style, { 120, TextLayout::unbounded }).size();
    std::vector<std::thread> threads;
    std::atomic<int> mismatches { 0 };
    for (int t = 0; t < 4; ++t) {
        // The threads share the text, the style and the expected size, which they only read, and
        // the counter, which is atomic. Each round makes its own layout and bitmap.
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                TextLayout layout(text, style, { 120, TextLayout::unbounded });
                if (layout.size() != expected)
                    ++mismatches;
                // The drawn pixels are not compared; drawing is here so that it overlaps with
                // layout and drawing in the other threads.
                BitmapContext bitmap({ 120, 200 }, 2);
                bitmap.context().drawText(layout, { 0, 0, 120, 200 });
            }
        });
    }
    // Every thread must be joined before the counter is read and before the locals captured by
    // reference go away; destroying a std::thread that is still joinable ends the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
