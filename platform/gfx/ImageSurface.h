#pragma once

// Internal to the drawing layer: the pixel surfaces of images and bitmaps.

#include <cairo.h>

namespace qx {

// A new cleared ARGB32 image surface, or one in an error state as cairo_image_surface_create gives.
// A surface of several megabytes (a screen at scale 2, a full-screen picture) gets memory that the
// kernel may back with 2 MB pages: each 4 KB page is otherwise a fault when first touched, 700 of
// them for a screen, and on a virtual machine a fault costs tens of microseconds.
cairo_surface_t* createImageSurface(int width, int height);

} // namespace qx
