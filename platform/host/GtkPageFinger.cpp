#include "platform/host/GtkPageFinger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qx {

// How far a page scrolls for one unit of a smooth scroll's delta from a mouse, in whole pixels of
// the window, along a side of the given length: as GTK's own scrolled windows move for a wheel,
// WebKit moves the part that scrolls by its visible length to the power of two thirds. The parts of
// the app's pages that scroll fill their page (the document, the grid's scroller, the document
// viewer's pages), so the page's own length stands for theirs.
static double pixelsPerScrollDelta(int length)
{
    return std::floor(std::pow(std::max(length, 1), 2.0 / 3.0));
}

// The delta that scrolls a whole number of pixels along a side: WebKit rounds the pixels of each
// scroll down to whole ones, so the delta asks for half a pixel more than it means.
static double scrollDelta(int pixels, int length)
{
    return pixels ? (pixels + 0.5) / pixelsPerScrollDelta(length) : 0;
}

struct GtkPageFinger::Watch {
    GtkPageFinger* finger;
    std::weak_ptr<bool> alive;
};

GtkPageFinger::GtkPageFinger(GtkWidget* layer, double slack, std::function<bool(GtkWidget*)> takesTouches)
    : m_layer(layer)
    , m_slack(slack)
    , m_takesTouches(std::move(takesTouches))
{
}

GtkPageFinger::~GtkPageFinger()
{
    m_alive.reset();
    forget();
}

void GtkPageFinger::watch(GtkWidget* page)
{
    // A page keeps one watch, this finger's: one that an earlier host left is replaced.
    g_signal_handlers_disconnect_matched(page, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(pageEvent), nullptr);
    g_signal_handlers_disconnect_matched(page, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(pageUnmapped), nullptr);
    auto forgetWatch = [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); };
    // The generic event signal comes before the page's own handlers of presses, moves and releases.
    g_signal_connect_data(page, "event", G_CALLBACK(pageEvent), new Watch { this, m_alive }, forgetWatch, GConnectFlags(0));
    g_signal_connect_data(page, "unmap", G_CALLBACK(pageUnmapped), new Watch { this, m_alive }, forgetWatch, GConnectFlags(0));
}

// A page taken out of the window's layer loses its window at once, before the display could tell
// it that its grab of the pointer has ended: the press held on it ends with its window, else it
// would wait for the page's return and end there as a tap or a drag of a press long gone.
void GtkPageFinger::pageUnmapped(GtkWidget* page, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    if (!watch->alive.expired() && watch->finger->m_page == page)
        watch->finger->forget();
}

gboolean GtkPageFinger::pageEvent(GtkWidget* page, GdkEvent* event, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    if (watch->alive.expired())
        return FALSE;
    GtkPageFinger& finger = *watch->finger;
    if (finger.m_handing)
        return FALSE;
    // The display ends the pointer's grab of a page that leaves the window's layer, and the press
    // held on it ends there, wherever the page went.
    if (event->type == GDK_GRAB_BROKEN) {
        if (finger.m_page == page)
            finger.forget();
        return FALSE;
    }
    if (gtk_widget_get_parent(page) != finger.m_layer)
        return FALSE;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
        return finger.press(page, event);
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
        // A double or triple press comes after the presses themselves, each a tap of its own: it
        // would select a word or a line.
        return event->button.button == 1;
    case GDK_MOTION_NOTIFY:
        return finger.move(page, event);
    case GDK_BUTTON_RELEASE:
        return finger.release(page, event);
    default:
        return FALSE;
    }
}

bool GtkPageFinger::press(GtkWidget* page, GdkEvent* event)
{
    if (event->button.button != 1)
        return false;
    forget();
    // While a screen slides, the press goes nowhere: the second press of a double tap on a link
    // would open it again while its screen slides in.
    if (!m_takesTouches(page))
        return true;
    m_page = page;
    m_press = gdk_event_copy(event);
    m_scrolledX = 0;
    m_scrolledY = 0;
    m_dragging = false;
    return true;
}

bool GtkPageFinger::move(GtkWidget* page, GdkEvent* event)
{
    if (m_page != page)
        return false;
    // A release that never came (the page left the window meanwhile) ends the press: the pointer
    // moves over the page as it is.
    if (!(event->motion.state & GDK_BUTTON1_MASK)) {
        forget();
        return false;
    }
    // The pointer's place on the desktop, which does not move with what the page scrolls.
    double x = event->motion.x_root;
    double y = event->motion.y_root;
    if (!m_dragging) {
        if (std::hypot(x - m_press->button.x_root, y - m_press->button.y_root) <= m_slack)
            return true;
        m_dragging = true;
    }
    // The content follows the pointer from where the press was: what was under it stays under it.
    // Each scroll moves whole pixels, and what is left of a pixel goes with the next.
    int dx = static_cast<int>(std::trunc(x - m_press->button.x_root)) - m_scrolledX;
    int dy = static_cast<int>(std::trunc(y - m_press->button.y_root)) - m_scrolledY;
    if (dx || dy) {
        m_scrolledX += dx;
        m_scrolledY += dy;
        scrollPage(dx, dy, event->motion.time);
    }
    return true;
}

bool GtkPageFinger::release(GtkWidget* page, GdkEvent* event)
{
    if (event->button.button != 1 || m_page != page)
        return false;
    // A press lifted while a screen slides is no tap.
    if (!m_dragging && m_takesTouches(page)) {
        // A tap: the page is pressed where the press was and released, which clicks there.
        GdkEvent* press = m_press;
        m_press = nullptr;
        m_page = nullptr;
        // Each tap is a click of its own (a press made here, with no time, is given the clock's).
        GdkEvent* released = gdk_event_copy(event);
        guint32 pressed = press->button.time ? press->button.time : static_cast<guint32>(g_get_monotonic_time() / 1000);
        guint32 held = press->button.time && released->button.time ? released->button.time - press->button.time : 0;
        press->button.time = tapTime(page, pressed);
        released->button.time = press->button.time + held;
        g_object_ref(page);
        m_handing = true;
        gtk_widget_event(page, press);
        gtk_widget_event(page, released);
        m_handing = false;
        g_object_unref(page);
        gdk_event_free(released);
        gdk_event_free(press);
    }
    forget();
    return true;
}

// WebKit counts the clicks of a press itself: a press near the last one and within the desktop's
// double-click time of it is that click's second (or third), which selects a word (or a line). A
// finger's taps on the phone's page are each a click of their own, so each tap's press is handed
// on at least the double-click time after the last one: a time that comes sooner moves on to
// there, and the release moves with its press.
guint32 GtkPageFinger::tapTime(GtkWidget* page, guint32 time)
{
    int doubleClickTime = 0;
    g_object_get(gtk_widget_get_settings(page), "gtk-double-click-time", &doubleClickTime, nullptr);
    auto spacing = static_cast<guint32>(std::max(doubleClickTime, 0));
    // Times are the display's milliseconds, which wrap, and a tap's may lie behind the last tap's
    // (moved on, or a press that WebKit never took): the times handed on only go forward.
    if (m_tapped && static_cast<gint32>(time - m_lastTap) < static_cast<gint32>(spacing))
        time = m_lastTap + spacing;
    m_tapped = true;
    m_lastTap = time;
    return time;
}

// The page scrolls as a smooth wheel would scroll it at the press's place: WebKit moves what
// scrolls there, the page itself or a part of it, within its bounds, and the page hears of the
// scroll as of the wheel's.
void GtkPageFinger::scrollPage(int dx, int dy, guint32 time)
{
    GdkEvent* scroll = gdk_event_new(GDK_SCROLL);
    scroll->scroll.window = GDK_WINDOW(g_object_ref(m_press->button.window));
    scroll->scroll.send_event = TRUE;
    scroll->scroll.time = time;
    scroll->scroll.x = m_press->button.x;
    scroll->scroll.y = m_press->button.y;
    scroll->scroll.x_root = m_press->button.x_root;
    scroll->scroll.y_root = m_press->button.y_root;
    scroll->scroll.direction = GDK_SCROLL_SMOOTH;
    // Dragging the content up shows what is further down, as turning the wheel down does.
    scroll->scroll.delta_x = scrollDelta(-dx, gtk_widget_get_allocated_width(m_page));
    scroll->scroll.delta_y = scrollDelta(-dy, gtk_widget_get_allocated_height(m_page));
    gdk_event_set_device(scroll, gdk_event_get_device(m_press));
    gdk_event_set_source_device(scroll, gdk_event_get_source_device(m_press));
    GtkWidget* page = GTK_WIDGET(g_object_ref(m_page));
    m_handing = true;
    gtk_widget_event(page, scroll);
    m_handing = false;
    g_object_unref(page);
    gdk_event_free(scroll);
}

void GtkPageFinger::forget()
{
    if (m_press)
        gdk_event_free(m_press);
    m_press = nullptr;
    m_page = nullptr;
    m_dragging = false;
}

} // namespace qx
