#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"

#include <memory>

namespace qx {

// An offscreen drawing surface of a size in points at a scale, starting transparent (or black when
// opaque), whose drawing becomes an Image. Pixel sizes are the point sizes times the scale,
// rounded up, so a 0.5-point size still gives a pixel; at a fractional scale, to the nearest pixel.
class BitmapContext {
public:
    BitmapContext(Size, double scale = 1.0, bool opaque = false);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    // False when the size is empty or too large to allocate; drawing then goes nowhere and
    // makeImage() gives the null image.
    bool isValid() const;
    GraphicsContext& context() { return *m_context; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // The drawing so far; later drawing does not change the image.
    Image makeImage() const;
    // The drawing, for a context that is done: the image takes the pixels without a copy, which
    // for a screen is megabytes of memory first touched, and the context is left invalid.
    Image takeImage() &&;

private:
    Size m_size;
    double m_scale;
    cairo_surface_t* m_surface { nullptr };
    std::unique_ptr<GraphicsContext> m_context;
};

} // namespace qx
