// The desktop window in GTK 3, built as the module libqx_gtkhost.so that GtkHost loads when a window
// is first asked for: GTK is linked here only, and the program's own symbols (the view tree, the run
// loop, the renderer) come from the program that loads the module.

#include "platform/host/GtkHostBackend.h"
#include "platform/host/GtkPageFinger.h"

#include "platform/base/Log.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/ApplicationState.h"
#include "platform/ui/Animator.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <gdk/gdkkeysyms.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <vector>

namespace qx {

namespace {

    class GtkWindowHost final : public GtkHost::Backend {
    public:
        explicit GtkWindowHost(GtkHost::Options);
        ~GtkWindowHost() override;

        Window& window() const override;
        std::shared_ptr<Window> windowShared() const override;
        double zoom() const override;
        double pixelsPerPoint() const override;
        void show() override;
        void setTitle(const std::string&) override;
        void run() override;
        void quit() override;
        void quitOnTerminationSignals() override;
        bool isOpen() const override;
        bool runUntil(const std::function<bool()>&, double timeoutSeconds) override;
        bool simulatePointer(const Point&, GtkHost::PointerEvent) override;
        Image screenshot() const override;
        int framesDrawn() const override;

        struct Impl;

    private:
        std::unique_ptr<Impl> m_impl;
    };

    // A GLib source that runs the main run loop: ready when a task is posted or a timer is due, and
    // otherwise asking GLib to wake it when the next timer falls due.
    struct RunLoopSource {
        GSource source;
        GtkWindowHost::Impl* impl;
    };

} // namespace

struct GtkWindowHost::Impl {
    std::shared_ptr<Clock> previousClock;
    std::shared_ptr<Window> window;
    Size screenSize;
    double zoom { 1 };

    GtkWidget* toplevel { nullptr };
    GtkWidget* layer { nullptr };
    GtkWidget* area { nullptr };
    GtkIMContext* inputMethod { nullptr };
    GSource* runLoopSource { nullptr };
    guint tickCallback { 0 };
    std::vector<guint> signalSources;

    std::shared_ptr<bool> alive { std::make_shared<bool>(true) };
    bool open { false };
    bool shown { false };
    bool quitRequested { false };
    int mainLoops { 0 };
    // Set by input and by run loop turns that ran something; cleared by drawing.
    bool dirty { true };
    // While the run loop runs a task, the tree may be half changed: frames show the last drawing.
    bool dispatching { false };
    cairo_surface_t* lastFrame { nullptr };
    // Whether the mouse button is down, as GTK reports it; the touch itself starts in a task.
    bool buttonHeld { false };
    // The window a simulated press went to, which its moves and release follow.
    GdkWindow* pressedWindow { nullptr };
    int framesDrawn { 0 };
    uint64_t drawnFingerprint { 0 };

    // The touch that the mouse button holds down, with the window it began in.
    std::weak_ptr<View> touchWindow;
    Point touchOffset;
    // The finger that the mouse wheel moves: it goes down at the pointer with the first turn of the
    // wheel, moves with each turn, and lifts once the wheel rests.
    std::weak_ptr<View> wheelWindow;
    Point wheelOffset;
    Point wheelPosition;
    RunLoop::TimerId wheelLift { 0 };
    bool inputMethodFocused { false };
    const void* inputMethodResponder { nullptr };
    // Pages drawn with the views from pictures taken every picturePeriod: those of web views shown
    // under a turning transform, held off screen, and those with views drawn in front of them,
    // whose widgets stand behind the drawing. A page behind the drawing keeps its widget in front
    // until its first picture is there, so the drawing never shows an empty place for it.
    struct PicturedPage {
        std::weak_ptr<WebView> webView;
        bool turned { false };
        bool pictured { false };
    };
    std::vector<PicturedPage> picturedPages;
    guint pictureSource { 0 };
    bool takingPictures { false };
    static constexpr guint picturePeriodMilliseconds = 250;
    // The mouse on a page standing over the drawing, as a finger on the page.
    std::unique_ptr<GtkPageFinger> pageFinger;

    Window* keyWindow() const
    {
        auto* key = Window::keyWindow();
        return key ? key : window.get();
    }
    KeyInput* focusedInput() const
    {
        auto* key = keyWindow();
        return key ? dynamic_cast<KeyInput*>(key->firstResponder()) : nullptr;
    }
    Point screenPoint(double x, double y) const { return { x / zoom, y / zoom }; }

    // Input runs as a task of the run loop, never in the middle of one: a task that waits for a
    // page's script turns GLib's main context, which delivers the desktop's events meanwhile.
    void deliverInput(std::function<void(Impl&)> work)
    {
        std::weak_ptr<bool> living = alive;
        RunLoop::main().post([this, living, work = std::move(work)] {
            if (living.expired())
                return;
            work(*this);
            dirty = true;
        });
    }

    void touchDown(const Point&);
    void touchMove(const Point&);
    void touchUp(const Point&);
    void touchCancel();
    void wheel(const Point&, double dx, double dy);
    void liftWheel();

    // Called every frame: draws when something changed, places the web pages, and keeps the input
    // method on the field being edited.
    void update();
    void placeWebViews();
    void takePictures();
    static gboolean pictureTimer(gpointer);
    void updateInputMethod();

    static gboolean prepare(GSource*, gint* timeout);
    static gboolean check(GSource*);
    static gboolean dispatch(GSource*, GSourceFunc, gpointer);
    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer);
    static gboolean buttonPress(GtkWidget*, GdkEventButton*, gpointer);
    static gboolean buttonRelease(GtkWidget*, GdkEventButton*, gpointer);
    static gboolean motion(GtkWidget*, GdkEventMotion*, gpointer);
    static gboolean grabBroken(GtkWidget*, GdkEvent*, gpointer);
    static gboolean scroll(GtkWidget*, GdkEventScroll*, gpointer);
    static gboolean keyPress(GtkWidget*, GdkEventKey*, gpointer);
    static gboolean keyRelease(GtkWidget*, GdkEventKey*, gpointer);
    static gboolean focusIn(GtkWidget*, GdkEvent*, gpointer);
    static gboolean focusOut(GtkWidget*, GdkEvent*, gpointer);
    static void realize(GtkWidget*, gpointer);
    static void commit(GtkIMContext*, gchar*, gpointer);
    static gboolean windowState(GtkWidget*, GdkEventWindowState*, gpointer);
    static gboolean deleteEvent(GtkWidget*, GdkEvent*, gpointer);
};

// The wheel's finger is a second finger, apart from the mouse button's.
static constexpr int wheelTouch = 1;

static GSourceFuncs runLoopSourceFuncs = { GtkWindowHost::Impl::prepare, GtkWindowHost::Impl::check, GtkWindowHost::Impl::dispatch, nullptr, nullptr, nullptr };

static bool runLoopIsReady()
{
    auto& loop = RunLoop::main();
    return loop.hasPendingTasks() || loop.secondsUntilNextTimer() == 0;
}

gboolean GtkWindowHost::Impl::prepare(GSource*, gint* timeout)
{
    // A held loop (a page's script being evaluated) waits to be released, which wakes GLib.
    if (RunLoop::main().isHeld()) {
        *timeout = -1;
        return FALSE;
    }
    if (runLoopIsReady()) {
        *timeout = 0;
        return TRUE;
    }
    double wait = RunLoop::main().secondsUntilNextTimer();
    // Rounded up, so GLib never wakes before the timer is due and spins.
    *timeout = wait < 0 ? -1 : static_cast<gint>(std::min(std::ceil(wait * 1000), 1e9));
    return FALSE;
}

gboolean GtkWindowHost::Impl::check(GSource*)
{
    return !RunLoop::main().isHeld() && runLoopIsReady();
}

gboolean GtkWindowHost::Impl::dispatch(GSource* source, GSourceFunc, gpointer)
{
    auto* impl = reinterpret_cast<RunLoopSource*>(source)->impl;
    impl->dispatching = true;
    if (RunLoop::main().runUntilIdle())
        impl->dirty = true;
    impl->dispatching = false;
    return G_SOURCE_CONTINUE;
}

static double automaticZoom(const Size& points, double scale)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return 1;
    // A desktop that already doubles its pixels gives the screen's scale by itself.
    double zoom = scale / std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // Room for the window's frame and title bar.
    double fitWidth = (area.width - 16) / points.width;
    double fitHeight = (area.height - 64) / points.height;
    zoom = std::min({ zoom, fitWidth, fitHeight });
    return std::max(zoom, 0.25);
}

GtkWindowHost::GtkWindowHost(GtkHost::Options options)
    : m_impl(std::make_unique<Impl>())
{
    auto& impl = *m_impl;
    auto& screen = Screen::mainScreen();
    if (!options.screenSize.isEmpty())
        screen.setSize(options.screenSize);
    if (options.screenScale > 0)
        screen.setScale(options.screenScale);
    impl.screenSize = screen.size();
    impl.zoom = options.zoom > 0 ? options.zoom : automaticZoom(impl.screenSize, screen.scale());

    // GLib's main loop waits in real time, so the run loop runs on the system clock here.
    impl.previousClock = Clock::currentShared();
    if (impl.previousClock->isVirtual())
        Clock::setCurrent(std::make_shared<SystemClock>());
    RunLoop::main().adoptCurrentThread();

    impl.window = std::make_shared<Window>();
    impl.window->makeKeyAndVisible();

    impl.toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(impl.toplevel);
    gtk_window_set_title(GTK_WINDOW(impl.toplevel), options.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(impl.toplevel), FALSE);
    impl.layer = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(impl.toplevel), impl.layer);
    impl.area = gtk_drawing_area_new();
    gtk_widget_set_size_request(impl.area, static_cast<int>(std::ceil(impl.screenSize.width * impl.zoom)),
        static_cast<int>(std::ceil(impl.screenSize.height * impl.zoom)));
    gtk_widget_set_can_focus(impl.area, TRUE);
    gtk_widget_add_events(impl.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_fixed_put(GTK_FIXED(impl.layer), impl.area, 0, 0);
    // A finger's slack on the screen, as the pan's, in the window's pixels.
    impl.pageFinger = std::make_unique<GtkPageFinger>(impl.layer, PanGestureRecognizer::hysteresis * impl.zoom, [&impl](GtkWidget* page) {
        // The window whose tree shows the page takes touches, as its drawn views do; while a screen
        // slides its views may stand in no window's tree, and the key window, where screens slide,
        // speaks for the page.
        Window* home = nullptr;
        std::function<void(View&)> look = [&](View& view) {
            if (auto* webView = dynamic_cast<WebView*>(&view); webView && webView->engine().nativeWidget() == page)
                home = webView->window();
            for (auto& subview : view.subviews()) {
                if (!home)
                    look(*subview);
            }
        };
        for (auto* shown : WindowStack::visibleWindows()) {
            if (!home)
                look(*shown);
        }
        if (!home)
            home = impl.keyWindow();
        return !home || !home->isIgnoringTouches();
    });

    g_signal_connect(impl.area, "draw", G_CALLBACK(Impl::draw), &impl);
    g_signal_connect(impl.area, "button-press-event", G_CALLBACK(Impl::buttonPress), &impl);
    g_signal_connect(impl.area, "button-release-event", G_CALLBACK(Impl::buttonRelease), &impl);
    g_signal_connect(impl.area, "motion-notify-event", G_CALLBACK(Impl::motion), &impl);
    g_signal_connect(impl.area, "grab-broken-event", G_CALLBACK(Impl::grabBroken), &impl);
    g_signal_connect(impl.area, "scroll-event", G_CALLBACK(Impl::scroll), &impl);
    g_signal_connect(impl.area, "key-press-event", G_CALLBACK(Impl::keyPress), &impl);
    g_signal_connect(impl.area, "key-release-event", G_CALLBACK(Impl::keyRelease), &impl);
    g_signal_connect(impl.area, "focus-in-event", G_CALLBACK(Impl::focusIn), &impl);
    g_signal_connect(impl.area, "focus-out-event", G_CALLBACK(Impl::focusOut), &impl);
    g_signal_connect(impl.area, "realize", G_CALLBACK(Impl::realize), &impl);
    g_signal_connect(impl.toplevel, "window-state-event", G_CALLBACK(Impl::windowState), &impl);
    g_signal_connect(impl.toplevel, "delete-event", G_CALLBACK(Impl::deleteEvent), &impl);

    impl.inputMethod = gtk_im_multicontext_new();
    // The input method shows what is being composed in its own window, so fields only ever hold
    // committed text, as they do on the phone.
    gtk_im_context_set_use_preedit(impl.inputMethod, FALSE);
    g_signal_connect(impl.inputMethod, "commit", G_CALLBACK(Impl::commit), &impl);

    impl.runLoopSource = g_source_new(&runLoopSourceFuncs, sizeof(RunLoopSource));
    reinterpret_cast<RunLoopSource*>(impl.runLoopSource)->impl = &impl;
    g_source_set_name(impl.runLoopSource, "qx main run loop");
    g_source_attach(impl.runLoopSource, nullptr);
    // A post from another thread makes GLib look at the source again.
    RunLoop::main().setWakeUpHandler([] { g_main_context_wakeup(nullptr); });

    impl.tickCallback = gtk_widget_add_tick_callback(impl.area, Impl::tick, &impl, nullptr);
}

GtkWindowHost::~GtkWindowHost()
{
    auto& impl = *m_impl;
    impl.alive.reset();
    for (guint source : impl.signalSources)
        g_source_remove(source);
    if (impl.wheelLift)
        RunLoop::main().cancel(impl.wheelLift);
    RunLoop::main().setWakeUpHandler(nullptr);
    g_source_destroy(impl.runLoopSource);
    g_source_unref(impl.runLoopSource);
    gtk_widget_remove_tick_callback(impl.area, impl.tickCallback);
    if (impl.pictureSource)
        g_source_remove(impl.pictureSource);
    g_signal_handlers_disconnect_by_data(impl.inputMethod, &impl);
    if (impl.inputMethodFocused)
        gtk_im_context_focus_out(impl.inputMethod);
    gtk_im_context_set_client_window(impl.inputMethod, nullptr);
    g_object_unref(impl.inputMethod);
    // The pages stay with their web views, which may outlive the host.
    GList* children = gtk_container_get_children(GTK_CONTAINER(impl.layer));
    for (GList* child = children; child; child = child->next) {
        if (child->data != impl.area)
            gtk_container_remove(GTK_CONTAINER(impl.layer), GTK_WIDGET(child->data));
    }
    g_list_free(children);
    impl.pageFinger.reset();
    g_signal_handlers_disconnect_by_data(impl.area, &impl);
    g_signal_handlers_disconnect_by_data(impl.toplevel, &impl);
    gtk_widget_destroy(impl.toplevel);
    g_object_unref(impl.toplevel);
    if (impl.lastFrame)
        cairo_surface_destroy(impl.lastFrame);
    if (impl.pressedWindow)
        g_object_unref(impl.pressedWindow);
    impl.window.reset();
    Clock::setCurrent(impl.previousClock);
}

Window& GtkWindowHost::window() const
{
    return *m_impl->window;
}

std::shared_ptr<Window> GtkWindowHost::windowShared() const
{
    return m_impl->window;
}

double GtkWindowHost::zoom() const
{
    return m_impl->zoom;
}

double GtkWindowHost::pixelsPerPoint() const
{
    return m_impl->zoom * gtk_widget_get_scale_factor(m_impl->area);
}

void GtkWindowHost::show()
{
    auto& impl = *m_impl;
    impl.open = true;
    impl.shown = true;
    gtk_widget_show_all(impl.toplevel);
    gtk_widget_grab_focus(impl.area);
    gtk_window_present(GTK_WINDOW(impl.toplevel));
    impl.update();
}

void GtkWindowHost::setTitle(const std::string& title)
{
    gtk_window_set_title(GTK_WINDOW(m_impl->toplevel), title.c_str());
}

void GtkWindowHost::run()
{
    auto& impl = *m_impl;
    if (!impl.shown)
        show();
    impl.quitRequested = false;
    ++impl.mainLoops;
    while (impl.open && !impl.quitRequested)
        g_main_context_iteration(nullptr, TRUE);
    --impl.mainLoops;
}

void GtkWindowHost::quit()
{
    m_impl->quitRequested = true;
    g_main_context_wakeup(nullptr);
}

void GtkWindowHost::quitOnTerminationSignals()
{
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        m_impl->signalSources.push_back(g_unix_signal_add(
            signal,
            [](gpointer host) -> gboolean {
                static_cast<GtkWindowHost*>(host)->quit();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

bool GtkWindowHost::isOpen() const
{
    return m_impl->open;
}

bool GtkWindowHost::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * G_USEC_PER_SEC);
    while (!predicate()) {
        if (g_get_monotonic_time() >= deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

int GtkWindowHost::framesDrawn() const
{
    return m_impl->framesDrawn;
}

// The window that the display server, with GDK's own child windows, hands a pointer event at a
// point given in the parent's coordinates: the topmost shown child window there, and within it the
// topmost of its children, or the parent itself. The point becomes the found window's.
static GdkWindow* windowUnderPoint(GdkWindow* parent, int& x, int& y)
{
    // GDK keeps a window's children topmost first.
    for (GList* child = gdk_window_peek_children(parent); child; child = child->next) {
        auto* window = GDK_WINDOW(child->data);
        if (!gdk_window_is_viewable(window))
            continue;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        gdk_window_get_geometry(window, &left, &top, &width, &height);
        if (x < left || y < top || x >= left + width || y >= top + height)
            continue;
        x -= left;
        y -= top;
        return windowUnderPoint(window, x, y);
    }
    return parent;
}

bool GtkWindowHost::simulatePointer(const Point& point, GtkHost::PointerEvent kind)
{
    auto& impl = *m_impl;
    GdkWindow* toplevel = gtk_widget_get_window(impl.toplevel);
    if (!toplevel || !gtk_widget_get_mapped(impl.area))
        return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(impl.area, &allocation);
    double pointX = allocation.x + point.x * impl.zoom;
    double pointY = allocation.y + point.y * impl.zoom;
    // A press goes where a mouse's would: to whatever stands in front at the point, a page
    // standing over the drawing included. The moves and the release go where the press went, while
    // its window is there: the display's grab ends with it (a page taken out of the window), as it
    // does with a move of no button held, and what comes next goes to what stands in front.
    bool pressedWindowGone = impl.pressedWindow && (gdk_window_is_destroyed(impl.pressedWindow) || !gdk_window_is_viewable(impl.pressedWindow));
    if (kind == GtkHost::PointerEvent::Press || kind == GtkHost::PointerEvent::Hover || !impl.pressedWindow || pressedWindowGone) {
        int x = static_cast<int>(pointX);
        int y = static_cast<int>(pointY);
        GdkWindow* target = windowUnderPoint(toplevel, x, y);
        if (impl.pressedWindow)
            g_object_unref(impl.pressedWindow);
        impl.pressedWindow = GDK_WINDOW(g_object_ref(target));
    }
    GdkWindow* target = impl.pressedWindow;
    int targetX = 0;
    int targetY = 0;
    int toplevelX = 0;
    int toplevelY = 0;
    gdk_window_get_root_coords(target, 0, 0, &targetX, &targetY);
    gdk_window_get_root_coords(toplevel, 0, 0, &toplevelX, &toplevelY);
    double x = pointX - (targetX - toplevelX);
    double y = pointY - (targetY - toplevelY);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
    GdkEventType type = kind == GtkHost::PointerEvent::Press ? GDK_BUTTON_PRESS
        : kind == GtkHost::PointerEvent::Release             ? GDK_BUTTON_RELEASE
                                                             : GDK_MOTION_NOTIFY;
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
        event->motion.window = GDK_WINDOW(g_object_ref(target));
        event->motion.send_event = TRUE;
        event->motion.time = GDK_CURRENT_TIME;
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = toplevelX + pointX;
        event->motion.y_root = toplevelY + pointY;
        event->motion.state = kind == GtkHost::PointerEvent::Hover ? 0 : GDK_BUTTON1_MASK;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = toplevelX + pointX;
        event->button.y_root = toplevelY + pointY;
        event->button.button = 1;
        event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
    if ((kind == GtkHost::PointerEvent::Release || kind == GtkHost::PointerEvent::Hover) && impl.pressedWindow) {
        g_object_unref(impl.pressedWindow);
        impl.pressedWindow = nullptr;
    }
    return true;
}

Image GtkWindowHost::screenshot() const
{
    auto& impl = *m_impl;
    GdkWindow* source = gtk_widget_get_window(impl.layer);
    if (!source || !gtk_widget_get_mapped(impl.area))
        return {};
    GtkAllocation allocation;
    gtk_widget_get_allocation(impl.area, &allocation);
    int scale = gtk_widget_get_scale_factor(impl.area);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, allocation.width * scale, allocation.height * scale);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    // The drawing area and the pages over it, as the display server has them.
    gdk_cairo_set_source_window(cr, source, -allocation.x, -allocation.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Image image = Image::fromPlatformSurface(surface, scale * impl.zoom);
    cairo_surface_destroy(surface);
    return image;
}

// Drawing.

gboolean GtkWindowHost::Impl::draw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    if (!impl.dispatching) {
        int scale = gtk_widget_get_scale_factor(widget);
        int width = gtk_widget_get_allocated_width(widget);
        int height = gtk_widget_get_allocated_height(widget);
        if (impl.lastFrame && (cairo_image_surface_get_width(impl.lastFrame) != width * scale || cairo_image_surface_get_height(impl.lastFrame) != height * scale)) {
            cairo_surface_destroy(impl.lastFrame);
            impl.lastFrame = nullptr;
        }
        if (!impl.lastFrame) {
            impl.lastFrame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
            cairo_surface_set_device_scale(impl.lastFrame, scale, scale);
        }
        cairo_t* frame = cairo_create(impl.lastFrame);
        // Where no window draws, the screen is black, as a phone's is.
        cairo_set_source_rgb(frame, 0, 0, 0);
        cairo_paint(frame);
        cairo_scale(frame, impl.zoom, impl.zoom);
        {
            GraphicsContext context(frame);
            WindowStack::render(context);
        }
        cairo_destroy(frame);
        impl.drawnFingerprint = WindowStack::fingerprint();
        impl.dirty = false;
        ++impl.framesDrawn;
    }
    if (impl.lastFrame) {
        cairo_set_source_surface(cr, impl.lastFrame, 0, 0);
        cairo_paint(cr);
    }
    return TRUE;
}

gboolean GtkWindowHost::Impl::tick(GtkWidget*, GdkFrameClock*, gpointer data)
{
    static_cast<Impl*>(data)->update();
    return G_SOURCE_CONTINUE;
}

void GtkWindowHost::Impl::update()
{
    if (!open || dispatching)
        return;
    Animator::shared().sample();
    // The interface turned (a landscape screen came to the front or went): the window takes the
    // screen's new size, as a phone's display shows the turned interface whole.
    if (Size now = Screen::mainScreen().size(); now != screenSize) {
        screenSize = now;
        gtk_widget_set_size_request(area, static_cast<int>(std::ceil(screenSize.width * zoom)), static_cast<int>(std::ceil(screenSize.height * zoom)));
        dirty = true;
    }
    for (auto* shownWindow : WindowStack::visibleWindows())
        shownWindow->layoutIfNeeded();
    if (dirty || Animator::shared().hasRunningAnimations() || WindowStack::fingerprint() != drawnFingerprint)
        gtk_widget_queue_draw(area);
    placeWebViews();
    updateInputMethod();
}

namespace {

    // A view as the window draws it, listed in drawing order, for deciding how each page shows.
    struct DrawnView {
        WebView* webView { nullptr };
        // Where the view stands on the screen, cut to the views that clip it.
        Rect rect;
        // It draws something or takes touches: no page widget may stand over it.
        bool standsOverPages { false };
        // It paints the whole of its rectangle without letting anything behind show through.
        bool hidesWhatIsBehind { false };
    };

    // Lists the views of a window's tree in the order the renderer draws them, leaving out those it
    // does not draw (hidden, of no alpha) and what they hold, as the renderer does.
    void collectDrawnViews(View& view, Window& window, const Rect& clip, bool touchable, double opacity, std::vector<DrawnView>& out)
    {
        if (view.isHidden() || (view.alpha() <= 0 && view.targetAlpha() < 0.01))
            return;
        Point origin = window.frame().origin;
        Rect whole = view.convertRectTo(view.bounds(), &window).offsetBy(origin.x, origin.y);
        DrawnView drawn;
        drawn.webView = dynamic_cast<WebView*>(&view);
        drawn.rect = whole.intersection(clip);
        touchable = touchable && view.isUserInteractionEnabled() && view.targetAlpha() >= 0.01;
        opacity *= view.alpha();
        Color background = view.backgroundColor();
        // A web view's own scroll view stands for the page's scrolling, behind the page.
        auto superview = view.superview();
        bool pagesScrollView = superview && dynamic_cast<WebView*>(superview.get()) && dynamic_cast<ScrollView*>(&view) && view.indexInSuperview() == 0;
        // A plain view draws only its background and border; any other kind may draw content.
        if (!pagesScrollView)
            drawn.standsOverPages = touchable || !background.isClear() || (view.borderWidth() > 0 && !view.borderColor().isClear()) || view.className() != "View";
        AffineTransform toRoot = view.transformToRoot();
        bool upright = toRoot.b == 0 && toRoot.c == 0;
        drawn.hidesWhatIsBehind = upright && opacity >= 1
            && (drawn.webView || (background.alpha >= 1 && view.cornerRadius() <= 0));
        if (drawn.rect.isNull() || drawn.rect.isEmpty())
            drawn.standsOverPages = drawn.hidesWhatIsBehind = false;
        out.push_back(drawn);
        Rect inner = view.clipsToBounds() ? clip.intersection(whole) : clip;
        if (inner.isNull() || inner.isEmpty())
            return;
        for (auto& subview : view.subviews())
            collectDrawnViews(*subview, window, inner, touchable, opacity, out);
    }

    // How a page stands among the views drawn after its web view.
    enum class PageFront {
        // Nothing is drawn over it: its widget stands in the window and takes its input.
        Nothing,
        // Views drawn over part of it: the page is drawn with the views, from pictures.
        Views,
        // A view in front hides it whole (the landscape report's grid page over its chart).
        Hidden,
    };

    PageFront pageFront(const std::vector<DrawnView>& views, size_t index, const Rect& page)
    {
        PageFront front = PageFront::Nothing;
        for (size_t later = index + 1; later < views.size(); ++later) {
            const DrawnView& view = views[later];
            if (!view.standsOverPages)
                continue;
            Rect overlap = view.rect.intersection(page);
            // Views that only meet the page along an edge (a bar above it) do not stand over it.
            if (overlap.isNull() || overlap.width() < 0.5 || overlap.height() < 0.5)
                continue;
            if (view.hidesWhatIsBehind && view.rect.contains(page))
                return PageFront::Hidden;
            front = PageFront::Views;
        }
        return front;
    }

} // namespace

void GtkWindowHost::Impl::placeWebViews()
{
    std::vector<DrawnView> views;
    for (auto* shownWindow : WindowStack::visibleWindows()) {
        Point origin = shownWindow->frame().origin;
        Rect screen = shownWindow->bounds().offsetBy(origin.x, origin.y);
        collectDrawnViews(*shownWindow, *shownWindow, screen, true, 1, views);
    }

    std::vector<GtkWidget*> placed;
    std::vector<PicturedPage> pictured;
    bool newlyPictured = false;
    auto keepPictured = [&](const std::shared_ptr<WebView>& webView, bool turned) {
        auto known = std::find_if(picturedPages.begin(), picturedPages.end(), [&](auto& page) { return page.webView.lock() == webView && page.turned == turned; });
        newlyPictured |= known == picturedPages.end();
        pictured.push_back({ webView, turned, known != picturedPages.end() && known->pictured });
        return pictured.back().pictured;
    };
    for (size_t index = 0; index < views.size(); ++index) {
        auto* webView = views[index].webView;
        if (!webView)
            continue;
        auto* widget = static_cast<GtkWidget*>(webView->engine().nativeWidget());
        if (!widget || views[index].rect.isNull() || views[index].rect.isEmpty())
            continue;
        Window* home = webView->window();
        Point origin = home->frame().origin;
        Rect frame = webView->convertRectTo(webView->pageRect(), home);
        // A page that a view in front hides whole is not seen in the drawing, so its widget stays
        // out of the window: placed, it would lie over what is drawn beside the view in front.
        PageFront front = pageFront(views, index, frame.offsetBy(origin.x, origin.y));
        if (front == PageFront::Hidden)
            continue;
        // A toolkit widget cannot be turned: a web view shown turned keeps its page off screen and
        // is drawn with the views, from pictures of the page, taking its touches through them.
        Point origin0 = webView->convertPointTo(Point(0, 0), home);
        Point along = webView->convertPointTo(Point(1, 0), home);
        auto shared = std::static_pointer_cast<WebView>(webView->shared_from_this());
        if (std::abs(along.y - origin0.y) > 1e-6 || along.x < origin0.x) {
            webView->engine().holdOffscreen();
            keepPictured(shared, true);
            continue;
        }
        // The page stands where the web view shows it, between the bars laid over the view.
        int x = static_cast<int>(std::lround((frame.x() + origin.x) * zoom));
        int y = static_cast<int>(std::lround((frame.y() + origin.y) * zoom));
        int width = std::max(1, static_cast<int>(std::lround(frame.width() * zoom)));
        int height = std::max(1, static_cast<int>(std::lround(frame.height() * zoom)));

        if (gtk_widget_get_parent(widget) != layer) {
            if (GtkWidget* parent = gtk_widget_get_parent(widget))
                gtk_container_remove(GTK_CONTAINER(parent), widget);
            gtk_fixed_put(GTK_FIXED(layer), widget, x, y);
            // A drag on the page scrolls it and a short press taps it, as a finger does.
            pageFinger->watch(widget);
            // Pages are enlarged with the rest of the screen.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "zoom-level"))
                g_object_set(widget, "zoom-level", zoom, nullptr);
        } else {
            int currentX = 0;
            int currentY = 0;
            gtk_container_child_get(GTK_CONTAINER(layer), widget, "x", &currentX, "y", &currentY, nullptr);
            if (currentX != x || currentY != y)
                gtk_fixed_move(GTK_FIXED(layer), widget, x, y);
        }
        int currentWidth = 0;
        int currentHeight = 0;
        gtk_widget_get_size_request(widget, &currentWidth, &currentHeight);
        if (currentWidth != width || currentHeight != height)
            gtk_widget_set_size_request(widget, width, height);
        if (!gtk_widget_get_visible(widget))
            gtk_widget_show(widget);
        placed.push_back(widget);

        // A page with views drawn in front of it stands behind the drawing, which shows it from
        // pictures in its place among the views and gives the views their clicks; a page with
        // nothing in front stands over the drawing, where it scrolls and takes input itself.
        bool behind = front == PageFront::Views;
        webView->engine().setBehindHostDrawing(behind);
        bool drawnFromPictures = behind && keepPictured(shared, false);
        GdkWindow* pageWindow = gtk_widget_get_has_window(widget) ? gtk_widget_get_window(widget) : nullptr;
        // GTK paints a container's children in the order they were added, whatever the stacking
        // of their windows, so a page behind the drawing is made transparent to be seen no more,
        // and its window is lowered below the drawing's so that the clicks go to the drawing.
        gtk_widget_set_opacity(widget, drawnFromPictures ? 0 : 1);
        if (drawnFromPictures) {
            if (pageWindow)
                gdk_window_lower(pageWindow);
            // Keys go to the drawn views, not to a page that stands behind them.
            GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(toplevel));
            if (focused && (focused == widget || gtk_widget_is_ancestor(focused, widget)))
                gtk_widget_grab_focus(area);
        } else if (pageWindow)
            gdk_window_raise(pageWindow);
        // A page that stands over the drawing again keeps no picture that could show later.
        if (!behind && !webView->picture().isNull())
            webView->capturePicture();
    }

    // Pages whose web views left the screen or were hidden leave the window; their engines keep them.
    GList* children = gtk_container_get_children(GTK_CONTAINER(layer));
    for (GList* child = children; child; child = child->next) {
        auto* widget = GTK_WIDGET(child->data);
        if (widget != area && std::find(placed.begin(), placed.end(), widget) == placed.end())
            gtk_container_remove(GTK_CONTAINER(layer), widget);
    }
    g_list_free(children);

    picturedPages = std::move(pictured);
    if (picturedPages.empty()) {
        if (pictureSource) {
            g_source_remove(pictureSource);
            pictureSource = 0;
        }
        return;
    }
    if (!pictureSource)
        pictureSource = g_timeout_add(picturePeriodMilliseconds, pictureTimer, this);
    // A page that has just turned, or that views have just come in front of, is pictured at once,
    // not a period later.
    if (newlyPictured) {
        struct Soon {
            Impl* impl;
            std::weak_ptr<bool> living;
        };
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* soon = static_cast<Soon*>(data);
                if (!soon->living.expired())
                    soon->impl->takePictures();
                return G_SOURCE_REMOVE;
            },
            new Soon { this, alive }, [](gpointer data) { delete static_cast<Soon*>(data); });
    }
}

gboolean GtkWindowHost::Impl::pictureTimer(gpointer data)
{
    static_cast<Impl*>(data)->takePictures();
    return G_SOURCE_CONTINUE;
}

void GtkWindowHost::Impl::takePictures()
{
    // Taking a picture turns GLib's main context: not inside a script's evaluation or a task, nor
    // inside the taking of pictures, where the period's timer may fall due again.
    if (!open || dispatching || RunLoop::main().isHeld() || takingPictures)
        return;
    takingPictures = true;
    std::weak_ptr<bool> living = alive;
    auto pages = picturedPages;
    for (auto& page : pages) {
        auto webView = page.webView.lock();
        if (!webView)
            continue;
        webView->capturePicture();
        if (living.expired())
            return;
        // From its first picture on, a page behind the drawing is drawn with the views.
        for (auto& known : picturedPages) {
            if (known.webView.lock() == webView && known.turned == page.turned)
                known.pictured = true;
        }
    }
    takingPictures = false;
    dirty = true;
}

// Touches from the mouse.

void GtkWindowHost::Impl::touchDown(const Point& point)
{
    Point local;
    Window* target = WindowStack::windowAt(point, local);
    if (!target)
        return;
    touchWindow = target->shared_from_this();
    touchOffset = { local.x - point.x, local.y - point.y };
    target->touchDown(local);
}

void GtkWindowHost::Impl::touchMove(const Point& point)
{
    auto target = std::static_pointer_cast<Window>(touchWindow.lock());
    if (!target)
        return;
    target->touchMove({ point.x + touchOffset.x, point.y + touchOffset.y });
}

void GtkWindowHost::Impl::touchUp(const Point& point)
{
    auto target = std::static_pointer_cast<Window>(touchWindow.lock());
    touchWindow.reset();
    if (!target)
        return;
    target->touchUp({ point.x + touchOffset.x, point.y + touchOffset.y });
}

void GtkWindowHost::Impl::touchCancel()
{
    auto target = std::static_pointer_cast<Window>(touchWindow.lock());
    touchWindow.reset();
    if (!target)
        return;
    target->touchCancel();
}

gboolean GtkWindowHost::Impl::buttonPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    // Double and triple clicks arrive as extra events after the presses themselves, which the
    // window already counts as taps.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1)
        return FALSE;
    gtk_widget_grab_focus(widget);
    impl.buttonHeld = true;
    Point point = impl.screenPoint(event->x, event->y);
    impl.deliverInput([point](Impl& impl) {
        impl.touchCancel();
        impl.liftWheel();
        impl.touchDown(point);
    });
    return TRUE;
}

gboolean GtkWindowHost::Impl::buttonRelease(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    if (event->button != 1)
        return FALSE;
    impl.buttonHeld = false;
    Point point = impl.screenPoint(event->x, event->y);
    impl.deliverInput([point](Impl& impl) { impl.touchUp(point); });
    return TRUE;
}

gboolean GtkWindowHost::Impl::motion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    if (!(event->state & GDK_BUTTON1_MASK) || !impl.buttonHeld)
        return FALSE;
    Point point = impl.screenPoint(event->x, event->y);
    impl.deliverInput([point](Impl& impl) { impl.touchMove(point); });
    return TRUE;
}

// How far one step of the wheel moves the finger, in points.
static constexpr double wheelStep = 40;

void GtkWindowHost::Impl::wheel(const Point& point, double dx, double dy)
{
    auto target = std::static_pointer_cast<Window>(wheelWindow.lock());
    if (!target) {
        Point local;
        Window* under = WindowStack::windowAt(point, local);
        if (!under)
            return;
        // Only what scrolls follows the wheel; a button under the pointer must not be pressed.
        bool scrolls = false;
        for (auto view = under->hitTest(local); view && !scrolls; view = view->superview())
            scrolls = dynamic_cast<ScrollView*>(view.get());
        if (!scrolls)
            return;
        target = std::static_pointer_cast<Window>(under->shared_from_this());
        wheelWindow = target;
        wheelOffset = { local.x - point.x, local.y - point.y };
        wheelPosition = point;
        target->touchDown(local, wheelTouch);
        // The drag starts counting once the finger has moved past the pan's dead zone, so the
        // finger first crosses it and every step then moves the content by its full length.
        double length = std::hypot(dx, dy);
        double slack = PanGestureRecognizer::hysteresis + 1;
        wheelPosition = { wheelPosition.x - dx / length * slack, wheelPosition.y - dy / length * slack };
        target->touchMove({ wheelPosition.x + wheelOffset.x, wheelPosition.y + wheelOffset.y }, wheelTouch);
    }
    if (wheelLift)
        RunLoop::main().cancel(wheelLift);
    // Turning the wheel down shows what is further down: the finger pushes the content up.
    wheelPosition = { wheelPosition.x - dx * wheelStep, wheelPosition.y - dy * wheelStep };
    target->touchMove({ wheelPosition.x + wheelOffset.x, wheelPosition.y + wheelOffset.y }, wheelTouch);
    // The finger rests before it lifts, so the content stops where the wheel left it rather than
    // gliding on.
    wheelLift = RunLoop::main().postAfter(0.15, [this] {
        wheelLift = 0;
        liftWheel();
    });
}

void GtkWindowHost::Impl::liftWheel()
{
    if (wheelLift) {
        RunLoop::main().cancel(wheelLift);
        wheelLift = 0;
    }
    auto target = std::static_pointer_cast<Window>(wheelWindow.lock());
    wheelWindow.reset();
    if (!target)
        return;
    target->touchUp({ wheelPosition.x + wheelOffset.x, wheelPosition.y + wheelOffset.y }, wheelTouch);
}

gboolean GtkWindowHost::Impl::scroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    // While the button holds a finger down, the wheel does nothing.
    if (impl.buttonHeld)
        return FALSE;
    double dx = 0;
    double dy = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP:
        dy = -1;
        break;
    case GDK_SCROLL_DOWN:
        dy = 1;
        break;
    case GDK_SCROLL_LEFT:
        dx = -1;
        break;
    case GDK_SCROLL_RIGHT:
        dx = 1;
        break;
    case GDK_SCROLL_SMOOTH:
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
        break;
    }
    if (dx == 0 && dy == 0)
        return FALSE;
    Point point = impl.screenPoint(event->x, event->y);
    impl.deliverInput([point, dx, dy](Impl& impl) { impl.wheel(point, dx, dy); });
    return TRUE;
}

gboolean GtkWindowHost::Impl::grabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    impl.buttonHeld = false;
    impl.deliverInput([](Impl& impl) { impl.touchCancel(); });
    return FALSE;
}

// Keys and input methods.

gboolean GtkWindowHost::Impl::keyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    if (!impl.focusedInput())
        return FALSE;
    impl.updateInputMethod();
    if (gtk_im_context_filter_keypress(impl.inputMethod, event))
        return TRUE;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        impl.deliverInput([](Impl& impl) {
            if (impl.focusedInput())
                impl.keyWindow()->pressReturn();
        });
        return TRUE;
    case GDK_KEY_BackSpace:
        impl.deliverInput([](Impl& impl) {
            if (impl.focusedInput())
                impl.keyWindow()->deleteBackward();
        });
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean GtkWindowHost::Impl::keyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    return impl.focusedInput() && gtk_im_context_filter_keypress(impl.inputMethod, event);
}

void GtkWindowHost::Impl::commit(GtkIMContext*, gchar* text, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    if (!impl.focusedInput() || !text)
        return;
    impl.deliverInput([committed = std::string(text)](Impl& impl) {
        if (impl.focusedInput())
            impl.keyWindow()->insertText(committed);
    });
}

gboolean GtkWindowHost::Impl::focusIn(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Impl*>(data)->updateInputMethod();
    return FALSE;
}

gboolean GtkWindowHost::Impl::focusOut(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    impl.buttonHeld = false;
    impl.deliverInput([](Impl& impl) { impl.touchCancel(); });
    impl.updateInputMethod();
    return FALSE;
}

void GtkWindowHost::Impl::realize(GtkWidget* widget, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    gtk_im_context_set_client_window(impl.inputMethod, gtk_widget_get_window(widget));
}

void GtkWindowHost::Impl::updateInputMethod()
{
    KeyInput* input = focusedInput();
    bool wanted = input && gtk_widget_has_focus(area);
    const void* responder = input;
    if (responder != inputMethodResponder) {
        // Half-composed text belongs to the field that was being edited.
        gtk_im_context_reset(inputMethod);
        inputMethodResponder = responder;
    }
    if (wanted != inputMethodFocused) {
        inputMethodFocused = wanted;
        if (wanted)
            gtk_im_context_focus_in(inputMethod);
        else
            gtk_im_context_focus_out(inputMethod);
    }
    if (!wanted)
        return;
    // The candidate window opens below the field being edited.
    if (auto* view = dynamic_cast<View*>(keyWindow()->firstResponder())) {
        Window* home = view->window();
        if (!home)
            return;
        Rect rect = view->convertRectTo(view->bounds(), home);
        Point origin = home->frame().origin;
        GdkRectangle cursor { static_cast<int>((rect.x() + origin.x) * zoom), static_cast<int>((rect.y() + origin.y) * zoom),
            static_cast<int>(rect.width() * zoom), static_cast<int>(rect.height() * zoom) };
        gtk_im_context_set_cursor_location(inputMethod, &cursor);
    }
}

// The window on the desktop.

gboolean GtkWindowHost::Impl::windowState(GtkWidget*, GdkEventWindowState* event, gpointer)
{
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED))
        return FALSE;
    if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED)
        ApplicationState::shared().enterBackground();
    else
        ApplicationState::shared().becomeActive();
    return FALSE;
}

gboolean GtkWindowHost::Impl::deleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& impl = *static_cast<Impl*>(data);
    ApplicationState::shared().terminate();
    impl.open = false;
    gtk_widget_hide(impl.toplevel);
    g_main_context_wakeup(nullptr);
    // The host destroys the window itself.
    return TRUE;
}

} // namespace qx

// The module's entry points, looked up by GtkHost.

extern "C" [[gnu::visibility("default")]] bool qx_gtkhost_initialize()
{
    static int started = -1;
    if (started < 0)
        started = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return started == 1;
}

extern "C" [[gnu::visibility("default")]] qx::GtkHost::Backend* qx_gtkhost_create(const qx::GtkHost::Options* options)
{
    return new qx::GtkWindowHost(*options);
}

extern "C" [[gnu::visibility("default")]] bool qx_gtkhost_open_file(const char* path)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path, nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    bool opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_clear_error(&error);
    g_free(uri);
    return opened;
}
