#include "platform/gfx/Image.h"
#include "platform/host/GtkHost.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/StatusBar.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qx;

namespace {

class GtkHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GtkHost::initialize())
            GTEST_SKIP() << "no display: run this test under xvfb-run or with DISPLAY set";
        RunLoop::main().reset();
        Animator::shared().reset();
        Keyboard::shared().reset();
        Screen::mainScreen().reset();
        m_host.emplace();
        m_button = std::make_shared<Button>(Rect(60, 200, 200, 60));
        m_button->setBackgroundColor(Color::fromRGB255(255, 0, 0));
        m_button->setTitle("登录");
        m_button->addAction(ControlEventTouchUpInside, [this](Control&) { ++m_taps; });
        window().addSubview(m_button);
        m_host->show();
        ASSERT_TRUE(m_host->runUntil([&] { return m_host->framesDrawn() > 0; }, 120)) << "the window was never drawn";
    }

    void TearDown() override
    {
        m_host.reset();
        StatusBar::shared().reset();
        Keyboard::shared().reset();
        Animator::shared().reset();
        RunLoop::main().reset();
        Screen::mainScreen().reset();
    }

    Window& window() { return m_host->window(); }
    // Lets GLib run for a while without waiting for anything in particular.
    void settle(double seconds)
    {
        m_host->runUntil([] { return false; }, seconds);
    }

    std::optional<GtkHost> m_host;
    std::shared_ptr<Button> m_button;
    int m_taps { 0 };
};

// Counts the loads a page has finished, so that a test waits for a load to end.
struct FinishDelegate : WebViewDelegate {
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    int finished { 0 };
};

TEST_F(GtkHostTest, ClickArrivesAsATapAndTheScreenshotShowsTheWindow)
{
    ASSERT_TRUE(m_host->simulateClick({ 160, 230 }));
    EXPECT_TRUE(m_host->runUntil([&] { return m_taps == 1; }, 120)) << "the click never arrived as a tap";
    // A click outside the button is not a tap on it.
    ASSERT_TRUE(m_host->simulateClick({ 20, 20 }));
    settle(0.3);
    EXPECT_EQ(m_taps, 1);

    auto path = std::filesystem::temp_directory_path() / ("qx_gtk_host_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(m_host->writeScreenshot(path));
    Image shot = Image::fromFile(path);
    std::filesystem::remove(path);
    ASSERT_FALSE(shot.isNull());
    // The window is as large as the screen at the zoom; a desktop that doubles its pixels doubles
    // the screenshot's.
    double zoom = m_host->zoom();
    int deviceScale = static_cast<int>(std::lround(m_host->pixelsPerPoint() / zoom));
    EXPECT_EQ(shot.pixelWidth(), static_cast<int>(std::ceil(320 * zoom)) * deviceScale);
    EXPECT_EQ(shot.pixelHeight(), static_cast<int>(std::ceil(568 * zoom)) * deviceScale);
    zoom = m_host->pixelsPerPoint();
    Color inButton = shot.pixelColor(static_cast<int>(70 * zoom), static_cast<int>(210 * zoom));
    EXPECT_NEAR(inButton.red, 1.0, 0.02);
    EXPECT_NEAR(inButton.green, 0.0, 0.02);
    Color outside = shot.pixelColor(static_cast<int>(20 * zoom), static_cast<int>(20 * zoom));
    EXPECT_NEAR(outside.red, 0.0, 0.02);
}

TEST_F(GtkHostTest, InputWaitsForTheRunningTaskToEnd)
{
    // A task that turns GLib's main context while it runs, as waiting for a page's script does;
    // a click that arrives meanwhile must not reach the views until the task is over.
    bool inTask = false;
    bool tappedDuringTask = false;
    m_button->addAction(ControlEventTouchUpInside, [&](Control&) { tappedDuringTask = tappedDuringTask || inTask; });
    RunLoop::main().post([&] {
        inTask = true;
        m_host->simulateClick({ 160, 230 });
        gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC / 5;
        while (g_get_monotonic_time() < end) {
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        }
        inTask = false;
    });
    EXPECT_TRUE(m_host->runUntil([&] { return m_taps == 1; }, 120));
    EXPECT_FALSE(tappedDuringTask);
}

TEST_F(GtkHostTest, RedrawsWhenTheTreeChangesAndOnlyThen)
{
    // The status bar's clock would redraw the window when the minute turns.
    StatusBar::shared().setHidden(true);
    settle(0.3);
    int frames = m_host->framesDrawn();
    settle(0.3);
    EXPECT_EQ(m_host->framesDrawn(), frames) << "an unchanged tree is not drawn again";

    // A change made by a timer of the run loop, which GLib must fire on time.
    auto label = std::make_shared<Label>(Rect(20, 20, 200, 30));
    window().addSubview(label);
    bool fired = false;
    RunLoop::main().postAfter(0.05, [&] {
        fired = true;
        label->setText("你好");
    });
    EXPECT_TRUE(m_host->runUntil([&] { return fired && m_host->framesDrawn() > frames; }, 120));

    // A post from another thread wakes GLib.
    std::atomic<bool> ran { false };
    std::thread poster([&] { RunLoop::main().post([&] { ran = true; }); });
    poster.join();
    EXPECT_TRUE(m_host->runUntil([&] { return ran.load(); }, 120));
}

TEST_F(GtkHostTest, KeysTypeIntoTheFocusedField)
{
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 40));
    field->setBorderStyle(TextBorderStyle::Line);
    int returns = 0;
    field->addAction(ControlEventEditingDidEndOnExit, [&](Control&) { ++returns; });
    window().addSubview(field);
    settle(0.1);
    ASSERT_TRUE(m_host->simulateClick({ 160, 120 }));
    ASSERT_TRUE(m_host->runUntil([&] { return field->isFirstResponder(); }, 120));

    auto key = [&](guint keyval) {
        // Sent straight into GTK's event handling, as the display server would deliver it to the
        // focused window.
        GdkWindow* window = nullptr;
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* item = toplevels; item; item = item->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
                window = gtk_widget_get_window(GTK_WIDGET(item->data));
        }
        g_list_free(toplevels);
        ASSERT_NE(window, nullptr);
        for (auto type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(window));
            event->key.keyval = keyval;
            event->key.time = GDK_CURRENT_TIME;
            gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
            GdkKeymapKey* keys = nullptr;
            gint count = 0;
            if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) && count > 0)
                event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            g_free(keys);
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
    };
    key(GDK_KEY_a);
    key(GDK_KEY_b);
    key(GDK_KEY_BackSpace);
    key(GDK_KEY_c);
    // A key that gives a Chinese character goes through the input method like any other.
    key(gdk_unicode_to_keyval(0x4e2d));
    EXPECT_TRUE(m_host->runUntil([&] { return field->text() == "ac中"; }, 120)) << field->text();
    key(GDK_KEY_Return);
    EXPECT_TRUE(m_host->runUntil([&] { return returns == 1; }, 120));
}

TEST_F(GtkHostTest, WheelScrollsWhatIsUnderThePointer)
{
    auto scroller = std::make_shared<ScrollView>(Rect(0, 0, 320, 400));
    scroller->setContentSize({ 320, 2000 });
    window().addSubview(scroller);
    settle(0.1);
    GtkWidget* area = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
            area = gtk_bin_get_child(GTK_BIN(item->data));
    }
    g_list_free(toplevels);
    ASSERT_NE(area, nullptr);
    // The drawing area is the first child of the layer that fills the window.
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* drawing = GTK_WIDGET(children->data);
    g_list_free(children);

    auto turn = [&](GdkScrollDirection direction) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(drawing)));
        event->scroll.direction = direction;
        event->scroll.x = 160 * m_host->zoom();
        event->scroll.y = 230 * m_host->zoom();
        event->scroll.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    turn(GDK_SCROLL_DOWN);
    turn(GDK_SCROLL_DOWN);
    turn(GDK_SCROLL_DOWN);
    // The finger lifts once the wheel rests; the content stays scrolled down.
    EXPECT_TRUE(m_host->runUntil([&] { return !window().hasActiveTouches(); }, 120));
    settle(0.5);
    EXPECT_NEAR(scroller->contentOffset().y, 120, 1) << "three steps of 40 points";
    turn(GDK_SCROLL_UP);
    EXPECT_TRUE(m_host->runUntil([&] { return !window().hasActiveTouches(); }, 120));
    settle(0.5);
    EXPECT_NEAR(scroller->contentOffset().y, 80, 1);

    // Over a button the wheel does nothing: the button must not be pressed.
    scroller->removeFromSuperview();
    turn(GDK_SCROLL_DOWN);
    settle(0.3);
    EXPECT_FALSE(window().hasActiveTouches());
    EXPECT_EQ(m_taps, 0);
}

TEST_F(GtkHostTest, ClosingTheWindowEndsTheRunAndTheApplication)
{
    std::vector<ApplicationState::Event> events;
    auto observer = ApplicationState::shared().addObserver([&](ApplicationState::Event event) { events.push_back(event); });
    // Asked from inside the run, as the desktop would ask.
    RunLoop::main().postAfter(0.05, [&] {
        GtkWidget* toplevel = nullptr;
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* item = toplevels; item; item = item->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(item->data)))
                toplevel = GTK_WIDGET(item->data);
        }
        g_list_free(toplevels);
        ASSERT_NE(toplevel, nullptr);
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    });
    m_host->run();
    EXPECT_FALSE(m_host->isOpen());
    EXPECT_EQ(events, std::vector<ApplicationState::Event>({ ApplicationState::Event::WillTerminate }));
    ApplicationState::shared().removeObserver(observer);

    // quit() ends a run without closing the window.
    m_host->show();
    RunLoop::main().postAfter(0.05, [&] { m_host->quit(); });
    m_host->run();
    EXPECT_TRUE(m_host->isOpen());
}

TEST_F(GtkHostTest, PagesStandWhereTheirWebViewsAre)
{
    auto webView = std::make_shared<WebView>(Rect(10, 300, 300, 200));
    auto* page = static_cast<GtkWidget*>(webView->engine().nativeWidget());
    ASSERT_NE(page, nullptr) << "the host makes web views show WebKit pages";
    window().addSubview(webView);
    double zoom = m_host->zoom();
    auto placedAt = [&](int x, int y) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(page, &allocation);
        return gtk_widget_get_parent(page) && gtk_widget_get_mapped(page)
            && std::abs(allocation.x - x) <= 1 && std::abs(allocation.y - y) <= 1
            && std::abs(allocation.width - std::lround(300 * zoom)) <= 1;
    };
    EXPECT_TRUE(m_host->runUntil([&] { return placedAt(std::lround(10 * zoom), std::lround(300 * zoom)); }, 120));

    webView->setFrame(Rect(10, 100, 300, 200));
    EXPECT_TRUE(m_host->runUntil([&] { return placedAt(std::lround(10 * zoom), std::lround(100 * zoom)); }, 120));

    webView->setHidden(true);
    EXPECT_TRUE(m_host->runUntil([&] { return !gtk_widget_get_parent(page); }, 120)) << "a hidden web view's page leaves the window";
    webView->setHidden(false);
    EXPECT_TRUE(m_host->runUntil([&] { return gtk_widget_get_parent(page) != nullptr; }, 120));
    webView->removeFromSuperview();
    EXPECT_TRUE(m_host->runUntil([&] { return !gtk_widget_get_parent(page); }, 120));
}

namespace {

// What a page in the window answers: its title, which its clicks set.
std::string pageTitle(WebView& webView)
{
    return webView.stringByEvaluatingJavaScriptFromString("document.title");
}

} // namespace

// The window draws in the view tree's order, as a headless snapshot does: a view drawn in front of
// a page shows there and takes its clicks, a translucent one shows the page through it, and the
// page takes the clicks that reach it past the views. With nothing in front again, the page's
// widget stands over the drawing and takes clicks itself.
TEST_F(GtkHostTest, ViewsInFrontOfAPageShowInTheTreesOrderAndTakeTheirClicks)
{
    m_button->removeFromSuperview();
    auto webView = std::make_shared<WebView>(Rect(10, 100, 300, 300));
    auto* page = static_cast<GtkWidget*>(webView->engine().nativeWidget());
    ASSERT_NE(page, nullptr);
    window().addSubview(webView);
    auto delegate = std::make_shared<FinishDelegate>();
    webView->setDelegate(delegate);
    webView->loadHTMLString("<html><body style=\"margin: 0; height: 300px; background: #0000ff\""
                            " onclick=\"document.title = 'clicked ' + Math.round(event.clientX / 10)\"></body></html>",
        "");
    ASSERT_TRUE(m_host->runUntil([&] { return delegate->finished > 0; }, 120));
    auto screenshot = [&] {
        auto path = std::filesystem::temp_directory_path() / ("qx_gtk_host_front_" + std::to_string(::getpid()) + ".png");
        Image shot = m_host->writeScreenshot(path) ? Image::fromFile(path) : Image();
        std::filesystem::remove(path);
        return shot;
    };
    double pixels = m_host->pixelsPerPoint();
    auto colourAt = [&](const Image& shot, const Point& point) { return shot.pixelColor(static_cast<int>(point.x * pixels), static_cast<int>(point.y * pixels)); };
    auto near = [](const Color& colour, double red, double green, double blue) {
        return std::abs(colour.red - red) < 0.06 && std::abs(colour.green - green) < 0.06 && std::abs(colour.blue - blue) < 0.06;
    };
    // The window shows the colour at the point, frame after frame, until it does.
    auto shows = [&](const Point& point, double red, double green, double blue) {
        return m_host->runUntil([&] {
            settle(0.05);
            Image shot = screenshot();
            return !shot.isNull() && near(colourAt(shot, point), red, green, blue);
        }, 120);
    };
    const Point onThePage(160, 370);
    ASSERT_TRUE(shows(onThePage, 0, 0, 1)) << "the page never showed";

    int frontTaps = 0;
    auto frontButton = [&](const Rect& frame) {
        auto button = std::make_shared<Button>(frame);
        button->setBackgroundColor(Color::fromRGB255(255, 0, 0));
        button->addAction(ControlEventTouchUpInside, [&](Control&) { ++frontTaps; });
        return button;
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<View>()> make;
        // Where the front view shows, and the colour the window has there.
        Point drawnAt;
        Color drawn;
        // A click there taps the front view's button, or else reaches the page.
        bool clickTapsTheView;
        // Where the page shows past or through the front view, and its colour there.
        Point pageAt;
        Color page;
    } cases[] = {
        { "an opaque button over part of the page", [&] { return frontButton(Rect(60, 150, 200, 60)); },
            { 160, 180 }, Color::fromRGB255(255, 0, 0), true, onThePage, Color::fromRGB255(0, 0, 255) },
        { "a dimming cover over the whole window, with a panel and its button (an alert)",
            [&] {
                auto cover = std::make_shared<View>(window().bounds());
                cover->setBackgroundColor(Color::fromWhite(0, 0.4));
                auto panel = std::make_shared<View>(Rect(30, 200, 260, 120));
                panel->setBackgroundColor(Color::whiteColor());
                panel->setCornerRadius(8);
                panel->addSubview(frontButton(Rect(20, 70, 220, 40)));
                cover->addSubview(panel);
                return cover;
            },
            { 160, 290 }, Color::fromRGB255(255, 0, 0), true, onThePage, Color::fromRGB255(0, 0, 153) },
        { "a picture that takes no touches over part of the page",
            [&] {
                auto mark = std::make_shared<View>(Rect(110, 150, 100, 60));
                mark->setBackgroundColor(Color::fromRGB255(0, 255, 0));
                mark->setUserInteractionEnabled(false);
                return mark;
            },
            { 160, 180 }, Color::fromRGB255(0, 255, 0), false, onThePage, Color::fromRGB255(0, 0, 255) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto front = test.make();
        window().addSubview(front);
        EXPECT_TRUE(shows(test.drawnAt, test.drawn.red, test.drawn.green, test.drawn.blue)) << "the view in front is not seen";
        EXPECT_TRUE(shows(test.pageAt, test.page.red, test.page.green, test.page.blue)) << "the page is not seen past or through it";
        EXPECT_TRUE(webView->engine().takesTouches()) << "the page stands behind the drawing";

        webView->stringByEvaluatingJavaScriptFromString("document.title = ''");
        int taps = frontTaps;
        ASSERT_TRUE(m_host->simulateClick(test.drawnAt));
        if (test.clickTapsTheView) {
            EXPECT_TRUE(m_host->runUntil([&] { return frontTaps == taps + 1; }, 120)) << "the view in front took no click";
            settle(0.3);
            EXPECT_EQ(pageTitle(*webView), "") << "the page took the front view's click";
        } else
            EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == "clicked 15"; }, 120)) << "the click did not reach the page";

        // Gone, the view leaves the page standing over the drawing again, where it takes clicks itself.
        front->removeFromSuperview();
        EXPECT_TRUE(shows(test.drawnAt, 0, 0, 1)) << "the page does not show where the view was";
        EXPECT_FALSE(webView->engine().takesTouches()) << "the page does not stand over the drawing again";
        webView->stringByEvaluatingJavaScriptFromString("document.title = ''");
        ASSERT_TRUE(m_host->simulateClick(onThePage));
        // The window's point (160, 370) is the page's (150, 270), give or take the window's pixels.
        EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == "clicked 15"; }, 120)) << pageTitle(*webView);
    }
    webView->removeFromSuperview();
    settle(0.3);
}

// The mouse on a page standing over the drawing is a finger on the phone's page: a drag scrolls
// what scrolls under the press, following the pointer, as far as the page's bounds let it and
// without selecting any of its text; a short press and release, a little movement included, is a
// tap that clicks where it was.
TEST_F(GtkHostTest, ADragOnAPageScrollsItAndAShortPressTapsIt)
{
    m_button->removeFromSuperview();
    auto webView = std::make_shared<WebView>(Rect(0, 100, 320, 400));
    ASSERT_NE(webView->engine().nativeWidget(), nullptr);
    window().addSubview(webView);
    auto delegate = std::make_shared<FinishDelegate>();
    webView->setDelegate(delegate);
    // Lines of text to select, and a click that names the point clicked.
    std::string lines;
    for (int line = 0; line < 200; ++line)
        lines += "第 " + std::to_string(line) + " 行文字 line of text that a drag would select<br>";
    const std::string clickNamesThePoint = " onclick=\"document.title = 'tapped ' + Math.round(event.clientX / 10) + ' ' + Math.round(event.clientY / 10)\"";
    auto drag = [&](const Point& from, const Point& to) {
        ASSERT_TRUE(m_host->simulatePointer(from, GtkHost::PointerEvent::Press));
        for (int step = 1; step <= 8; ++step) {
            settle(0.02);
            double share = step / 8.0;
            m_host->simulatePointer({ from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share }, GtkHost::PointerEvent::Move);
        }
        m_host->simulatePointer(to, GtkHost::PointerEvent::Release);
    };
    constexpr double theEnd = -1;
    struct Case {
        const char* what;
        std::string body;
        // What tells how far the page, or the part of it that scrolls, has scrolled, and how far it
        // can scroll.
        const char* position;
        const char* end;
        // The drags, each from a point to a point of the window, and the position after each
        // (theEnd: as far as it can scroll).
        struct Drag {
            Point from;
            Point to;
            double position;
        };
        std::vector<Drag> drags;
    } cases[] = {
        { "the page, up and back down past its top", "<body style=\"margin: 0\"" + clickNamesThePoint + ">" + lines + "</body>", "window.scrollY", "",
            { { { 160, 400 }, { 160, 250 }, 150 }, { { 160, 200 }, { 160, 260 }, 90 }, { { 160, 150 }, { 160, 450 }, 0 } } },
        { "the page, up past its end", "<body style=\"margin: 0; height: 500px\"" + clickNamesThePoint + ">" + lines.substr(0, 400) + "</body>",
            "window.scrollY", "(function () { var now = scrollY; scrollTo(0, 1e6); var end = scrollY; scrollTo(0, now); return end; })()", { { { 160, 450 }, { 160, 250 }, theEnd } } },
        { "a part of the page that scrolls, to the left and back past its start",
            "<body style=\"margin: 0; overflow: hidden\"" + clickNamesThePoint + "><div id=\"part\" style=\"overflow: auto; width: 320px; height: 400px\"><div style=\"width: 1000px; white-space: nowrap\">" + lines + "</div></div></body>",
            "document.getElementById('part').scrollLeft", "", { { { 250, 300 }, { 50, 300 }, 200 }, { { 60, 300 }, { 300, 300 }, 0 } } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        int finished = delegate->finished;
        webView->loadHTMLString("<html>" + test.body + "</html>", "");
        ASSERT_TRUE(m_host->runUntil([&] { return delegate->finished > finished; }, 120));
        ASSERT_TRUE(m_host->runUntil([&] { return !webView->engine().takesTouches() && webView->stringByEvaluatingJavaScriptFromString(test.position) == "0"; }, 120));
        auto position = [&] { return std::atof(webView->stringByEvaluatingJavaScriptFromString(test.position).c_str()); };
        for (const auto& step : test.drags) {
            double wanted = step.position == theEnd ? std::atof(webView->stringByEvaluatingJavaScriptFromString(test.end).c_str()) : step.position;
            // Give or take the window's pixels, which are not whole points.
            const double tolerance = 1.5;
            drag(step.from, step.to);
            EXPECT_TRUE(m_host->runUntil([&] { return std::abs(position() - wanted) <= tolerance; }, 30))
                << "a drag from " << step.from.x << " " << step.from.y << " to " << step.to.x << " " << step.to.y << " left the page at " << position() << ", not " << wanted;
            settle(0.2);
            EXPECT_NEAR(position(), wanted, tolerance) << "the page went on moving";
        }
        EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(getSelection())"), "") << "a drag selected text";
        EXPECT_EQ(pageTitle(*webView), "") << "a drag clicked";

        // A press and a release a little apart, as a finger's tap is, clicks where the press was:
        // the window's point (162, 302) is the page's (162, 202).
        double before = position();
        ASSERT_TRUE(m_host->simulatePointer({ 162, 302 }, GtkHost::PointerEvent::Press));
        settle(0.02);
        m_host->simulatePointer({ 165, 305 }, GtkHost::PointerEvent::Move);
        m_host->simulatePointer({ 165, 305 }, GtkHost::PointerEvent::Release);
        EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == "tapped 16 20"; }, 30)) << pageTitle(*webView);
        EXPECT_NEAR(position(), before, 1) << "a tap scrolled the page";
    }
    auto path = std::filesystem::current_path() / "gtk-host-page-drag.png";
    EXPECT_TRUE(m_host->writeScreenshot(path));
    webView->removeFromSuperview();
    settle(0.3);
}

// A page with lines of text, standing over the window's drawing from 100 points down, whose clicks
// each add to its title how many clicks WebKit counted and where, in tens of pixels, and which
// counts the pointer's moves it hears.
std::shared_ptr<WebView> showTextPage(GtkHost& host, Window& window)
{
    auto webView = std::make_shared<WebView>(Rect(0, 100, 320, 400));
    window.addSubview(webView);
    auto delegate = std::make_shared<FinishDelegate>();
    webView->setDelegate(delegate);
    std::string lines;
    for (int line = 0; line < 200; ++line)
        lines += "第 " + std::to_string(line) + " 行文字 line of text<br>";
    webView->loadHTMLString("<html><script>var moves = 0</script><body style=\"margin: 0\" onmousemove=\"++moves\" onclick=\"document.title += '(' + event.detail + ' at ' + Math.round(event.clientX / 10) + ' '"
                            " + Math.round(event.clientY / 10) + ')'\">"
            + lines + "</body></html>",
        "");
    EXPECT_TRUE(host.runUntil([&] { return delegate->finished > 0; }, 120));
    EXPECT_TRUE(host.runUntil([&] { return !webView->engine().takesTouches() && webView->stringByEvaluatingJavaScriptFromString("window.scrollY") == "0"; }, 120));
    return webView;
}

// A tap on a page standing over the drawing is a finger's: however soon taps follow each other at
// one place, each is a click of its own, so a double or a triple tap selects no word or line.
TEST_F(GtkHostTest, EachTapOnAPageIsAClickOfItsOwn)
{
    m_button->removeFromSuperview();
    auto webView = showTextPage(*m_host, window());
    ASSERT_TRUE(webView);
    struct Case {
        const char* what;
        int taps;
        const char* clicks;
    } cases[] = {
        { "a double tap", 2, "(1 at 16 20)(1 at 16 20)" },
        { "a triple tap", 3, "(1 at 16 20)(1 at 16 20)(1 at 16 20)" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        webView->stringByEvaluatingJavaScriptFromString("document.title = ''; getSelection().removeAllRanges()");
        // The window's point (162, 302) is the page's (162, 202), on a word of a line.
        for (int tap = 0; tap < test.taps; ++tap)
            ASSERT_TRUE(m_host->simulateClick({ 162, 302 }));
        EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == test.clicks; }, 30)) << pageTitle(*webView);
        EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("String(getSelection())"), "") << "the taps selected text";
    }
    webView->removeFromSuperview();
    settle(0.3);
}

// A press on a page whose release never reaches it ends there: when the pointer moves over the
// page with no button held (the release went elsewhere), and when the page leaves the window while
// it is held. The pointer's moves then reach the page as they are, not as the press's drag, and
// the next tap is a click of its own.
TEST_F(GtkHostTest, APressWhoseReleaseNeverCameEndsThere)
{
    m_button->removeFromSuperview();
    auto webView = showTextPage(*m_host, window());
    ASSERT_TRUE(webView);
    auto* page = static_cast<GtkWidget*>(webView->engine().nativeWidget());
    GtkWidget* layer = gtk_widget_get_parent(page);
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    } cases[] = {
        { "the pointer moves on with no button held",
            [&] {
                for (int step = 1; step <= 8; ++step)
                    m_host->simulatePointer({ 162, 302.0 - 20 * step }, GtkHost::PointerEvent::Hover);
            } },
        { "the page leaves the window and comes back while the button is held",
            [&] {
                auto cover = std::make_shared<View>(Rect(0, 100, 320, 400));
                cover->setBackgroundColor(Color::fromRGB255(0, 255, 0));
                window().addSubview(cover);
                EXPECT_TRUE(m_host->runUntil([&] { return !gtk_widget_get_parent(page); }, 120)) << "the covered page stayed in the window";
                cover->removeFromSuperview();
                EXPECT_TRUE(m_host->runUntil([&] { return gtk_widget_get_parent(page) == layer && gtk_widget_get_mapped(page) && gtk_widget_get_allocated_height(page) > 100; }, 120))
                    << "the page never came back";
                for (int step = 1; step <= 8; ++step)
                    m_host->simulatePointer({ 162, 302.0 - 20 * step }, GtkHost::PointerEvent::Move);
                m_host->simulatePointer({ 162, 142 }, GtkHost::PointerEvent::Release);
            } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        webView->stringByEvaluatingJavaScriptFromString("document.title = ''; moves = 0");
        ASSERT_TRUE(m_host->simulatePointer({ 162, 302 }, GtkHost::PointerEvent::Press));
        test.meanwhile();
        EXPECT_TRUE(m_host->runUntil([&] { return webView->stringByEvaluatingJavaScriptFromString("moves") != "0"; }, 30)) << "the moves did not reach the page";
        // A tap that follows clicks where it is, and only there; the page has not moved.
        ASSERT_TRUE(m_host->simulateClick({ 52, 152 }));
        EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == "(1 at 5 5)"; }, 30)) << pageTitle(*webView);
        EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.scrollY"), "0") << "the press dragged the page";
    }
    webView->removeFromSuperview();
    settle(0.3);
}

// While a screen slides or fades, the window takes no touches, its pages standing over the drawing
// included: a press then goes nowhere, and a press lifted then is no tap.
TEST_F(GtkHostTest, APageTakesNoTapWhileAScreenSlides)
{
    m_button->removeFromSuperview();
    auto webView = showTextPage(*m_host, window());
    ASSERT_TRUE(webView);
    struct Case {
        const char* what;
        bool pressedFirst;
    } cases[] = {
        { "pressed and released while a screen slides", false },
        { "pressed before a screen slides and released while it does", true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        webView->stringByEvaluatingJavaScriptFromString("document.title = ''");
        std::shared_ptr<void> sliding = test.pressedFirst ? nullptr : window().ignoreTouches();
        ASSERT_TRUE(m_host->simulatePointer({ 162, 302 }, GtkHost::PointerEvent::Press));
        if (test.pressedFirst)
            sliding = window().ignoreTouches();
        m_host->simulatePointer({ 162, 302 }, GtkHost::PointerEvent::Release);
        sliding.reset();
        // A tap once the screen has landed clicks where it is, and only there.
        ASSERT_TRUE(m_host->simulateClick({ 52, 152 }));
        EXPECT_TRUE(m_host->runUntil([&] { return pageTitle(*webView) == "(1 at 5 5)"; }, 30)) << pageTitle(*webView);
    }
    webView->removeFromSuperview();
    settle(0.3);
}

// A web view shown under a quarter-turn transform cannot have its toolkit widget
// turned: its page stays off screen and is drawn turned with the views, and a click on it reaches
// the element under the pointer.
TEST_F(GtkHostTest, TurnedWebViewsShowTheirPagesTurnedAndTakeClicks)
{
    auto turned = std::make_shared<View>(Rect(0, 0, 200, 100));
    turned->setCenter(Point(160, 300));
    turned->setTransform(AffineTransform::rotation(M_PI / 2));
    auto webView = std::make_shared<WebView>(Rect(0, 0, 200, 100));
    auto* page = static_cast<GtkWidget*>(webView->engine().nativeWidget());
    ASSERT_NE(page, nullptr);
    turned->addSubview(webView);
    window().addSubview(turned);
    auto delegate = std::make_shared<FinishDelegate>();
    webView->setDelegate(delegate);
    // The page's left half red, its right half blue; turned a quarter clockwise, red stands above blue.
    webView->loadHTMLString("<html><body style=\"margin: 0; display: flex\" onclick=\"document.title = 'clicked ' + event.clientX\">"
                            "<div style=\"width: 100px; height: 100px; background: #ff0000\"></div>"
                            "<div style=\"width: 100px; height: 100px; background: #0000ff\"></div></body></html>",
        "");
    ASSERT_TRUE(m_host->runUntil([&] { return delegate->finished > 0; }, 120));
    ASSERT_TRUE(m_host->runUntil([&] { return !webView->picture().isNull(); }, 120)) << "the turned page was never pictured";
    EXPECT_TRUE(GTK_IS_OFFSCREEN_WINDOW(gtk_widget_get_toplevel(page))) << "the page is off screen";
    settle(0.6);

    auto path = std::filesystem::temp_directory_path() / ("qx_gtk_host_turned_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(m_host->writeScreenshot(path));
    Image shot = Image::fromFile(path);
    std::filesystem::remove(path);
    ASSERT_FALSE(shot.isNull());
    double zoom = m_host->pixelsPerPoint();
    Color upper = shot.pixelColor(static_cast<int>(160 * zoom), static_cast<int>(260 * zoom));
    Color lower = shot.pixelColor(static_cast<int>(160 * zoom), static_cast<int>(340 * zoom));
    EXPECT_NEAR(upper.red, 1.0, 0.05);
    EXPECT_NEAR(upper.blue, 0.0, 0.05);
    EXPECT_NEAR(lower.red, 0.0, 0.05);
    EXPECT_NEAR(lower.blue, 1.0, 0.05);

    // The window's point (160, 340) is the page's point (140, 50).
    ASSERT_TRUE(m_host->simulateClick({ 160, 340 }));
    EXPECT_TRUE(m_host->runUntil([&] { return webView->stringByEvaluatingJavaScriptFromString("document.title") == "clicked 140"; }, 120))
        << webView->stringByEvaluatingJavaScriptFromString("document.title");
    turned->removeFromSuperview();
    settle(0.3);
}

namespace {

// A screen that stands only landscape: a page under a 53-point bar, and a button in the bar.
class WidePageScreen : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskLandscapeLeft; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return InterfaceOrientation::LandscapeLeft; }
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::whiteColor());
        webView = std::make_shared<WebView>(Rect(0, 53, view()->bounds().width(), view()->bounds().height() - 53));
        view()->addSubview(webView);
        button = std::make_shared<Button>(Rect(500, 15, 60, 30));
        button->setBackgroundColor(Color::fromRGB255(0, 0, 255));
        button->addAction(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        view()->addSubview(button);
    }
    std::shared_ptr<WebView> webView;
    std::shared_ptr<Button> button;
    int taps { 0 };
};

} // namespace

// While a landscape screen is in front the desktop window takes the landscape size: the screenshot
// is wide and shows the screen upright, the page stands as a widget over its web view, and a click
// lands on the button drawn under the pointer. When the screen goes, the window stands upright.
TEST_F(GtkHostTest, ALandscapeScreenTurnsTheWindowItsPageAndItsClicks)
{
    auto home = std::make_shared<ViewController>();
    window().setRootViewController(home);
    auto wide = std::make_shared<WidePageScreen>();
    home->presentViewController(wide, false);
    auto* page = static_cast<GtkWidget*>(wide->webView->engine().nativeWidget());
    ASSERT_NE(page, nullptr);
    double zoom = m_host->zoom();
    auto placed = [&] {
        GtkAllocation allocation;
        gtk_widget_get_allocation(page, &allocation);
        return gtk_widget_get_parent(page) && gtk_widget_get_mapped(page) && std::abs(allocation.y - std::lround(53 * zoom)) <= 1
            && std::abs(allocation.width - std::lround(568 * zoom)) <= 1 && std::abs(allocation.height - std::lround(267 * zoom)) <= 1;
    };
    EXPECT_TRUE(m_host->runUntil(placed, 120)) << "the page stands over its web view, as wide as the turned window";
    EXPECT_FALSE(GTK_IS_OFFSCREEN_WINDOW(gtk_widget_get_toplevel(page))) << "an upright page is a widget of the window";
    auto screenshotSize = [&] {
        auto path = std::filesystem::temp_directory_path() / ("qx_gtk_host_wide_" + std::to_string(::getpid()) + ".png");
        Image shot = m_host->writeScreenshot(path) ? Image::fromFile(path) : Image();
        std::filesystem::remove(path);
        return shot;
    };
    int deviceScale = static_cast<int>(std::lround(m_host->pixelsPerPoint() / zoom));
    EXPECT_TRUE(m_host->runUntil([&] { return screenshotSize().pixelWidth() == static_cast<int>(std::ceil(568 * zoom)) * deviceScale; }, 120));
    settle(0.3);
    Image shot = screenshotSize();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelHeight(), static_cast<int>(std::ceil(320 * zoom)) * deviceScale);
    double pixels = m_host->pixelsPerPoint();
    Color inButton = shot.pixelColor(static_cast<int>(530 * pixels), static_cast<int>(40 * pixels));
    EXPECT_NEAR(inButton.blue, 1.0, 0.02);
    EXPECT_NEAR(inButton.red, 0.0, 0.02);

    ASSERT_TRUE(m_host->simulateClick({ 530, 40 }));
    EXPECT_TRUE(m_host->runUntil([&] { return wide->taps == 1; }, 120)) << "the click never reached the button drawn there";

    wide->dismissViewControllerAnimated(false);
    EXPECT_TRUE(m_host->runUntil([&] { return screenshotSize().pixelHeight() == static_cast<int>(std::ceil(568 * zoom)) * deviceScale; }, 120));
    EXPECT_TRUE(m_host->runUntil([&] { return !gtk_widget_get_parent(page); }, 120)) << "the page left with its screen";
    window().setRootViewController(nullptr);
}

namespace {

// A screen laid out as the landscape report: a chart page behind a grid page, both over the whole
// screen, the grid's page between the 53-point bar and a 40-point toolbar drawn in front of it.
class StackedPagesScreen : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskLandscapeLeft; }
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return InterfaceOrientation::LandscapeLeft; }
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::whiteColor());
        Rect whole = view()->bounds();
        chart = std::make_shared<WebView>(whole);
        chart->scrollView()->setContentInset(EdgeInsets { 53, 0, 0, 0 });
        view()->addSubview(chart);
        grid = std::make_shared<WebView>(whole);
        grid->scrollView()->setContentInset(EdgeInsets { 53, 0, 40, 0 });
        view()->addSubview(grid);
        toolbar = std::make_shared<View>(Rect(0, whole.height() - 40, whole.width(), 40));
        toolbar->setBackgroundColor(Color::fromRGB255(0, 0, 255));
        next = std::make_shared<Button>(Rect(whole.width() / 6, 0, whole.width() / 6, 40));
        next->addAction(ControlEventTouchUpInside, [this](Control&) { ++taps; });
        toolbar->addSubview(next);
        view()->addSubview(toolbar);
    }
    std::shared_ptr<WebView> chart;
    std::shared_ptr<WebView> grid;
    std::shared_ptr<View> toolbar;
    std::shared_ptr<Button> next;
    int taps { 0 };
};

} // namespace

// A page behind another page that covers it shows nothing in the drawing, so its widget stays out of
// the window: the toolbar drawn beside the front page shows and takes its clicks, where the hidden
// page's widget lay as a white band over it. Brought to the front, that page shows instead.
TEST_F(GtkHostTest, APageCoveredByAPageInFrontLeavesTheViewsBesideItVisible)
{
    auto home = std::make_shared<ViewController>();
    window().setRootViewController(home);
    auto screen = std::make_shared<StackedPagesScreen>();
    home->presentViewController(screen, false);
    auto* chart = static_cast<GtkWidget*>(screen->chart->engine().nativeWidget());
    auto* grid = static_cast<GtkWidget*>(screen->grid->engine().nativeWidget());
    ASSERT_TRUE(chart && grid);
    ASSERT_TRUE(m_host->runUntil([&] { return gtk_widget_get_parent(grid) && gtk_widget_get_mapped(grid); }, 120)) << "the front page never showed";
    // Both pages white, as the report's blank chart and its grid are.
    auto delegate = std::make_shared<FinishDelegate>();
    for (auto& page : { screen->chart, screen->grid }) {
        page->setDelegate(delegate);
        page->loadHTMLString("<html><body style=\"margin: 0; background: #ffffff; height: 2000px\"></body></html>", "");
    }
    ASSERT_TRUE(m_host->runUntil([&] { return delegate->finished == 2; }, 120));
    settle(0.5);
    EXPECT_FALSE(gtk_widget_get_parent(chart)) << "the covered page lies over the drawn views";

    auto screenshot = [&] {
        auto path = std::filesystem::temp_directory_path() / ("qx_gtk_host_stacked_" + std::to_string(::getpid()) + ".png");
        Image shot = m_host->writeScreenshot(path) ? Image::fromFile(path) : Image();
        std::filesystem::remove(path);
        return shot;
    };
    double pixels = m_host->pixelsPerPoint();
    ASSERT_TRUE(m_host->runUntil([&] { return screenshot().pixelWidth() > screenshot().pixelHeight(); }, 120)) << "the window never turned";
    settle(0.3);
    Image shot = screenshot();
    ASSERT_FALSE(shot.isNull());
    Color inToolbar = shot.pixelColor(static_cast<int>(140 * pixels), static_cast<int>(300 * pixels));
    EXPECT_NEAR(inToolbar.blue, 1.0, 0.02) << "the toolbar is not seen";
    EXPECT_NEAR(inToolbar.red, 0.0, 0.02);
    ASSERT_TRUE(m_host->simulateClick({ 140, 300 }));
    EXPECT_TRUE(m_host->runUntil([&] { return screen->taps == 1; }, 120)) << "the toolbar's button took no click";

    // The chart in front: its page shows and the grid's leaves.
    screen->view()->bringSubviewToFront(screen->chart.get());
    EXPECT_TRUE(m_host->runUntil([&] { return gtk_widget_get_parent(chart) && !gtk_widget_get_parent(grid); }, 120));
    screen->dismissViewControllerAnimated(false);
    EXPECT_TRUE(m_host->runUntil([&] { return !gtk_widget_get_parent(chart); }, 120));
    window().setRootViewController(nullptr);
}

// Evaluating a script turns GLib's main context until the page answers; the app's own queued work
// (main-queue tasks, due timers) must wait until the call has returned, whether the script is run
// by code outside any task or by a delegate when its page has loaded, as screens do.
TEST_F(GtkHostTest, AScriptEvaluationRunsNoneOfTheAppsQueuedTasks)
{
    struct FinishDelegate : WebViewDelegate {
        void webViewDidFinishLoad(WebView& view) override
        {
            if (onFinish)
                onFinish(view);
            ++finished;
        }
        std::function<void(WebView&)> onFinish;
        int finished { 0 };
    };
    auto delegate = std::make_shared<FinishDelegate>();
    auto webView = std::make_shared<WebView>(Rect(10, 300, 300, 200));
    ASSERT_NE(webView->engine().nativeWidget(), nullptr) << "the host makes web views show WebKit pages";
    webView->setDelegate(delegate);
    window().addSubview(webView);

    std::vector<std::string> order;
    // Posts work the way app code does, then evaluates a script that takes a while to answer.
    auto postThenEvaluate = [&](WebView& view) {
        DispatchQueue::main()->async([&] { order.push_back("queued task"); });
        RunLoop::main().postAfter(0, [&] { order.push_back("due timer"); });
        std::string answer = view.stringByEvaluatingJavaScriptFromString(
            "var start = Date.now(); while (Date.now() - start < 100) { } 'answer'");
        order.push_back(answer);
    };

    delegate->onFinish = postThenEvaluate;
    webView->loadHTMLString("<html><body>page</body></html>", "");
    ASSERT_TRUE(m_host->runUntil([&] { return order.size() == 3; }, 120)) << order.size();
    EXPECT_EQ(order, std::vector<std::string>({ "answer", "queued task", "due timer" })) << "from the finish callback";

    delegate->onFinish = nullptr;
    order.clear();
    postThenEvaluate(*webView);
    EXPECT_EQ(order, std::vector<std::string>({ "answer" })) << "nothing queued ran inside the evaluation";
    ASSERT_TRUE(m_host->runUntil([&] { return order.size() == 3; }, 120)) << "the held work runs once the call returned";
    EXPECT_EQ(order, std::vector<std::string>({ "answer", "queued task", "due timer" }));
}

} // namespace
