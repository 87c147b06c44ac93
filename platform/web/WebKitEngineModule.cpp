// The WebKitGTK engine, built as the module libqx_webkit.so that WebKitWebEngine loads when the first
// engine is made. GTK and WebKit are linked here only; the program's own symbols (the log, the run
// loop) come from the program that loads the module.

#include "platform/base/Log.h"
#include "platform/runtime/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineClient.h"
#include "platform/web/WebError.h"
#include "platform/web/WebRequest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qx {

namespace {

    class WebKitEngine final : public WebEngine {
    public:
        explicit WebKitEngine(bool offscreen);
        ~WebKitEngine() override;

        void loadData(const std::vector<uint8_t>&, const std::string& mimeType, const std::string& textEncodingName,
            const std::string& baseURL) override;
        void loadURL(const std::string& url) override;
        void stopLoading() override;
        void reload() override;
        bool isLoading() const override;
        std::string currentURL() const override;
        std::string evaluateScript(std::string_view script) override;
        void* nativeWidget() const override;
        void setScriptTimeout(double seconds) override;
        void setViewSize(double width, double height, double scale) override;
        Image takePicture() override;
        bool takesTouches() const override;
        void holdOffscreen() override;
        void setBehindHostDrawing(bool) override;
        void tapAt(double x, double y) override;
        void dragAt(double x, double y, double dx, double dy) override;

        struct Impl;

    private:
        std::unique_ptr<Impl> m_impl;
    };

} // namespace

struct WebKitEngine::Impl {
    WebKitEngine* engine { nullptr };
    WebKitWebView* view { nullptr };
    // The off-screen window that holds the page where no host places it, with the page's size in
    // pixels and its zoom (the screen's scale).
    GtkWidget* offscreenWindow { nullptr };
    int pixelWidth { 0 };
    int pixelHeight { 0 };
    double zoom { 1 };
    // The width in points of the web view's page, as last given, for the scale of pictures taken
    // where a host placed the widget.
    double pointWidth { 0 };
    // Whether a host that placed the widget draws views in front of it, showing the page from
    // pictures meanwhile.
    bool behindHostDrawing { false };
    double scriptTimeout { 10 };
    bool loading { false };
    bool loadFailed { false };
    // Set when the client refused a navigation, whose end WebKit may report as a failure.
    bool refusedNavigation { false };
    // Nesting depth of synchronous evaluations now turning the main context.
    int evaluating { 0 };
    // Reports held back while an evaluation runs, and the idle source that delivers them.
    struct Pending {
        std::function<void()> call;
        // A navigation decision held back with its own reference; made by the call.
        WebKitPolicyDecision* decision { nullptr };
    };
    std::deque<Pending> pending;
    guint flushSource { 0 };
    // Cancels the empty script that a load sends ahead, should the engine go first.
    GCancellable* warming { g_cancellable_new() };
    // Expires with the engine, so code that ran a client callback or turned the main context can
    // tell whether the engine still exists before touching it.
    std::shared_ptr<bool> alive { std::make_shared<bool>(true) };

    void report(std::function<void()>, WebKitPolicyDecision* = nullptr);
    void prepareScriptAnswers();
    void scheduleFlush();
    static gboolean flush(gpointer);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailedSignal(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer);
    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    void decide(WebKitPolicyDecision*, bool newWindow);
};

static WebNavigationType navigationType(WebKitNavigationAction* action)
{
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return WebNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return WebNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return WebNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return WebNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return WebNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return WebNavigationType::Other;
}

static bool initializeToolkit()
{
    static int started = -1;
    if (started < 0)
        started = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return started == 1;
}

// WebKit shows a PDF document in a viewer of its own, whose toolbar and main part are wider than a
// phone's screen of 320 points (the main part is at least 350 pixels wide): the page and the toolbar
// were cut off at the right, with a scroll bar under them. As the phone's web view shows a PDF, the
// pages take the view's width, which the viewer fits them to, and no viewer toolbar stands above them.
// The style applies to the viewer's own frames only, never to a page a screen loads.
static void showsDocumentsAsThePhoneDoes(WebKitWebView* view)
{
    static const char* const viewerFrames[] = { "webkit-pdfjs-viewer://*/*", nullptr };
    WebKitUserStyleSheet* style = webkit_user_style_sheet_new(
        "#toolbarContainer { display: none !important; }"
        " #mainContainer { min-width: 0 !important; }"
        " #viewerContainer { inset-block-start: 0 !important; }",
        WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, viewerFrames, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), style);
    webkit_user_style_sheet_unref(style);
}

WebKitEngine::WebKitEngine(bool offscreen)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->engine = this;
    m_impl->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_object_ref_sink(m_impl->view);
    // The app's pages are documents of the bundle drawn into a canvas or a table: they need no
    // graphics card, keep nothing to go back to and fetch nothing worth a memory cache. Without the
    // card's compositing, the web process of a chart or grid page stays some 30 MB smaller.
    WebKitSettings* settings = webkit_web_view_get_settings(m_impl->view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_web_context_set_cache_model(webkit_web_view_get_context(m_impl->view), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // A page scrolls at once where it is told to, as a finger's drag moves it (GtkPageFinger): an
    // animated scroll lags behind the pointer and lands pixels away from where the drag left it.
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
    showsDocumentsAsThePhoneDoes(m_impl->view);
    if (offscreen)
        holdOffscreen();
    g_signal_connect(m_impl->view, "decide-policy", G_CALLBACK(Impl::decidePolicy), m_impl.get());
    g_signal_connect(m_impl->view, "load-changed", G_CALLBACK(Impl::loadChanged), m_impl.get());
    g_signal_connect(m_impl->view, "load-failed", G_CALLBACK(Impl::loadFailedSignal), m_impl.get());
    g_signal_connect(m_impl->view, "web-process-terminated", G_CALLBACK(Impl::webProcessTerminated), m_impl.get());
}

WebKitEngine::~WebKitEngine()
{
    m_impl->alive.reset();
    g_cancellable_cancel(m_impl->warming);
    g_object_unref(m_impl->warming);
    if (m_impl->flushSource)
        g_source_remove(m_impl->flushSource);
    for (auto& pending : m_impl->pending) {
        if (pending.decision) {
            webkit_policy_decision_ignore(pending.decision);
            g_object_unref(pending.decision);
        }
    }
    g_signal_handlers_disconnect_by_data(m_impl->view, m_impl.get());
    webkit_web_view_stop_loading(m_impl->view);
    // The page leaves the window with its web view, wherever the host placed it.
    GtkWidget* widget = GTK_WIDGET(m_impl->view);
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    g_object_unref(m_impl->view);
    if (m_impl->offscreenWindow)
        gtk_widget_destroy(m_impl->offscreenWindow);
}

void WebKitEngine::loadData(const std::vector<uint8_t>& data, const std::string& mimeType,
    const std::string& textEncodingName, const std::string& baseURL)
{
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    m_impl->loading = true;
    webkit_web_view_load_bytes(m_impl->view, bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
        textEncodingName.empty() ? nullptr : textEncodingName.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    g_bytes_unref(bytes);
    m_impl->prepareScriptAnswers();
}

void WebKitEngine::loadURL(const std::string& url)
{
    m_impl->loading = true;
    webkit_web_view_load_uri(m_impl->view, url.c_str());
    m_impl->prepareScriptAnswers();
}

void WebKitEngine::stopLoading()
{
    webkit_web_view_stop_loading(m_impl->view);
}

void WebKitEngine::reload()
{
    m_impl->loading = true;
    webkit_web_view_reload(m_impl->view);
    m_impl->prepareScriptAnswers();
}

static void preparedScriptAnswered(GObject* source, GAsyncResult* asyncResult, gpointer)
{
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error))
        g_object_unref(value);
    if (error)
        g_error_free(error);
}

// WebKit reads a script's answer in a script context of this process, which it makes for the first
// answer and drops after some seconds unused: 15-35 ms of processor time that the app's first call
// on a fresh page waited for, after the page's own work was done. An empty script sent as a page
// starts loading has the context made while the web process loads the page, and its answer is
// dropped. It runs in whichever document the view holds by then and changes nothing in it.
void WebKitEngine::Impl::prepareScriptAnswers()
{
    webkit_web_view_evaluate_javascript(view, "", 0, nullptr, nullptr, warming, preparedScriptAnswered, nullptr);
}

bool WebKitEngine::isLoading() const
{
    return m_impl->loading;
}

std::string WebKitEngine::currentURL() const
{
    const char* uri = webkit_web_view_get_uri(m_impl->view);
    return uri ? uri : "";
}

void* WebKitEngine::nativeWidget() const
{
    return m_impl->view;
}

void WebKitEngine::setScriptTimeout(double seconds)
{
    m_impl->scriptTimeout = seconds;
}

void WebKitEngine::setViewSize(double width, double height, double scale)
{
    m_impl->pointWidth = width;
    // Where a host placed the widget, the host sizes it.
    if (!m_impl->offscreenWindow || gtk_widget_get_parent(GTK_WIDGET(m_impl->view)) != m_impl->offscreenWindow)
        return;
    scale = scale > 0 ? scale : 1;
    int pixelWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    int pixelHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    if (scale != m_impl->zoom) {
        // The page lays out in points and draws at the screen's scale, as on the phone.
        m_impl->zoom = scale;
        webkit_web_view_set_zoom_level(m_impl->view, scale);
    }
    if (pixelWidth == m_impl->pixelWidth && pixelHeight == m_impl->pixelHeight)
        return;
    m_impl->pixelWidth = pixelWidth;
    m_impl->pixelHeight = pixelHeight;
    gtk_widget_set_size_request(GTK_WIDGET(m_impl->view), pixelWidth, pixelHeight);
    gtk_window_resize(GTK_WINDOW(m_impl->offscreenWindow), pixelWidth, pixelHeight);
    // Allocated now, so the web process hears of the size before any script that follows.
    gtk_container_check_resize(GTK_CONTAINER(m_impl->offscreenWindow));
}

namespace {

    // Shared between the waiting evaluation and WebKit's callback, which may come after a time-out.
    struct Evaluation {
        bool done { false };
        std::string result;
        std::string error;
    };

} // namespace

static void evaluationFinished(GObject* source, GAsyncResult* asyncResult, gpointer data)
{
    auto* holder = static_cast<std::shared_ptr<Evaluation>*>(data);
    auto& evaluation = **holder;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
    if (value) {
        if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            char* text = jsc_value_to_string(value);
            if (text)
                evaluation.result = text;
            g_free(text);
        }
        g_object_unref(value);
    } else if (error) {
        evaluation.error = error->message;
        g_error_free(error);
    }
    evaluation.done = true;
    delete holder;
}

static gboolean evaluationTimedOut(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

std::string WebKitEngine::evaluateScript(std::string_view script)
{
    auto evaluation = std::make_shared<Evaluation>();
    std::weak_ptr<bool> alive = m_impl->alive;
    Impl* impl = m_impl.get();
    GCancellable* cancellable = g_cancellable_new();
    bool timedOut = false;
    double timeoutSeconds = impl->scriptTimeout;
    guint timeout = g_timeout_add(static_cast<guint>(timeoutSeconds * 1000), evaluationTimedOut, &timedOut);

    ++impl->evaluating;
    // Only the engine's and the desktop's events run while the answer is awaited: the app's own
    // queued tasks wait until the evaluation has returned.
    RunLoop::main().hold();
    webkit_web_view_evaluate_javascript(impl->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
        cancellable, evaluationFinished, new std::shared_ptr<Evaluation>(evaluation));
    // The host may run other work from this context meanwhile; if that drops this engine, the
    // answer is still taken, but nothing of the engine is touched afterwards.
    while (!evaluation->done && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    RunLoop::main().release();
    if (!timedOut)
        g_source_remove(timeout);
    else
        g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);

    if (!alive.expired()) {
        --impl->evaluating;
        if (!impl->evaluating && !impl->pending.empty())
            impl->scheduleFlush();
    }
    if (timedOut)
        Log::warning("web view: a script did not answer within " + std::to_string(timeoutSeconds) + " s");
    else if (!evaluation->error.empty())
        Log::warning("web view: a script failed: " + evaluation->error);
    return evaluation->result;
}

namespace {

    struct Picture {
        bool done { false };
        cairo_surface_t* surface { nullptr };
    };

} // namespace

static void pictureFinished(GObject* source, GAsyncResult* asyncResult, gpointer data)
{
    auto* holder = static_cast<std::shared_ptr<Picture>*>(data);
    auto& picture = **holder;
    GError* error = nullptr;
    picture.surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
    if (error) {
        Log::warning(std::string("web view: no picture of the page: ") + error->message);
        g_error_free(error);
    }
    picture.done = true;
    delete holder;
}

Image WebKitEngine::takePicture()
{
    Impl* impl = m_impl.get();
    bool offscreen = impl->offscreenWindow && gtk_widget_get_parent(GTK_WIDGET(impl->view)) == impl->offscreenWindow;
    if (offscreen ? !impl->pixelWidth : !impl->behindHostDrawing || !gtk_widget_get_mapped(GTK_WIDGET(impl->view)) || impl->pointWidth <= 0)
        return {};
    // The size asked last must be laid out before the picture is taken. GTK is turned only until it
    // is: each turn may draw the whole window, which a loaded machine does slowly, and while views
    // move there is always a frame to draw.
    GtkWidget* widget = GTK_WIDGET(impl->view);
    auto laidOut = [widget] {
        int width = -1;
        int height = -1;
        gtk_widget_get_size_request(widget, &width, &height);
        return (width < 0 || gtk_widget_get_allocated_width(widget) == width) && (height < 0 || gtk_widget_get_allocated_height(widget) == height);
    };
    for (int i = 0; i < 200 && !laidOut() && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);

    auto picture = std::make_shared<Picture>();
    std::weak_ptr<bool> alive = impl->alive;
    GCancellable* cancellable = g_cancellable_new();
    bool timedOut = false;
    guint timeout = g_timeout_add(static_cast<guint>(impl->scriptTimeout * 1000), evaluationTimedOut, &timedOut);
    ++impl->evaluating;
    RunLoop::main().hold();
    webkit_web_view_get_snapshot(impl->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable, pictureFinished,
        new std::shared_ptr<Picture>(picture));
    while (!picture->done && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    RunLoop::main().release();
    if (!timedOut)
        g_source_remove(timeout);
    else
        g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    double zoom = 0;
    if (!alive.expired()) {
        --impl->evaluating;
        if (!impl->evaluating && !impl->pending.empty())
            impl->scheduleFlush();
        zoom = offscreen ? impl->zoom : 0;
    }
    if (timedOut)
        Log::warning("web view: the page's picture did not come within " + std::to_string(impl->scriptTimeout) + " s");
    if (!picture->done || !picture->surface)
        return {};

    // WebKit's surface may be of any kind; the picture is a plain image surface of its own.
    cairo_surface_t* source = picture->surface;
    int width = cairo_image_surface_get_width(source);
    int height = cairo_image_surface_get_height(source);
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_t* probe = cairo_create(source);
        cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
        cairo_destroy(probe);
        width = static_cast<int>(x2 - x1);
        height = static_cast<int>(y2 - y1);
    }
    // Where a host placed the widget, the picture has the window's pixels: as many a point as the
    // page's width in pixels has for its width in points.
    if (!zoom && !alive.expired() && impl->pointWidth > 0)
        zoom = width / impl->pointWidth;
    Image image;
    if (width > 0 && height > 0 && zoom > 0) {
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        image = Image::fromPlatformSurface(copy, zoom);
        cairo_surface_destroy(copy);
    }
    cairo_surface_destroy(source);
    return image;
}

void WebKitEngine::holdOffscreen()
{
    GtkWidget* widget = GTK_WIDGET(m_impl->view);
    if (m_impl->offscreenWindow && gtk_widget_get_parent(widget) == m_impl->offscreenWindow)
        return;
    // A page needs a realized widget with a size to lay itself out and draw; with no window on
    // screen, an off-screen window gives it both.
    if (!m_impl->offscreenWindow)
        m_impl->offscreenWindow = gtk_offscreen_window_new();
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_container_add(GTK_CONTAINER(m_impl->offscreenWindow), widget);
    gtk_widget_show_all(m_impl->offscreenWindow);
    m_impl->behindHostDrawing = false;
    // The next size and scale given are applied afresh, whatever a host set meanwhile.
    m_impl->pixelWidth = 0;
    m_impl->pixelHeight = 0;
    m_impl->zoom = 0;
}

void WebKitEngine::setBehindHostDrawing(bool behind)
{
    m_impl->behindHostDrawing = behind;
}

bool WebKitEngine::takesTouches() const
{
    bool offscreen = m_impl->offscreenWindow && gtk_widget_get_parent(GTK_WIDGET(m_impl->view)) == m_impl->offscreenWindow;
    return offscreen || m_impl->behindHostDrawing;
}

static std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void WebKitEngine::tapAt(double x, double y)
{
    // The page gets the events a finger's tap gives a page: pressed, released and clicked on the
    // element under the point.
    evaluateScript("(function (x, y) { var target = document.elementFromPoint(x, y); if (!target) return;"
                   " var init = { bubbles: true, cancelable: true, view: window, clientX: x, clientY: y, button: 0 };"
                   " target.dispatchEvent(new MouseEvent('mousedown', init)); target.dispatchEvent(new MouseEvent('mouseup', init));"
                   " target.dispatchEvent(new MouseEvent('click', init)); })("
        + number(x) + ", " + number(y) + ")");
}

void WebKitEngine::dragAt(double x, double y, double dx, double dy)
{
    // The nearest element under the point that can scroll moves against the finger, or else the page.
    evaluateScript("(function (x, y, dx, dy) { var element = document.elementFromPoint(x, y);"
                   " for (; element && element !== document.body; element = element.parentElement) {"
                   "  var style = getComputedStyle(element);"
                   "  var scrolls = /(auto|scroll)/.test(style.overflow + style.overflowX + style.overflowY);"
                   "  if (scrolls && (element.scrollHeight > element.clientHeight || element.scrollWidth > element.clientWidth)) {"
                   "   element.scrollBy(-dx, -dy); return; } }"
                   " window.scrollBy(-dx, -dy); })("
        + number(x) + ", " + number(y) + ", " + number(dx) + ", " + number(dy) + ")");
}

void WebKitEngine::Impl::report(std::function<void()> call, WebKitPolicyDecision* decision)
{
    if (!evaluating && pending.empty()) {
        call();
        return;
    }
    if (decision)
        g_object_ref(decision);
    pending.push_back({ std::move(call), decision });
    if (!evaluating)
        scheduleFlush();
}

void WebKitEngine::Impl::scheduleFlush()
{
    // At the default priority, as the engine's own signals come: an idle source would wait behind
    // every busier one, and a window whose frames take longer than their period (a slow machine)
    // would hold a page's load reports back for good.
    if (!flushSource)
        flushSource = g_idle_add_full(G_PRIORITY_DEFAULT, flush, this, nullptr);
}

gboolean WebKitEngine::Impl::flush(gpointer data)
{
    auto* impl = static_cast<Impl*>(data);
    impl->flushSource = 0;
    std::weak_ptr<bool> alive = impl->alive;
    while (!impl->pending.empty() && !impl->evaluating) {
        auto next = std::move(impl->pending.front());
        impl->pending.pop_front();
        next.call();
        if (next.decision)
            g_object_unref(next.decision);
        if (alive.expired())
            return G_SOURCE_REMOVE;
    }
    return G_SOURCE_REMOVE;
}

void WebKitEngine::Impl::decide(WebKitPolicyDecision* decision, bool newWindow)
{
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebRequest request(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    WebNavigationType type = navigationType(action);
    auto* client = engine->client();
    // The client may drop the engine; the view and the decision are kept by the signal emission or
    // by the reference taken when the decision was held back.
    WebKitWebView* webView = view;
    g_object_ref(webView);
    std::weak_ptr<bool> engineAlive = alive;
    bool allowed = !client || client->engineShouldStartLoad(request, type);
    if (!allowed || newWindow)
        webkit_policy_decision_ignore(decision);
    else
        webkit_policy_decision_use(decision);
    if (!engineAlive.expired()) {
        if (!allowed)
            refusedNavigation = true;
        // A page has one window here: a link meant for a new one opens in place.
        if (allowed && newWindow)
            webkit_web_view_load_uri(webView, request.url().c_str());
    }
    g_object_unref(webView);
}

gboolean WebKitEngine::Impl::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* impl = static_cast<Impl*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    impl->report([impl, decision, newWindow] { impl->decide(decision, newWindow); }, decision);
    return TRUE;
}

void WebKitEngine::Impl::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* impl = static_cast<Impl*>(data);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        impl->loading = true;
        impl->loadFailed = false;
        impl->report([impl] {
            if (auto* client = impl->engine->client())
                client->engineDidStartLoad();
        });
        break;
    case WEBKIT_LOAD_FINISHED:
        impl->loading = false;
        if (!impl->loadFailed) {
            impl->report([impl] {
                if (auto* client = impl->engine->client())
                    client->engineDidFinishLoad();
            });
        }
        break;
    case WEBKIT_LOAD_REDIRECTED:
    case WEBKIT_LOAD_COMMITTED:
        break;
    }
}

gboolean WebKitEngine::Impl::loadFailedSignal(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
{
    auto* impl = static_cast<Impl*>(data);
    impl->loadFailed = true;
    // A navigation that the client refused may end this way; the client already knows of it. The
    // same error for a document WebKit cannot show is a failure like any other.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        && impl->refusedNavigation) {
        impl->refusedNavigation = false;
        return TRUE;
    }
    WebError webError(g_quark_to_string(error->domain), error->code, error->message);
    impl->report([impl, webError] {
        if (auto* client = impl->engine->client())
            client->engineDidFailLoad(webError);
    });
    // No error page: the screen decides what a failure shows.
    return TRUE;
}

// The process that ran the page ended (it crashed, or the system took its memory): the page is gone
// and a load under way never finishes, so the client hears of a failure instead of waiting for it.
// The next load starts a new process.
void WebKitEngine::Impl::webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* impl = static_cast<Impl*>(data);
    impl->loading = false;
    std::string why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page's process ran out of memory"
        : reason == WEBKIT_WEB_PROCESS_CRASHED                          ? "the page's process crashed"
                                                                        : "the page's process was ended";
    Log::warning("web view: " + why);
    WebError webError(WebError::pageProcessEndedDomain, static_cast<int>(reason), why);
    impl->report([impl, webError] {
        if (auto* client = impl->engine->client())
            client->engineDidFailLoad(webError);
    });
}

} // namespace qx

// The module's entry points, looked up by WebKitWebEngine.

extern "C" [[gnu::visibility("default")]] bool qx_webkit_initialize_toolkit()
{
    return qx::initializeToolkit();
}

extern "C" [[gnu::visibility("default")]] qx::WebEngine* qx_webkit_create_engine(bool offscreen)
{
    if (!qx::initializeToolkit())
        return nullptr;
    return new qx::WebKitEngine(offscreen);
}

extern "C" [[gnu::visibility("default")]] void qx_webkit_dispatch_pending()
{
    if (!qx::initializeToolkit())
        return;
    // Bounded, so a page that keeps posting work cannot hold the caller's loop.
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) { }
}

extern "C" [[gnu::visibility("default")]] bool qx_webkit_run_main_context_until(const std::function<bool()>* predicate, double timeoutSeconds)
{
    if (!qx::initializeToolkit())
        return (*predicate)();
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * G_USEC_PER_SEC);
    while (!(*predicate)()) {
        if (g_get_monotonic_time() >= deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}
