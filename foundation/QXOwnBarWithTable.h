#pragma once

#include <memory>

namespace qx {
class ViewController;
}
class QXCustomNavigationBar;

// The own bar of a screen: the one it has, or a new one fitted to it and kept as its bar.
std::shared_ptr<QXCustomNavigationBar> ownBar(qx::ViewController&);

// The own bar and standard table of a screen. The shared screen behaviour gives every own screen
// both as it loads; where that behaviour is not installed (a screen tested on its own) the screen
// builds them here, so it works the same either way.
std::shared_ptr<QXCustomNavigationBar> ownBarWithTable(qx::ViewController&);
