#include "attendance/UIImageRotate.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"

#include <numbers>

using namespace qx;

Image imageRotatedByDegrees(const Image& image, double degrees)
{
    if (image.isNull())
        return image;
    double width = image.pixelWidth();
    double height = image.pixelHeight();
    BitmapContext bitmap(Size(width, height), 1.0);
    if (!bitmap.isValid())
        return Image();
    auto& context = bitmap.context();
    context.translate(width / 2, height / 2);
    context.rotate(degrees * std::numbers::pi / 180);
    context.drawImage(image, Rect(-width / 2, -height / 2, width, height));
    return bitmap.makeImage();
}
