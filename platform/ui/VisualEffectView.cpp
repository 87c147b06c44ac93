/*
 * Draws a frosted panel by changing pixels that are already painted: it finds the view's rectangle
 * in cairo's current target, blurs those bytes in place and fills the tint over them. The result
 * therefore depends on drawing order, as only what was painted before this view gets blurred. The
 * style picks the tint alone, and the blur radius is set separately.
 */
#include "platform/ui/VisualEffectView.h"

#include "platform/gfx/Blur.h"
#include "platform/gfx/GraphicsContext.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace qx {

VisualEffectView::VisualEffectView(BlurEffectStyle style, const Rect& frame)
    : View(frame)
    , m_style(style)
{
    setOpaque(false);
}

Color VisualEffectView::tint() const
{
    switch (m_style) {
    case BlurEffectStyle::Dark:
        return Color::fromWhite(0.11, 0.73);
    case BlurEffectStyle::Light:
        return Color::fromWhite(1, 0.3);
    case BlurEffectStyle::ExtraLight:
        return Color::fromWhite(0.97, 0.82);
    }
    return Color::clearColor();
}

void VisualEffectView::draw(GraphicsContext& context, const Rect& rect)
{
    cairo_t* cr = context.platformContext();
    // Inside a pushed group this is the group's own surface, so the blur sees only what has been
    // drawn into that group.
    cairo_surface_t* target = cr ? cairo_get_group_target(cr) : nullptr;
    if (target && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && m_blurRadius > 0) {
        // The rectangle in the target's pixels; a rotated view blurs its bounding box.
        double xs[4] = { rect.minX(), rect.maxX(), rect.minX(), rect.maxX() };
        double ys[4] = { rect.minY(), rect.minY(), rect.maxY(), rect.maxY() };
        double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
        for (int i = 0; i < 4; ++i) {
            double x = xs[i], y = ys[i];
            cairo_user_to_device(cr, &x, &y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        // Device coordinates become the surface's pixels through its device scale and offset: the
        // window draws into a surface of the display's scale, a transparency group into one offset
        // to its extents.
        double offsetX = 0, offsetY = 0;
        double deviceScaleX = 1, deviceScaleY = 1;
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        cairo_surface_get_device_scale(target, &deviceScaleX, &deviceScaleY);
        int width = cairo_image_surface_get_width(target);
        int height = cairo_image_surface_get_height(target);
        // Rounding outward takes in partly covered pixels: at scale 2 with no offset, edges 10.3
        // and 50.2 become 20 and 101. Clamping keeps the range inside the buffer, and a rectangle
        // wholly outside it comes out empty and is skipped below.
        int x0 = std::clamp(static_cast<int>(std::floor(left * deviceScaleX + offsetX)), 0, width);
        int y0 = std::clamp(static_cast<int>(std::floor(top * deviceScaleY + offsetY)), 0, height);
        int x1 = std::clamp(static_cast<int>(std::ceil(right * deviceScaleX + offsetX)), 0, width);
        int y1 = std::clamp(static_cast<int>(std::ceil(bottom * deviceScaleY + offsetY)), 0, height);
        // The window's frame has no alpha channel (RGB24); its pixels are four bytes as well.
        cairo_format_t format = cairo_image_surface_get_format(target);
        if (x1 > x0 && y1 > y0 && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
            // Cairo requires a flush before its pixels are touched directly, and the dirty mark
            // afterwards so that it does not go on using stale contents.
            cairo_surface_flush(target);
            unsigned char* data = cairo_image_surface_get_data(target);
            int stride = cairo_image_surface_get_stride(target);
            double scale = std::sqrt(std::abs(context.ctm().determinant())) * deviceScaleX;
            // The square root of the determinant is the transform's mean scale, so a radius of 10
            // under a plain transform on a surface of scale 2 becomes 20 pixels. The floor of 1
            // keeps a tiny scale from giving a zero radius.
            int radius = std::max(1, static_cast<int>(std::lround(m_blurRadius * scale)));
            if (data) {
                Blur::blurPixels(data + y0 * stride + x0 * 4, x1 - x0, y1 - y0, stride, radius, 3);
                cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
            }
        }
    }
    context.fillRect(rect, tint());
}

} // namespace qx
