#pragma once

#include <memory>

namespace qx {
class View;
class ViewController;
}

// The screen the report views present from: the application's current screen, or, where no
// application answers (a screen tested on its own), the front-most screen presented in the window
// of the view that asks, else in the key window.
std::shared_ptr<qx::ViewController> reportCurrentScreen(const qx::View* asking = nullptr);
