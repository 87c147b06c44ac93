/*
 * Draws an image in the rectangle that imageRect computes from the content mode. Drawing and
 * paintExtent choose the image and its place in the same way, so the area reported covers what is
 * drawn. Changing one without the other could leave parts of an overflowing image unpainted.
 */
#include "platform/ui/ImageView.h"

#include "platform/gfx/GraphicsContext.h"

#include <algorithm>

namespace qx {

ImageView::ImageView()
    : ImageView(Rect())
{
}

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(Image image)
    : ImageView(Rect({ 0, 0 }, image.size()))
{
    m_image = std::move(image);
}

void ImageView::setImage(Image image)
{
    m_image = std::move(image);
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(const Size&) const
{
    // Without an image the fitting size is zero; the size offered is ignored.
    return m_image ? m_image.size() : Size();
}

Rect ImageView::imageRect(ContentMode mode, const Size& size, const Rect& bounds)
{
    double w = size.width;
    double h = size.height;
    double bw = bounds.width();
    double bh = bounds.height();
    // Captures w and h by reference, so the aspect modes get their scaled size. Offsets turn
    // negative when the image is larger than the bounds.
    auto at = [&](double x, double y) { return Rect(bounds.x() + x, bounds.y() + y, w, h); };
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An empty image would divide by zero below.
        if (w <= 0 || h <= 0)
            return bounds;
        // A 200 by 100 image in 100 by 100 bounds fits at scale 0.5, as 100 by 50 placed at (0,
        // 25); it fills at scale 1, placed at (-50, 0).
        double scale = mode == ContentMode::ScaleAspectFit ? std::min(bw / w, bh / h) : std::max(bw / w, bh / h);
        w *= scale;
        h *= scale;
        return at((bw - w) / 2, (bh - h) / 2);
    }
    case ContentMode::Center:
        return at((bw - w) / 2, (bh - h) / 2);
    case ContentMode::Top:
        return at((bw - w) / 2, 0);
    case ContentMode::Bottom:
        return at((bw - w) / 2, bh - h);
    case ContentMode::Left:
        return at(0, (bh - h) / 2);
    case ContentMode::Right:
        return at(bw - w, (bh - h) / 2);
    case ContentMode::TopLeft:
        return at(0, 0);
    case ContentMode::TopRight:
        return at(bw - w, 0);
    case ContentMode::BottomLeft:
        return at(0, bh - h);
    case ContentMode::BottomRight:
        return at(bw - w, bh - h);
    }
    return bounds;
}

Rect ImageView::paintExtent() const
{
    // Without clipping, an aspect fill or a centred large image overflows the bounds.
    const Image& shown = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    Rect extent = View::paintExtent();
    if (!shown)
        return extent;
    // The negative inset widens the area by one on each side.
    return extent.united(imageRect(contentMode(), shown.size(), bounds()).insetBy(-1, -1));
}

void ImageView::draw(GraphicsContext& context, const Rect& rect)
{
    // A highlighted view without a highlighted image shows the normal one.
    const Image& shown = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    if (!shown)
        return;
    // The renderer clips to the bounds when the view asks for it; an aspect fill overflows otherwise,
    // as on the device.
    context.drawImage(shown, imageRect(contentMode(), shown.size(), rect));
}

} // namespace qx
