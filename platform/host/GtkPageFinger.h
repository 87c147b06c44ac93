#pragma once

#include <gtk/gtk.h>
#include <functional>
#include <memory>

namespace qx {

// The mouse on a page that stands over the window's drawing, as a finger on the phone's page: a
// press that moves further than a finger's slack drags the page, which scrolls under the pointer
// as far as the page's own bounds let it, and a press released before that is a tap, handed to the
// page as the click it is, each tap a click of its own however soon it follows the last. WebKit's
// own reading of a held button or of a double press, a text selection, never starts; a press ends
// with its release, a move with no button held, or the page's leaving the window's layer.
// The wheel, and the pointer's moves with no button held, reach the page as they are.
//
// Part of the desktop-window module (GTK only): the host watches each page it puts into its layer.
class GtkPageFinger {
public:
    // LAYER is the container the pages stand in; a page elsewhere (held off screen) is left alone.
    // SLACK is how far, in the window's pixels, a press moves before it drags. TAKES_TOUCHES tells
    // whether the screens a page stands among take touches now: while a screen slides or fades in
    // or out they take none, and a press on the page then goes nowhere, as a finger's on the phone.
    GtkPageFinger(GtkWidget* layer, double slack, std::function<bool(GtkWidget* page)> takesTouches);
    ~GtkPageFinger();

    GtkPageFinger(const GtkPageFinger&) = delete;
    GtkPageFinger& operator=(const GtkPageFinger&) = delete;

    // Takes the mouse's presses on the page from now on; watching it again changes nothing.
    void watch(GtkWidget* page);

private:
    struct Watch;
    static gboolean pageEvent(GtkWidget*, GdkEvent*, gpointer);
    static void pageUnmapped(GtkWidget*, gpointer);
    bool press(GtkWidget*, GdkEvent*);
    bool move(GtkWidget*, GdkEvent*);
    bool release(GtkWidget*, GdkEvent*);
    guint32 tapTime(GtkWidget*, guint32 pressTime);
    void scrollPage(int dx, int dy, guint32 time);
    void forget();

    GtkWidget* m_layer;
    double m_slack;
    std::function<bool(GtkWidget*)> m_takesTouches;
    // The press held back from the page until it is known to be a tap, where it went, and how far
    // the page has been scrolled since, in whole pixels of the window.
    GtkWidget* m_page { nullptr };
    GdkEvent* m_press { nullptr };
    int m_scrolledX { 0 };
    int m_scrolledY { 0 };
    bool m_dragging { false };
    // The time the last tap's press was handed to a page with.
    bool m_tapped { false };
    guint32 m_lastTap { 0 };
    // Set while the page is handed events of the finger's own making, which it takes as they are.
    bool m_handing { false };
    // Expires with the finger, so the pages it watched let the mouse through once it is gone.
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

} // namespace qx
