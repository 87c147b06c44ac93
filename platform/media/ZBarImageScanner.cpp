/*
 * Finds codes in a picture by turning it into grey bytes and passing them, with the collected
 * settings, to a scanning function from a separately loaded module. The settings are only recorded
 * until then, so the scanner can be configured without loading the module. Results come back one
 * at a time through a callback that fills the returned list. A picture that cannot be scanned and
 * a module that cannot be loaded both give an empty list.
 */
#include "platform/media/ZBarImageScanner.h"

#include "platform/base/Log.h"
#include "platform/gfx/Image.h"
#include "platform/media/ZBarScanModule.h"
#include "platform/runtime/SharedModule.h"

#include <cairo.h>
#include <cstdint>

namespace qx {

void ZBarImageScanner::setSymbology(int symbology, int config, int value)
{
    m_settings.push_back({ symbology, config, value });
}

int ZBarImageScanner::configFor(int symbology, int config) const
{
    int value = -1;
    // The whole list is walked so that the last match wins. A setting made for all symbologies is
    // not considered: after only (0, 0, 0), asking for 64 still gives -1.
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
    // Cairo requires a flush before the pixels are read directly, so that pending drawing has
    // reached memory.
    cairo_surface_t* surface = image.platformSurface();
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, in bytes, because cairo may pad them beyond width times four.
        auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = row[x];
            unsigned alpha = pixel >> 24;
            unsigned red = (pixel >> 16) & 0xff;
            unsigned green = (pixel >> 8) & 0xff;
            unsigned blue = pixel & 0xff;
            // Premultiplied colour over white: colour + (255 - alpha).
            unsigned luma = (red * 299 + green * 587 + blue * 114) / 1000 + (255 - alpha);
            // Half-transparent black, alpha 128, gives 0 + 127 = 127. The cap matters only for
            // pixels whose colour exceeds their alpha, which would otherwise wrap round to dark.
            grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = static_cast<uint8_t>(luma > 255 ? 255 : luma);
        }
    }
    return grey;
}

} // namespace

std::vector<ZBarSymbol> ZBarImageScanner::scanImage(const Image& image) const
{
    std::vector<ZBarSymbol> symbols;
    // Only image surfaces let their pixels be read directly; other kinds are answered like the
    // null image.
    if (image.isNull() || cairo_surface_get_type(image.platformSurface()) != CAIRO_SURFACE_TYPE_IMAGE)
        return symbols;
    std::vector<uint8_t> grey = greyPixels(image);
    if (grey.empty())
        return symbols;

    // zbar is loaded with the first picture scanned.
    static QXZBarScanGrey scanGrey = [] {
        auto* module = SharedModule::load("qx_zbar");
        return module ? module->function<QXZBarScanGrey>("qx_zbar_scan_grey") : nullptr;
    }();
    // The lookup runs once per process and its result is kept, so after a failure each later scan
    // logs this and finds nothing.
    if (!scanGrey) {
        Log::error("code scanner: the scanning module cannot be loaded");
        return symbols;
    }
    // Settings are flattened to three ints each, in the order given, while the count passed on is
    // of settings: two of them make six ints and a count of 2.
    std::vector<int> settings;
    for (auto& setting : m_settings)
        settings.insert(settings.end(), { setting.symbology, setting.config, setting.value });
    scanGrey(grey.data(), static_cast<unsigned>(image.pixelWidth()), static_cast<unsigned>(image.pixelHeight()), settings.data(),
        m_settings.size(),
        [](void* context, int type, const char* name, const char* data, size_t length) {
            // The text is built with its length, so codes that hold zero bytes survive whole. Null
            // pointers become empty texts.
            static_cast<std::vector<ZBarSymbol>*>(context)->push_back(
                { type, name ? name : "", std::string(data ? data : "", data ? length : 0) });
        },
        &symbols);
    return symbols;
}

} // namespace qx
