// The SVG module: librsvg is linked here only (see SvgModule.h).

#include "platform/gfx/SvgModule.h"

#include <cstdio>
#include <librsvg/rsvg.h>

namespace {

// Takes over the GError and frees it even when the caller gave no buffer. A message too long for
// the buffer is cut, still ended by a zero.
void writeError(char* error, size_t errorSize, const char* prefix, GError* gerror)
{
    if (error && errorSize > 0)
        std::snprintf(error, errorSize, "%s%s", prefix, gerror ? gerror->message : "unknown error");
    if (gerror)
        g_error_free(gerror);
}

// The handle returned is a reference the caller owns and gives back through closeDocument.
void* openDocument(const unsigned char* bytes, size_t length, double* width, double* height, char* error, size_t errorSize)
{
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(bytes, length, &gerror);
    if (!handle) {
        writeError(error, errorSize, "", gerror);
        return nullptr;
    }
    *width = 0;
    *height = 0;
    // Without a size in fixed units, the logical rectangle of the whole document (null element id)
    // stands in; if that fails too, both sizes stay 0.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, width, height)) {
        RsvgRectangle ink, logical;
        if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr)) {
            *width = logical.width;
            *height = logical.height;
        }
    }
    return handle;
}

int renderDocument(void* document, cairo_t* context, double x, double y, double width, double height, char* error, size_t errorSize)
{
    RsvgRectangle viewport { x, y, width, height };
    GError* gerror = nullptr;
    // With no error buffer no GError is requested, so none is left to free.
    if (rsvg_handle_render_document(static_cast<RsvgHandle*>(document), context, &viewport, error ? &gerror : nullptr))
        return 1;
    writeError(error, errorSize, "", gerror);
    return 0;
}

void closeDocument(void* document)
{
    g_object_unref(static_cast<RsvgHandle*>(document));
}

const QXSvgFunctions functions { openDocument, renderDocument, closeDocument };

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by name.
extern "C" [[gnu::visibility("default")]] const QXSvgFunctions* qx_svg_functions()
{
    return &functions;
}
