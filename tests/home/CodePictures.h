#pragma once

// Code pictures drawn for the reader tests: QR codes made by libqrencode, and any row of modules.

#include "platform/gfx/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <qrencode.h>

#include <string>
#include <vector>

namespace {

// A picture of black modules on white, each module `scale` pixels wide, with a quiet zone.
inline qx::Image drawModules(const std::vector<std::vector<bool>>& rows, int scale, int quiet)
{
    int width = static_cast<int>(rows.front().size());
    int height = static_cast<int>(rows.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (width + 2 * quiet) * scale, (height + 2 * quiet) * scale);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)])
                cairo_rectangle(cr, (x + quiet) * scale, (y + quiet) * scale, scale, scale);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    qx::Image image = qx::Image::fromPlatformSurface(surface, 1.0);
    cairo_surface_destroy(surface);
    return image;
}

inline qx::Image qrCode(const std::string& text)
{
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    EXPECT_TRUE(code);
    std::vector<std::vector<bool>> rows(static_cast<size_t>(code->width), std::vector<bool>(static_cast<size_t>(code->width)));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = code->data[y * code->width + x] & 1;
    }
    QRcode_free(code);
    return drawModules(rows, 6, 4);
}

} // namespace
