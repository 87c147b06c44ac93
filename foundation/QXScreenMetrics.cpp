#include "foundation/QXScreenMetrics.h"

#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

// Only the metrics belong in this file: a program that defines them itself must find no other
// reason to link it.

double QXScreenMetrics::screenWidth()
{
    return qx::Screen::mainScreen().size().width;
}

qx::Size QXScreenMetrics::textSize(const qx::Value& text, qx::Size bounds, double pointSize)
{
    return QXCommonUtil::countSizeWithText(text, bounds, qx::Font::systemFontOfSize(pointSize));
}

double QXScreenMetrics::lineHeight(double pointSize)
{
    return qx::Font::systemFontOfSize(pointSize).lineHeight();
}
