#include "platform/gfx/Blur.h"

#include "platform/gfx/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qx {

namespace {

// One box pass along a line of pixels, with the edge pixels repeated beyond the ends so that the
// borders do not darken.
void boxLine(const std::uint8_t* in, std::uint8_t* out, int count, int step, int radius)
{
    int window = 2 * radius + 1;
    for (int channel = 0; channel < 4; ++channel) {
        auto at = [&](int i) { return in[std::clamp(i, 0, count - 1) * step + channel]; };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            out[i * step + channel] = static_cast<std::uint8_t>((sum + window / 2) / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

} // namespace

void Blur::blurPixels(unsigned char* pixels, int width, int height, int stride, int radius, int iterations)
{
    if (!pixels || width <= 0 || height <= 0 || radius <= 0 || iterations <= 0)
        return;
    radius = std::min(radius, std::max(width, height));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(width, height)) * 4);
    std::vector<std::uint8_t> column(line.size());
    for (int pass = 0; pass < iterations; ++pass) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
            boxLine(row, line.data(), width, 4, radius);
            std::copy(line.begin(), line.begin() + width * 4, row);
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y)
                std::copy_n(pixels + static_cast<std::size_t>(y) * stride + x * 4, 4, column.data() + y * 4);
            boxLine(column.data(), line.data(), height, 4, radius);
            for (int y = 0; y < height; ++y)
                std::copy_n(line.data() + y * 4, 4, pixels + static_cast<std::size_t>(y) * stride + x * 4);
        }
    }
}

Image Blur::blurredImage(const Image& image, double radius, int iterations, std::optional<Color> tint)
{
    if (image.isNull())
        return image;
    int pixelRadius = static_cast<int>(std::lround(std::max(radius, 0.0) * image.scale()));
    if (pixelRadius <= 0 && !tint)
        return image;
    BitmapContext bitmap(image.size(), image.scale());
    if (!bitmap.isValid())
        return {};
    GraphicsContext& context = bitmap.context();
    context.drawImage(image.stretchableImage(0, 0), Point());
    cairo_surface_t* surface = cairo_get_target(context.platformContext());
    cairo_surface_flush(surface);
    Blur::blurPixels(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface), pixelRadius, iterations);
    cairo_surface_mark_dirty(surface);
    if (tint && !tint->isClear()) {
        // The tint lies only where the picture is, so a transparent margin stays transparent.
        cairo_t* cr = context.platformContext();
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    Image result = bitmap.makeImage();
    return result.stretchableImage(image.leftCapWidth(), image.topCapHeight());
}

} // namespace qx
