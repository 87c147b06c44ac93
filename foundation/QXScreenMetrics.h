#pragma once

#include "platform/gfx/Geometry.h"

namespace qx {
class Value;
}

// What the models that size their rows ask of the screen: its width and how much room a text takes
// in the system font. QXScreenMetrics.cpp, the only file that defines these, asks the view toolkit
// and the text layout; a program without a window (the command-line tools) defines them itself, so
// that the linker takes neither the view toolkit nor the font libraries into it.
class QXScreenMetrics {
public:
    QXScreenMetrics() = delete;

    static double screenWidth();
    // What QXCommonUtil::countSizeWithText gives for the value in the system font of that size.
    static qx::Size textSize(const qx::Value& text, qx::Size bounds, double pointSize);
    // The height of one line of the system font of that size (Font::lineHeight).
    static double lineHeight(double pointSize);
};
