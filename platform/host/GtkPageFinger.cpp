#include "platform/host/GtkPageFinger.h"

#include <algorithm>
#include <cmath>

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

GtkPageFinger::GtkPageFinger(GtkWidget* layer, double slack)
    : m_layer(layer)
    , m_slack(slack)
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
    // The generic event signal comes before the page's own handlers of presses, moves and releases.
    g_signal_connect_data(
        page, "event", G_CALLBACK(pageEvent), new Watch { this, m_alive },
        [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags(0));
}

gboolean GtkPageFinger::pageEvent(GtkWidget* page, GdkEvent* event, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    if (watch->alive.expired())
        return FALSE;
    GtkPageFinger& finger = *watch->finger;
    if (finger.m_handing || gtk_widget_get_parent(page) != finger.m_layer)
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
    case GDK_GRAB_BROKEN:
        if (finger.m_page == page)
            finger.forget();
        return FALSE;
    default:
        return FALSE;
    }
}

bool GtkPageFinger::press(GtkWidget* page, GdkEvent* event)
{
    if (event->button.button != 1)
        return false;
    forget();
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
    if (!m_dragging) {
        // A tap: the page is pressed where the press was and released, which clicks there.
        GdkEvent* press = m_press;
        m_press = nullptr;
        m_page = nullptr;
        g_object_ref(page);
        m_handing = true;
        gtk_widget_event(page, press);
        gtk_widget_event(page, event);
        m_handing = false;
        g_object_unref(page);
        gdk_event_free(press);
    }
    forget();
    return true;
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
