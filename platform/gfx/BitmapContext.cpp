#include "platform/gfx/BitmapContext.h"

#include "platform/gfx/ImageSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

    // The point size times the scale, rounded up so that a 0.5-point size still gives a pixel; at a
    // fractional scale (1.65) rounded to the nearest whole pixel, at least one, as the renderer moves
    // view edges to whole pixels there, so a screen of 568 points is 937 pixels high with no
    // part-covered last row.
    int devicePixelsFor(double points, double scale)
    {
        double pixels = points * scale;
        double rounded = std::round(pixels);
        if (std::abs(pixels - rounded) < 1e-6)
            return static_cast<int>(rounded);
        if (std::abs(scale - std::round(scale)) > 1e-9)
            return std::max(1, static_cast<int>(rounded));
        return static_cast<int>(std::ceil(pixels));
    }

} // namespace

BitmapContext::BitmapContext(Size size, double scale, bool opaque)
    : m_size(size)
    , m_scale(scale > 0 && std::isfinite(scale) ? scale : 1.0)
{
    long long width = 0, height = 0;
    if (!size.isEmpty() && std::isfinite(size.width) && std::isfinite(size.height)
        && size.width * m_scale <= 32767 && size.height * m_scale <= 32767) {
        width = devicePixelsFor(size.width, m_scale);
        height = devicePixelsFor(size.height, m_scale);
    }
    if (width > 0 && height > 0 && width * height <= 64LL * 1024 * 1024) {
        m_surface = createImageSurface(static_cast<int>(width), static_cast<int>(height));
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
        }
    }
    // An invalid context still hands out a working GraphicsContext, over a 1-pixel scratch
    // surface, so callers need not check before drawing.
    cairo_surface_t* target = m_surface ? m_surface : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(target);
    if (m_surface && opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, m_scale, m_scale);
    m_context = std::make_unique<GraphicsContext>(cr);
    cairo_destroy(cr);
    if (!m_surface)
        cairo_surface_destroy(target);
}

BitmapContext::~BitmapContext()
{
    m_context.reset();
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

bool BitmapContext::isValid() const
{
    return m_surface;
}

Image BitmapContext::makeImage() const
{
    if (!m_surface)
        return {};
    cairo_surface_flush(m_surface);
    // The image keeps a copy, so drawing that continues here does not reach it.
    int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image = Image::fromPlatformSurface(copy, m_scale);
    cairo_surface_destroy(copy);
    return image;
}

Image BitmapContext::takeImage() &&
{
    if (!m_surface)
        return {};
    // The drawing context lets go of the surface, so nothing can draw on the image's pixels; later
    // drawing goes to a 1-pixel scratch surface, as an invalid context's does.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    m_context = std::make_unique<GraphicsContext>(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    Image image = Image::fromPlatformSurface(m_surface, m_scale);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    return image;
}

} // namespace qx
