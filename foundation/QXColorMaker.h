#pragma once

#include "platform/gfx/Color.h"

#include <string_view>

// The application's palette: every named colour of the screens, one class operation per colour, and
// the parser of hexadecimal colour texts. Each named colour takes the alpha it is drawn with; a few
// are fixed at their own alpha.
class QXColorMaker {
public:
    QXColorMaker() = delete;

    static qx::Color gray171717WithAlpha(double alpha);
    static qx::Color gray5D5D5DWithAlpha(double alpha);
    static qx::Color grayA3A3A3WithAlpha(double alpha);
    static qx::Color grayEFEFF4WithAlpha(double alpha);
    // The value is #F5F5F7: the blue is 247, whatever the name says.
    static qx::Color grayF5F5F5WithAlpha(double alpha);
    static qx::Color grayD9D9D9WithAlpha(double alpha);
    static qx::Color gray999999WithAlpha(double alpha);
    static qx::Color gray4E4E4EWithAlpha(double alpha);
    static qx::Color grayA0A0A0WithAlpha(double alpha);
    static qx::Color redFF3B30WithAlpha(double alpha);
    static qx::Color redF25D5DWithAlpha(double alpha);
    static qx::Color orangeFF5A12WithAlpha(double alpha);
    // The platform's standard orange, opaque: the name's hex value and the alpha are not used.
    static qx::Color orangeFF5E5EWithAlpha(double alpha);
    // Always at the single-precision 0.9, whatever alpha is asked for.
    static qx::Color yellowFFFBDEWithAlpha(double alpha);
    static qx::Color green009c63WithAlpha(double alpha);
    static qx::Color green6BD29FWithAlpha(double alpha);
    static qx::Color green008756WithAlpha(double alpha);
    static qx::Color greenD6EFE2WithAlpha(double alpha);
    static qx::Color green7DB488WithAlpha(double alpha);
    static qx::Color green3A6746WithAlpha(double alpha);
    static qx::Color greenC0F38BWithAlpha(double alpha);
    // Always opaque.
    static qx::Color greenE7FFF3WithAlpha(double alpha);
    // A neutral grey despite its name; always opaque.
    static qx::Color greenF7F7F7WithAlpha(double alpha);
    static qx::Color redF05A5AWithAlpha(double alpha);
    static qx::Color orangeF77E59WithAlpha(double alpha);
    static qx::Color yellowFFB909WithAlpha(double alpha);
    static qx::Color green71C22AWithAlpha(double alpha);
    static qx::Color cyan54C8CFWithAlpha(double alpha);
    static qx::Color blue596FD7WithAlpha(double alpha);
    static qx::Color purple8E74BDWithAlpha(double alpha);
    static qx::Color green29926BWithAlpha(double alpha);

    // A colour text of six hexadecimal digits, after "0x", "0X" and "#" are removed wherever they
    // stand. Five characters or fewer give the clear colour; characters after the sixth are ignored.
    // A pair that holds a character which is no digit gives 0 for that component.
    static qx::Color colorWithRGBValue(std::string_view text, double alpha);
};
