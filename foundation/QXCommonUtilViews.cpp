#include "foundation/QXCommonUtil.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace {

// A snapshot of the image stretched to the width through an image view, as the platform draws it.
qx::Image stretchedSnapshot(const qx::Image& image, int leftCapWidth, double width)
{
    auto imageView = std::make_shared<qx::ImageView>(qx::Rect(0, 0, width, image.size().height));
    imageView->setOpaque(false);
    imageView->setBackgroundColor(qx::Color::clearColor());
    imageView->setImage(image.stretchableImage(leftCapWidth, 0));
    return QXCommonUtil::imageWithViewPrintScreen(imageView.get());
}

} // namespace

qx::Image QXCommonUtil::imageWithViewPrintScreen(qx::View* view)
{
    if (!view)
        return {};
    double scale = qx::Screen::mainScreen().scale();
    qx::Image contents = qx::Renderer::imageOfView(*view, scale);
    if (!view->isOpaque() || contents.isNull())
        return contents;
    // An opaque view promises to cover every pixel; what it leaves uncovered comes out black.
    qx::BitmapContext bitmap(view->bounds().size, scale, true);
    if (!bitmap.isValid())
        return contents;
    bitmap.context().drawImage(contents, qx::Rect({}, view->bounds().size));
    return bitmap.makeImage();
}

qx::Image QXCommonUtil::image(const qx::Image& image, double doubleSideStretchToLength)
{
    double length = doubleSideStretchToLength;
    double width = image.size().width;
    if (image.isNull() || length <= width)
        return image;
    double d = (length - width) * 0.5;
    qx::Image half = stretchedSnapshot(image, static_cast<int>(width * 0.5 - 10), width + d);
    if (half.isNull())
        return image;
    return stretchedSnapshot(half, static_cast<int>(width * 0.5 + 10 + d), length);
}
