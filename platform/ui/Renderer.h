#pragma once

#include "platform/gfx/Image.h"

#include <filesystem>

namespace qx {

class GraphicsContext;
class View;

// Draws a view tree: for each view its shadow, background, own drawing, subviews and border, in
// that order, clipped to its (rounded) bounds when it clips, at its alpha, through its transform.
// Hidden views and views of no alpha draw nothing.
class Renderer {
public:
    // Draws the view's contents and subviews into the context, whose user space is taken to be the
    // view's bounds coordinates. The view's own centre and transform do not apply.
    static void renderContents(View&, GraphicsContext&);
    // Draws a subview placed in its superview's bounds coordinates (the context's user space).
    static void renderSubview(View&, GraphicsContext&);

    // The view as an image of its bounds' size at a scale (0: the screen's scale).
    static Image imageOfView(View&, double scale = 0);
    // A PNG snapshot of the view (a window, usually); false when it could not be written.
    static bool writeSnapshot(View&, const std::filesystem::path&, double scale = 0);
};

} // namespace qx
