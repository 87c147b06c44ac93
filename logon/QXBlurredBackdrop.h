#pragma once

#include "platform/gfx/Image.h"

#include <memory>

namespace qx {
class View;
class ViewController;
}

// The picture that the small input pages (captcha, add server, try-out accounts) are laid over: the
// application window as it looked when the page was made, blurred. A screen under the page that has
// the own navigation bar gets a grey strip behind the bar's content while the picture is taken, so
// that the bar reads as a dark band through the blur.
class QXBlurredBackdrop {
public:
    QXBlurredBackdrop() = delete;

    // The screen on top of the key window: its root, or what is presented over it, innermost last.
    static std::shared_ptr<qx::ViewController> topViewController();
    // A picture of the key window, taken with the grey strip behind the top screen's own bar.
    static qx::Image snapshotOfWindow();
    // Adds an image view with the picture (at its own size from the origin) and a blur the size of
    // the screen over it to the view.
    static void addBackdrop(qx::View&, const qx::Image&, bool extraLight = false);
};
