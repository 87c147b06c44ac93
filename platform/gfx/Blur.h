#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

#include <optional>

namespace qx {

// Softens images the way frosted backgrounds do: a Gaussian approximated by repeated box blurs.
class Blur {
public:
    // radius is in points; each iteration is one box blur pass over rows and columns. A tint is
    // laid over the result. A radius of 0 or less gives the image back unblurred (tinted if asked).
    static Image blurredImage(const Image&, double radius, int iterations = 3, std::optional<Color> tint = std::nullopt);

    // Blurs premultiplied ARGB32 pixels in place; radius in pixels.
    static void blurPixels(unsigned char* pixels, int width, int height, int stride, int radius, int iterations);
};

} // namespace qx
