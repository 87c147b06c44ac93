/*
 * Draws a string of digits as a small PNG in memory with cairo, and makes such strings from the
 * caller's random generator. The picture is built in layers, background, noise lines and then
 * digits, so later strokes cover earlier ones. The encoded bytes come back through a write
 * callback that appends to a string. Both public functions advance the generator they are given
 * and keep no state of their own.
 */
#include "devserver/CaptchaImage.h"

#include <cairo.h>
#include <memory>

namespace devserver {

namespace {

constexpr char alphabet[] = "0123456789";

// The digits are drawn as seven-segment strokes rather than with a font: font libraries keep caches
// for the life of the process, which leak checkers of the tests that start this server would report.
// Segments a to g, one bit each: top, top right, bottom right, bottom, bottom left, top left, middle.
constexpr uint8_t segmentsOfDigit[] = { 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F };

// Strokes with the colour, width and line cap already set on the context, from its current origin.
// The digit must be '0' to '9', as it indexes the table unchecked; png() tests that first.
void drawDigit(cairo_t* cr, char digit, double width, double height)
{
    const double segments[7][4] = {
        { 0, 0, width, 0 },
        { width, 0, width, height / 2 },
        { width, height / 2, width, height },
        { 0, height, width, height },
        { 0, height / 2, 0, height },
        { 0, 0, 0, height / 2 },
        { 0, height / 2, width, height / 2 },
    };
    uint8_t bits = segmentsOfDigit[digit - '0'];
    for (int segment = 0; segment < 7; ++segment) {
        if (bits & (1 << segment)) {
            cairo_move_to(cr, segments[segment][0], segments[segment][1]);
            cairo_line_to(cr, segments[segment][2], segments[segment][3]);
        }
    }
    cairo_stroke(cr);
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct CaptchaSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct CaptchaContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

} // namespace

std::string CaptchaImage::randomText(std::mt19937_64& random, size_t length)
{
    // Both bounds are inclusive and sizeof counts the closing NUL: 11 - 2 gives 9, the index of
    // the last digit.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text.push_back(alphabet[pick(random)]);
    return text;
}

std::string CaptchaImage::png(const std::string& text, std::mt19937_64& random)
{
    constexpr int width = 160;
    constexpr int height = 60;
    std::unique_ptr<cairo_surface_t, CaptchaSurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    std::unique_ptr<cairo_t, CaptchaContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    std::uniform_real_distribution<double> unit(0, 1);

    cairo_set_source_rgb(cr, 0.95, 0.96, 0.93);
    cairo_paint(cr);

    for (int i = 0; i < 6; ++i) {
        cairo_set_source_rgb(cr, 0.4 + 0.4 * unit(random), 0.4 + 0.4 * unit(random), 0.4 + 0.4 * unit(random));
        cairo_set_line_width(cr, 1 + unit(random));
        cairo_move_to(cr, unit(random) * width, unit(random) * height);
        cairo_line_to(cr, unit(random) * width, unit(random) * height);
        cairo_stroke(cr);
    }

    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Four digits get 140 / 4 = 35 pixels each and start at x 16, 51, 86 and 121. The 1 for an
    // empty text only avoids dividing by zero.
    double advance = double(width - 20) / double(text.empty() ? 1 : text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the save and restore, each digit's shift and tilt would add to those of the
        // digits before it.
        cairo_save(cr);
        cairo_translate(cr, 16 + advance * double(i), 12 + 6 * (unit(random) - 0.5));
        cairo_rotate(cr, 0.3 * (unit(random) - 0.5));
        cairo_set_source_rgb(cr, 0.6 * unit(random), 0.3 * unit(random), 0.5 * unit(random));
        if (text[i] >= '0' && text[i] <= '9')
            drawDigit(cr, text[i], 18, 34);
        cairo_restore(cr);
    }

    cairo_surface_flush(surface.get());
    std::string bytes;
    // A surface that could not be created reports its error here, so that failure gives the empty
    // string too.
    if (cairo_surface_write_to_png_stream(surface.get(), appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        return {};
    return bytes;
}

} // namespace devserver
