/*
 * Decides which windows of the app count as shown and in what order, and uses that one list for
 * touches, drawing and the fingerprint. Touches search it from the front, drawing goes from the
 * back. Nothing is cached, so each call sees the windows as they are then.
 */
#include "platform/host/WindowStack.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/host/StatusBarPainter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <string>

namespace qx {

std::vector<Window*> WindowStack::visibleWindows()
{
    std::vector<Window*> windows;
    for (auto* window : Window::windows()) {
        if (!window->isHidden() && window->targetAlpha() >= 0.01)
            windows.push_back(window);
    }
    // The sort must be stable: windows of equal level keep the order Window::windows() gives them.
    std::stable_sort(windows.begin(), windows.end(), [](Window* a, Window* b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

Window* WindowStack::windowAt(const Point& point, Point& windowPoint)
{
    auto windows = visibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Point origin = (*it)->frame().origin;
        Point local { point.x - origin.x, point.y - origin.y };
        // A window whose hitTest finds no view lets the touch fall through to the one behind.
        // windowPoint is written only on a hit.
        if ((*it)->hitTest(local)) {
            windowPoint = local;
            return *it;
        }
    }
    return nullptr;
}

void WindowStack::render(GraphicsContext& context)
{
    // Animations are sampled before layout and drawing, so both work with this moment's values.
    Animator::shared().sample();
    for (auto* window : visibleWindows()) {
        window->layoutIfNeeded();
        Renderer::renderSubview(*window, context);
    }
    // The status bar belongs to the phone, above every window of the app.
    StatusBarPainter::paint(context, Screen::mainScreen().size());
}

static void appendFingerprint(std::string& out, View& view)
{
    out += view.description();
    // The bounds' origin moves when a scroll view scrolls, which the description leaves out.
    Rect bounds = view.bounds();
    AffineTransform transform = view.transform();
    out.append(reinterpret_cast<const char*>(&bounds), sizeof bounds);
    out.append(reinterpret_cast<const char*>(&transform), sizeof transform);
    out += view.needsDisplay() ? '!' : '.';
    out += '\n';
    for (auto& subview : view.subviews())
        appendFingerprint(out, *subview);
}

uint64_t WindowStack::fingerprint()
{
    std::string text = StatusBarPainter::stateKey() + '\n';
    for (auto* window : visibleWindows())
        appendFingerprint(text, *window);
    // std::hash promises equal results only within one run of the program, so don't store the
    // value.
    return std::hash<std::string> {}(text);
}

} // namespace qx
