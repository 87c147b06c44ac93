/*
 * Turns fixed components and hexadecimal texts into platform colours. The named operations return
 * constants and share no state, so they can be called in any order. colorWithRGBValue is the one
 * that computes: it strips the marks, checks the length and converts three digit pairs through the
 * radix conversion of QXCommonUtil.
 */
#include "foundation/QXColorMaker.h"

#include "foundation/QXCommonUtil.h"
#include "platform/base/TextEncoding.h"

#include <string>

using qx::Color;

Color QXColorMaker::gray171717WithAlpha(double alpha)
{
    // The components are the decimal forms of hexadecimal pairs: 0x17 is 23. When a colour is
    // changed, the numbers here decide what is drawn, not the name.
    return Color::fromRGB255(23, 23, 23, alpha);
}

Color QXColorMaker::gray5D5D5DWithAlpha(double alpha)
{
    return Color::fromRGB255(93, 93, 93, alpha);
}

Color QXColorMaker::grayA3A3A3WithAlpha(double alpha)
{
    return Color::fromRGB255(163, 163, 163, alpha);
}

Color QXColorMaker::grayEFEFF4WithAlpha(double alpha)
{
    return Color::fromRGB255(239, 239, 244, alpha);
}

Color QXColorMaker::grayF5F5F5WithAlpha(double alpha)
{
    return Color::fromRGB255(245, 245, 247, alpha);
}

Color QXColorMaker::grayD9D9D9WithAlpha(double alpha)
{
    return Color::fromRGB255(217, 217, 217, alpha);
}

Color QXColorMaker::gray999999WithAlpha(double alpha)
{
    return Color::fromRGB255(153, 153, 153, alpha);
}

Color QXColorMaker::gray4E4E4EWithAlpha(double alpha)
{
    return Color::fromRGB255(78, 78, 78, alpha);
}

Color QXColorMaker::grayA0A0A0WithAlpha(double alpha)
{
    return Color::fromRGB255(160, 160, 160, alpha);
}

Color QXColorMaker::redFF3B30WithAlpha(double alpha)
{
    return Color::fromRGB255(255, 59, 48, alpha);
}

Color QXColorMaker::redF25D5DWithAlpha(double alpha)
{
    return Color::fromRGB255(242, 93, 93, alpha);
}

Color QXColorMaker::orangeFF5A12WithAlpha(double alpha)
{
    return Color::fromRGB255(255, 90, 18, alpha);
}

Color QXColorMaker::orangeFF5E5EWithAlpha(double)
{
    return Color::orangeColor();
}

Color QXColorMaker::yellowFFFBDEWithAlpha(double)
{
    // The float literal widened to double is about 0.89999998, so writing 0.9 here would give a
    // slightly different alpha.
    return Color::fromRGB255(255, 251, 222, double(0.9f));
}

Color QXColorMaker::green009c63WithAlpha(double alpha)
{
    return Color::fromRGB255(0, 156, 99, alpha);
}

Color QXColorMaker::green6BD29FWithAlpha(double alpha)
{
    return Color::fromRGB255(107, 210, 159, alpha);
}

Color QXColorMaker::green008756WithAlpha(double alpha)
{
    return Color::fromRGB255(0, 135, 86, alpha);
}

Color QXColorMaker::greenD6EFE2WithAlpha(double alpha)
{
    return Color::fromRGB255(214, 239, 226, alpha);
}

Color QXColorMaker::green7DB488WithAlpha(double alpha)
{
    return Color::fromRGB255(125, 180, 136, alpha);
}

Color QXColorMaker::green3A6746WithAlpha(double alpha)
{
    return Color::fromRGB255(58, 103, 70, alpha);
}

Color QXColorMaker::greenC0F38BWithAlpha(double alpha)
{
    return Color::fromRGB255(192, 243, 139, alpha);
}

Color QXColorMaker::greenE7FFF3WithAlpha(double)
{
    // The parameter is unnamed because it is ignored: asking for alpha 0 still gives an opaque
    // colour.
    return Color::fromRGB255(231, 255, 243, 1.0);
}

Color QXColorMaker::greenF7F7F7WithAlpha(double)
{
    return Color::fromRGB255(247, 247, 247, 1.0);
}

Color QXColorMaker::redF05A5AWithAlpha(double alpha)
{
    return Color::fromRGB255(240, 90, 90, alpha);
}

Color QXColorMaker::orangeF77E59WithAlpha(double alpha)
{
    return Color::fromRGB255(247, 126, 89, alpha);
}

Color QXColorMaker::yellowFFB909WithAlpha(double alpha)
{
    return Color::fromRGB255(255, 185, 9, alpha);
}

Color QXColorMaker::green71C22AWithAlpha(double alpha)
{
    return Color::fromRGB255(113, 194, 42, alpha);
}

Color QXColorMaker::cyan54C8CFWithAlpha(double alpha)
{
    return Color::fromRGB255(84, 200, 207, alpha);
}

Color QXColorMaker::blue596FD7WithAlpha(double alpha)
{
    return Color::fromRGB255(89, 111, 215, alpha);
}

Color QXColorMaker::purple8E74BDWithAlpha(double alpha)
{
    return Color::fromRGB255(142, 116, 189, alpha);
}

Color QXColorMaker::green29926BWithAlpha(double alpha)
{
    return Color::fromRGB255(41, 146, 107, alpha);
}

Color QXColorMaker::colorWithRGBValue(std::string_view text, double alpha)
{
    std::string digits(text);
    for (std::string_view mark : { "0x", "0X", "#" }) {
        // Each search starts again from the front, so a mark formed by an erasure goes too:
        // "00xx12" becomes "0x12" and then "12".
        for (size_t position; (position = digits.find(mark)) != std::string::npos;)
            digits.erase(position, mark.size());
    }
    // Positions count characters as the platform's strings do (UTF-16 units), not bytes.
    if (qx::TextEncoding::utf16Length(digits) <= 5)
        return Color::clearColor();
    auto component = [&](size_t position) {
        std::string pair = qx::TextEncoding::substringUTF16(digits, position, 2);
        // The conversion answers with decimal text, which is read back as a number: "3B" becomes
        // "59", and 59 / 255 is about 0.231.
        return qx::Value(QXCommonUtil::changeScaleForString(pair, 16, 10)).intValue() / 255.0;
    };
    // Positions 0, 2 and 4 are red, green and blue, so "#FF3B30" gives about 1.0, 0.231 and 0.188.
    // In a text of eight digits the last two are ignored; alpha comes from the parameter alone.
    return Color(component(0), component(2), component(4), alpha);
}
