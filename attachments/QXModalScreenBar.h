#pragma once

namespace qx {
class ViewController;
}

// Gives a screen that is presented without a navigation controller its own bar with a close
// button that dismisses it.
void addModalScreenBar(qx::ViewController&);
