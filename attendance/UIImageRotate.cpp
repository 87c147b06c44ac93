#include "attendance/UIImageRotate.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

#include <numbers>

using namespace qx;

Image imageRotatedByDegrees(const Image& image, double degrees)
{
    if (image.isNull())
        return image;
    // The bitmap keeps every pixel of the source, at the screen's scale: a pixel of the picture is
    // a pixel of the screen, as on a phone, and not a point.
    double scale = Screen::mainScreen().scale();
    double width = image.pixelWidth() / scale;
    double height = image.pixelHeight() / scale;
    BitmapContext bitmap(Size(width, height), scale);
    if (!bitmap.isValid())
        return Image();
    auto& context = bitmap.context();
    context.translate(width / 2, height / 2);
    context.rotate(degrees * std::numbers::pi / 180);
    context.drawImage(image, Rect(-width / 2, -height / 2, width, height));
    return bitmap.makeImage();
}
