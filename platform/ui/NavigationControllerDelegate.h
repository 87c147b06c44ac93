/*
 * Callbacks that hand over a navigation controller, a screen and an animated flag; their empty
 * bodies let an implementer override just what it needs.
 */
#pragma once

namespace qx {

class NavigationController;
class ViewController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;

    virtual void navigationControllerWillShowViewController(NavigationController&, ViewController&, bool animated) { }
    virtual void navigationControllerDidShowViewController(NavigationController&, ViewController&, bool animated) { }
};

} // namespace qx
