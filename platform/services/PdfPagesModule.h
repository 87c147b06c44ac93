#pragma once

// The PDF pages module (libqx_pdf.so), loaded when the first PDF is previewed, so that a run that
// shows none never loads poppler and the many libraries it links. The module uses nothing of the
// program: it hands each page back as rows of 32-bit ARGB pixels in the machine's order, as Cairo
// keeps its images.

extern "C" {

// A drawn page: the page's box in points and its pixels (an opaque page, so nothing premultiplied).
using QXPdfPageDrawn = void (*)(void* context, double boxWidth, double boxHeight, const unsigned char* pixels,
    int pixelWidth, int pixelHeight, int bytesPerRow);

// Draws at most maximumPages pages of the file, each at pixelsPerPoint pixels for every point of
// the given width; a page without a box is skipped. Answers the number of pages the document has,
// or -1 when the file is no readable PDF document (missing, damaged or locked).
using QXPdfDrawPages = int (*)(const char* path, int maximumPages, double width, double pixelsPerPoint,
    QXPdfPageDrawn, void* context);
}
