#include "foundation/QXCommonUtil.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

#include <cmath>

using qx::BitmapContext;
using qx::Color;
using qx::Font;
using qx::Image;
using qx::Rect;
using qx::Size;
using qx::TextLayout;
using qx::TextStyle;

qx::Size QXCommonUtil::countSizeWithText(const qx::Value& text, qx::Size valueBounds, const qx::Font& textFont)
{
    Size needed = TextLayout::measure(text.description(), textFont, valueBounds, qx::LineBreakMode::WordWrap);
    return { std::ceil(needed.width), std::ceil(needed.height) };
}

// Only the first this many characters of a watermark are drawn: a watermark is a time and a place,
// and a longer text costs seconds of layout and covers the photo.
static constexpr size_t watermarkMaximumCharacters = 200;

qx::Image QXCommonUtil::addText(const qx::Image& image, std::string_view text)
{
    if (image.isNull())
        return {};
    // Cut after the last whole character that fits the bound (UTF-8 continuation bytes start 10).
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > watermarkMaximumCharacters) {
            text = text.substr(0, i);
            break;
        }
    }
    Size size = image.size();
    Font font = Font::systemFontOfSize(70);
    double width = size.width - 80;
    double height = countSizeWithText(qx::Value(std::string(text)), { width, TextLayout::unbounded }, font).height;

    BitmapContext bitmap(size, 1);
    if (!bitmap.isValid())
        return {};
    qx::GraphicsContext& context = bitmap.context();
    context.drawImage(image, Rect({}, size));

    // Drawn into a box h + 10 high, the text keeps only the lines that fit it, as the measured
    // height was taken with word wrapping and character wrapping may need a line more.
    TextStyle style;
    style.font = font;
    style.lineBreakMode = qx::LineBreakMode::CharWrap;
    Rect shadowBox(36, size.height - height - 30, width, height + 10);
    Rect textBox(30, size.height - height - 36, width, height + 10);
    style.color = QXColorMaker::gray171717WithAlpha(0.8);
    context.drawText(TextLayout(text, style, shadowBox.size), shadowBox);
    style.color = Color::whiteColor();
    context.drawText(TextLayout(text, style, textBox.size), textBox);
    return bitmap.makeImage();
}

qx::Image QXCommonUtil::addImage(const qx::Image& image, const qx::Image& addMsakImage, qx::Size withSize)
{
    if (image.isNull())
        return {};
    Size size = image.size();
    BitmapContext bitmap(size, 1);
    if (!bitmap.isValid())
        return {};
    bitmap.context().drawImage(image, Rect({}, size));
    bitmap.context().drawImage(addMsakImage, Rect(size.width - withSize.width, size.height - withSize.height, withSize.width, withSize.height));
    return bitmap.makeImage();
}

qx::Image QXCommonUtil::imageWithColor(const qx::Color& color, qx::Size size)
{
    return Image::solidColor(color, { size.width * 2, size.height * 2 }, 1);
}

qx::Image QXCommonUtil::imageWithBackgroundColor(const qx::Color& color, const qx::Color& textColor, std::string_view text,
    qx::Size size, double textRate)
{
    Size surface { size.width * 2, size.height * 2 };
    BitmapContext bitmap(surface, 1);
    if (!bitmap.isValid())
        return {};
    qx::GraphicsContext& context = bitmap.context();
    context.fillRect(Rect({}, surface), color);
    TextStyle style;
    style.font = Font::systemFontOfSize(surface.height * textRate);
    style.color = textColor;
    style.lineBreakMode = qx::LineBreakMode::CharWrap;
    Size textSize = TextLayout(text, style).size();
    Rect box((surface.width - textSize.width) * 0.5, (surface.height - textSize.height) * 0.5, textSize.width, textSize.height);
    context.drawText(TextLayout(text, style, box.size), box);
    return bitmap.makeImage();
}

qx::Image QXCommonUtil::imageWithImage(const qx::Image& image, qx::Size scaledToSize)
{
    return image.scaledToSize(scaledToSize, 1);
}
