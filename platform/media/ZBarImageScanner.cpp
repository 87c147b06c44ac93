#include "platform/media/ZBarImageScanner.h"

#include "platform/gfx/Image.h"

#include <cairo.h>
#include <cstdint>
#include <memory>
#include <zbar.h>

namespace qx {

void ZBarImageScanner::setSymbology(int symbology, int config, int value)
{
    m_settings.push_back({ symbology, config, value });
}

int ZBarImageScanner::configFor(int symbology, int config) const
{
    int value = -1;
    for (auto& setting : m_settings) {
        if (setting.symbology == symbology && setting.config == config)
            value = setting.value;
    }
    return value;
}

namespace {

// The picture's luminance, one byte a pixel, as zbar's "Y800" format wants it. Pixels are
// premultiplied ARGB; transparent parts count as white, as a code printed on paper would show.
std::vector<uint8_t> greyPixels(const Image& image)
{
    cairo_surface_t* surface = image.platformSurface();
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = row[x];
            unsigned alpha = pixel >> 24;
            unsigned red = (pixel >> 16) & 0xff;
            unsigned green = (pixel >> 8) & 0xff;
            unsigned blue = pixel & 0xff;
            // Premultiplied colour over white: colour + (255 - alpha).
            unsigned luma = (red * 299 + green * 587 + blue * 114) / 1000 + (255 - alpha);
            grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = static_cast<uint8_t>(luma > 255 ? 255 : luma);
        }
    }
    return grey;
}

} // namespace

std::vector<ZBarSymbol> ZBarImageScanner::scanImage(const Image& image) const
{
    std::vector<ZBarSymbol> symbols;
    if (image.isNull() || cairo_surface_get_type(image.platformSurface()) != CAIRO_SURFACE_TYPE_IMAGE)
        return symbols;
    std::vector<uint8_t> grey = greyPixels(image);
    if (grey.empty())
        return symbols;

    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    for (auto& setting : m_settings)
        zbar::zbar_image_scanner_set_config(scanner.get(), static_cast<zbar::zbar_symbol_type_t>(setting.symbology),
            static_cast<zbar::zbar_config_t>(setting.config), setting.value);

    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> zimage(zbar::zbar_image_create(), zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.pixelWidth()), static_cast<unsigned>(image.pixelHeight()));
    // The buffer outlives the zbar image, so zbar is given no clean-up of its own.
    zbar::zbar_image_set_data(zimage.get(), grey.data(), grey.size(), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), zimage.get()) <= 0)
        return symbols;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage.get()); symbol;
         symbol = zbar::zbar_symbol_next(symbol)) {
        zbar::zbar_symbol_type_t type = zbar::zbar_symbol_get_type(symbol);
        const char* data = zbar::zbar_symbol_get_data(symbol);
        unsigned length = zbar::zbar_symbol_get_data_length(symbol);
        symbols.push_back({ static_cast<int>(type), zbar::zbar_get_symbol_name(type), std::string(data ? data : "", data ? length : 0) });
    }
    return symbols;
}

} // namespace qx
