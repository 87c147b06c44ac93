#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qx {

class Window;

// Shows the app in a desktop window. GTK is loaded only by a program that asks for the window
// (initialize), so a headless run never loads it. The window is the phone's screen in points, enlarged by the
// screen's scale where the monitor has room for it; the view tree is drawn whenever it changes.
// The mouse acts as a finger (press, move, lift; the wheel drags what is under the pointer), and
// the keyboard types through GTK's input methods, so Chinese can be typed with the desktop's input
// method; return and backspace are the phone keyboard's return and delete keys. Web views show
// their WebKitGTK pages at the place of the web view in the tree: a page with nothing drawn in
// front of it stands over the drawing, live; one with views drawn in front is drawn with them from
// pictures, in the tree's order, its widget behind the drawing.
//
// The host drives the main run loop from GLib's main loop on the system clock: posts from any
// thread wake GLib, and timers are waited for as GLib timeouts. Minimising the window sends the
// application to the background and restoring it brings it back; closing it ends the application.
class GtkHost {
public:
    struct Options {
        Options() { }
        std::string title { "QXBPM" };
        // The screen in points and its scale; zero keeps what the screen has now.
        Size screenSize;
        double screenScale { 0 };
        // Desktop pixels per point; zero picks the screen's scale, made smaller when the monitor
        // has no room for it.
        double zoom { 0 };
    };

    // Loads the desktop-window module (libqx_gtkhost.so, which links GTK), starts GTK once and makes
    // WebKitGTK the engine of new web views, whose own module is loaded with the first web view;
    // false when the module is missing or there is no display. Main thread only.
    static bool initialize();

    // GTK must have been started. Makes the app's first window and the desktop window, not shown yet.
    explicit GtkHost(Options = Options());
    // Puts back the clock that was in force before the host.
    ~GtkHost();

    GtkHost(const GtkHost&) = delete;
    GtkHost& operator=(const GtkHost&) = delete;

    Window& window() const;
    std::shared_ptr<Window> windowShared() const;
    // Desktop points (GTK's logical pixels) per screen point.
    double zoom() const;
    // Device pixels per screen point: the zoom times the desktop's own scale, as screenshots have it.
    double pixelsPerPoint() const;

    void show();
    // The desktop window's title, first taken from the options.
    void setTitle(const std::string&);
    // Runs GLib's main loop until the window is closed or quit() is called.
    void run();
    void quit();
    // Ends run() when the process is asked to stop (SIGINT from Ctrl+C, SIGTERM, SIGHUP from a closed
    // terminal), so that the caller's ending (the application's termination) still runs.
    void quitOnTerminationSignals();
    bool isOpen() const;

    // Turns GLib's main context until the predicate holds or the real time-out passes; answers
    // whether it held. For tests and tools that wait for the window.
    bool runUntil(const std::function<bool()>&, double timeoutSeconds);

    // For tests and tools: the mouse's button pressed, the mouse moved with the button held, the
    // button released, or the mouse moved with no button held (a release that never came) at a
    // screen point, handed to GTK's event handling as the display server's events are. A press
    // goes to the window that stands in front there (a page's widget, or the drawing of the views);
    // what follows it goes where the press went, as the display server's grab sends it, until that
    // window is gone. A move with no button held goes to what stands in front and ends the grab.
    // False when the window is not on the display.
    enum class PointerEvent {
        Press,
        Move,
        Release,
        Hover,
    };
    bool simulatePointer(const Point&, PointerEvent);
    // A press and a release at the point.
    bool simulateClick(const Point&);
    // What the window shows on the display, web pages included, at its device pixels; the null
    // image when the window is not on the display.
    Image screenshot() const;
    // Writes the screenshot as PNG.
    bool writeScreenshot(const std::filesystem::path&) const;
    // How many times the view tree has been drawn into the window.
    int framesDrawn() const;

    // The window itself, made by the desktop-window module (GtkHostBackend.h).
    class Backend;

private:
    std::unique_ptr<Backend> m_backend;
};

} // namespace qx
