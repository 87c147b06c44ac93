#include "platform/gfx/Blur.h"

#include "platform/gfx/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qx {

namespace {

    // One horizontal box pass over a row of four-channel pixels, with the edge pixels repeated beyond
    // the ends so that the borders do not darken.
    // Division by the window as a multiplication: the passes divide once per channel of every pixel.
    struct Divider {
        explicit Divider(int window)
            : multiplier(((std::uint64_t { 1 } << 32) + window / 2) / window)
        {
        }
        std::uint8_t operator()(int sum) const { return static_cast<std::uint8_t>((sum * multiplier + (std::uint64_t { 1 } << 31)) >> 32); }
        std::uint64_t multiplier;
    };

    void boxRow(const std::uint8_t* in, std::uint8_t* out, int count, int radius)
    {
        Divider divide(2 * radius + 1);
        int sums[4] = { 0, 0, 0, 0 };
        for (int i = -radius; i <= radius; ++i) {
            const std::uint8_t* p = in + std::clamp(i, 0, count - 1) * 4;
            for (int c = 0; c < 4; ++c)
                sums[c] += p[c];
        }
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] = divide(sums[c]);
            const std::uint8_t* entering = in + std::min(i + radius + 1, count - 1) * 4;
            const std::uint8_t* leaving = in + std::max(i - radius, 0) * 4;
            for (int c = 0; c < 4; ++c)
                sums[c] += entering[c] - leaving[c];
        }
    }

} // namespace

void Blur::blurPixels(unsigned char* pixels, int width, int height, int stride, int radius, int iterations)
{
    if (!pixels || width <= 0 || height <= 0 || radius <= 0 || iterations <= 0)
        return;
    radius = std::min(radius, std::max(width, height));
    Divider divide(2 * radius + 1);
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> line(rowBytes);
    std::vector<std::uint8_t> copy(rowBytes * height);
    std::vector<int> sums(rowBytes);
    auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * stride; };
    for (int pass = 0; pass < iterations; ++pass) {
        for (int y = 0; y < height; ++y) {
            boxRow(row(y), line.data(), width, radius);
            std::copy(line.begin(), line.end(), row(y));
        }
        // The vertical pass walks rows in order with a running sum per column, which keeps memory
        // access sequential; it reads from a copy since it writes rows it will still read.
        for (int y = 0; y < height; ++y)
            std::copy_n(row(y), rowBytes, copy.data() + y * rowBytes);
        auto copyRow = [&](int y) { return copy.data() + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * rowBytes; };
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = -radius; i <= radius; ++i) {
            const std::uint8_t* p = copyRow(i);
            for (std::size_t x = 0; x < rowBytes; ++x)
                sums[x] += p[x];
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* out = row(y);
            for (std::size_t x = 0; x < rowBytes; ++x)
                out[x] = divide(sums[x]);
            const std::uint8_t* entering = copyRow(y + radius + 1);
            const std::uint8_t* leaving = copyRow(y - radius);
            for (std::size_t x = 0; x < rowBytes; ++x)
                sums[x] += entering[x] - leaving[x];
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
