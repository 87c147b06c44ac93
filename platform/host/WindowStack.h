#pragma once

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <vector>

namespace qx {

class GraphicsContext;
class Window;

// The windows on the screen as the hosts see them: stacked by window level, then by age, each
// placed at its frame in screen points. Both hosts draw and deliver touches through it, so a
// scripted run and a desktop window agree on what is in front.
class WindowStack {
public:
    // Windows that are shown, back to front.
    static std::vector<Window*> visibleWindows();
    // The frontmost window with a view that takes touches at the screen point, and the point in
    // that window's coordinates; null when no window takes it.
    static Window* windowAt(const Point& screenPoint, Point& windowPoint);
    // Draws the visible windows, back to front, and the status bar over them into a context whose
    // user space is screen points. Layout that is due runs first, so what is drawn is what the next
    // turn of the loop would show.
    static void render(GraphicsContext&);
    // A fingerprint of everything the drawing depends on that the views record: the trees, their
    // frames, bounds, transforms, alpha, texts, the views marked as needing display and the status
    // bar. Two equal fingerprints mean nothing visible changed in between, unless an animation is
    // running.
    static uint64_t fingerprint();
};

} // namespace qx
