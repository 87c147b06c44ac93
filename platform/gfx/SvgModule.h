#pragma once

// The SVG module (libqx_svg.so), loaded when the first SVG is read, so that a start whose pictures
// were drawn beforehand never loads librsvg and what it links (libxml2, liblzma, cairo's GObject
// layer) nor relocates its tens of thousands of addresses. The module uses nothing of the program.

#include <cstddef>

typedef struct _cairo cairo_t;

extern "C" {

// A document read from SVG bytes with its size in pixels at scale 1 (0 when it states none), or null
// with the reason written into `error` (at most errorSize bytes, ended by a zero).
using QXSvgOpen = void* (*)(const unsigned char* bytes, size_t length, double* width, double* height, char* error, size_t errorSize);
// Draws the whole document into the viewport (x, y, width, height) of the context; nonzero when it
// was drawn, otherwise zero and the reason in `error` when one is given.
using QXSvgRender = int (*)(void* document, cairo_t* context, double x, double y, double width, double height, char* error, size_t errorSize);
using QXSvgClose = void (*)(void* document);

struct QXSvgFunctions {
    QXSvgOpen open;
    QXSvgRender render;
    QXSvgClose close;
};

// The module's exported function that hands out its table.
using QXSvgFunctionsGetter = const QXSvgFunctions* (*)();
}
