/*
 * Draws a scene in memory with Cairo and compresses it to JPEG with TurboJPEG. The picture number
 * picks the palette and shifts the silos and the tower. Drawing must be finished and flushed
 * before the compressor reads the surface's pixels. The deleters release the library handles on
 * each way out, early returns included.
 */
#include "devserver/HeadPicture.h"

#include <cairo.h>
#include <memory>
#include <turbojpeg.h>

namespace devserver {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

struct CompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

struct Palette {
    double sky[3];
    double horizon[3];
    double buildings[3];
};

// Morning, noon, evening and dusk.
constexpr Palette palettes[HeadPicture::count] = {
    { { 0.55, 0.75, 0.95 }, { 0.95, 0.85, 0.70 }, { 0.25, 0.35, 0.45 } },
    { { 0.30, 0.60, 0.95 }, { 0.80, 0.90, 0.98 }, { 0.20, 0.30, 0.35 } },
    { { 0.95, 0.60, 0.35 }, { 0.99, 0.85, 0.55 }, { 0.30, 0.20, 0.25 } },
    { { 0.20, 0.20, 0.45 }, { 0.60, 0.45, 0.60 }, { 0.10, 0.10, 0.18 } },
};

void drawWorks(cairo_t* cr, const Palette& palette, int number)
{
    const double w = HeadPicture::width;
    const double h = HeadPicture::height;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, palette.sky[0], palette.sky[1], palette.sky[2]);
    cairo_pattern_add_color_stop_rgb(sky, 1, palette.horizon[0], palette.horizon[1], palette.horizon[2]);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Silos, a kiln tower with its chimney and long sheds, placed a little differently per picture.
    cairo_set_source_rgb(cr, palette.buildings[0], palette.buildings[1], palette.buildings[2]);
    double shift = 40.0 * number;
    // Silos are 44 wide at a step of 55, which leaves gaps of 11: picture 1 has them at x 100, 155
    // and 210. The arc runs from pi on to 2 pi, which with y pointing down is the upper half
    // circle, a dome on the rectangle.
    for (int silo = 0; silo < 3; ++silo) {
        double x = 60 + shift + silo * 55;
        cairo_rectangle(cr, x, h * 0.45, 44, h * 0.55);
        cairo_arc(cr, x + 22, h * 0.45, 22, 3.14159265, 0);
    }
    // The tower moves half as far as the silos, so they stay apart: in picture 4 the last silo
    // ends at 374 and the tower starts at 410.
    cairo_rectangle(cr, 330 + shift / 2, h * 0.30, 50, h * 0.70);
    cairo_rectangle(cr, 350 + shift / 2, h * 0.12, 12, h * 0.20);
    cairo_rectangle(cr, 0, h * 0.78, w, h * 0.22);
    cairo_rectangle(cr, 420, h * 0.62, 200, h * 0.20);
    cairo_fill(cr);

    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    for (int window = 0; window < 8; ++window)
        cairo_rectangle(cr, 430 + window * 24, h * 0.66, 12, 10);
    cairo_fill(cr);
}

} // namespace

std::string HeadPicture::jpeg(int number)
{
    if (number < 1 || number > count)
        return {};
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        drawWorks(context.get(), palettes[number - 1], number);
    }
    cairo_surface_flush(surface.get());

    std::unique_ptr<void, CompressorDeleter> compressor(tjInitCompress());
    if (!compressor)
        return {};
    // Given a null buffer, TurboJPEG allocates the output itself, so it goes back through tjFree,
    // after a failed compression too; the result is then empty.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Cairo's RGB24 pixels are 32-bit words with the blue byte first on little-endian machines.
    int result = tjCompress2(compressor.get(), cairo_image_surface_get_data(surface.get()), width,
        cairo_image_surface_get_stride(surface.get()), height, TJPF_BGRX, &buffer, &size, TJSAMP_420, 85, 0);
    std::string bytes;
    if (!result)
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    return bytes;
}

} // namespace devserver
