#include "platform/host/HeadlessHost.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cstdio>

namespace qx {

namespace {

    // The parts of a view, in its bounds coordinates, that show the text: the whole view for a label,
    // a button or a field showing it, and the segment that bears it as a title in a segmented control.
    std::vector<Rect> partsShowingText(const View& view, const std::string& text)
    {
        std::string shown = view.visibleText();
        if (shown.empty()) {
            if (auto* label = dynamic_cast<const Label*>(&view); label && label->attributedText())
                shown = label->attributedText()->string();
        }
        if (shown == text)
            return { view.bounds() };
        std::vector<Rect> parts;
        if (auto* segments = dynamic_cast<const SegmentedControl*>(&view)) {
            for (long i = 0; i < segments->numberOfSegments(); ++i) {
                if (segments->titleForSegmentAtIndex(i) == text)
                    parts.push_back(segments->rectForSegmentAtIndex(i));
            }
        }
        return parts;
    }

    // Every view of the tree in drawing order: a view before its subviews, earlier siblings first.
    void collectInDrawingOrder(View& view, std::vector<std::shared_ptr<View>>& out)
    {
        out.push_back(view.shared_from_this());
        for (auto& subview : view.subviews())
            collectInDrawingOrder(*subview, out);
    }

    Rect screenRectOfWindow(const Window& window, const Rect& rectInWindow)
    {
        Point origin = window.frame().origin;
        return rectInWindow.offsetBy(origin.x, origin.y);
    }

    void appendEscaped(std::string& out, const std::string& text)
    {
        for (unsigned char c : text) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
    }

    void appendTree(std::string& out, const View& view, int depth)
    {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        appendEscaped(out, view.description());
        out += '\n';
        for (auto& subview : view.subviews())
            appendTree(out, *subview, depth + 1);
    }

} // namespace

HeadlessHost::HeadlessHost(Options options)
    : m_previousClock(Clock::currentShared())
    , m_virtualClock(options.virtualClock)
{
    auto& screen = Screen::mainScreen();
    if (!options.screenSize.isEmpty())
        screen.setSize(options.screenSize);
    if (options.screenScale > 0)
        screen.setScale(options.screenScale);
    if (options.virtualClock)
        Clock::setCurrent(std::make_shared<VirtualClock>(options.clockStart.value_or(options.startTime)));
    else
        Clock::setCurrent(std::make_shared<SystemClock>(options.clockStart ? *options.clockStart - SystemClock().now() : 0));
    RunLoop::main().adoptCurrentThread();
    m_window = std::make_shared<Window>();
    m_window->makeKeyAndVisible();
}

HeadlessHost::~HeadlessHost()
{
    m_window.reset();
    Clock::setCurrent(m_previousClock);
}

// Gestures hold a reference to their window while they run: time passes between the touches, and
// what runs meanwhile may close the window (an alert dismissed by the very tap).
bool HeadlessHost::tap(const Point& point)
{
    Point local;
    auto* window = WindowStack::windowAt(point, local);
    if (!window)
        return false;
    auto protect = window->weak_from_this().lock();
    window->tap(local);
    return true;
}

bool HeadlessHost::longPress(const Point& point, double seconds)
{
    Point local;
    auto* window = WindowStack::windowAt(point, local);
    if (!window)
        return false;
    auto protect = window->weak_from_this().lock();
    window->longPress(local, seconds);
    return true;
}

bool HeadlessHost::drag(const Point& from, const Point& to, double seconds, int steps)
{
    Point local;
    auto* window = WindowStack::windowAt(from, local);
    if (!window)
        return false;
    auto protect = window->weak_from_this().lock();
    // The whole stroke stays with the window it began in, in that window's coordinates.
    Point offset { local.x - from.x, local.y - from.y };
    window->drag(local, { to.x + offset.x, to.y + offset.y }, seconds, steps);
    return true;
}

void HeadlessHost::wait(double seconds)
{
    auto& loop = RunLoop::main();
    if (!Clock::current().isVirtual()) {
        loop.runFor(seconds);
        return;
    }
    // The virtual clock moves on only once the work off the main thread has ended (a form built,
    // a rule computed), serving the main thread's tasks meanwhile: what that work hands over, and
    // the timers it then starts, come in the time it would take on a device that is not busy. A
    // loaded machine could otherwise spend a walk's whole wait on the clock before a form was built,
    // and the form's own time limit would then never fall due. The real time given to the work is
    // bounded, so a worker that never ends holds no walk.
    DispatchQueue::finishWork(workerWaitLimit);
    loop.advance(seconds);
}

void HeadlessHost::runUntilIdle()
{
    RunLoop::main().runUntilIdle();
}

static void collectWebViews(View& view, std::vector<std::shared_ptr<WebView>>& out)
{
    if (auto* webView = dynamic_cast<WebView*>(&view))
        out.push_back(std::static_pointer_cast<WebView>(webView->shared_from_this()));
    for (auto& subview : view.subviews())
        collectWebViews(*subview, out);
}

Image HeadlessHost::snapshot() const
{
    auto& screen = Screen::mainScreen();
    // Pages drawn by an engine of their own are pictured first, outside the drawing, since taking
    // a picture turns the engine's event loop.
    std::vector<std::shared_ptr<WebView>> webViews;
    for (auto* window : WindowStack::visibleWindows()) {
        window->layoutIfNeeded();
        collectWebViews(*window, webViews);
    }
    for (auto& webView : webViews) {
        if (!visibleRect(*webView).isNull())
            webView->capturePicture();
    }
    // Where no window draws, the screen is black, as a phone's is.
    BitmapContext bitmap(screen.size(), screen.scale(), true);
    if (!bitmap.isValid())
        return {};
    WindowStack::render(bitmap.context());
    return std::move(bitmap).takeImage();
}

std::string HeadlessHost::dumpTree(const View& view)
{
    std::string out;
    appendTree(out, view, 0);
    return out;
}

std::string HeadlessHost::dump()
{
    std::string out;
    for (auto* window : WindowStack::visibleWindows())
        appendTree(out, *window, 0);
    return out;
}

Rect HeadlessHost::visibleRect(const View& view)
{
    return visiblePart(view, view.bounds());
}

Rect HeadlessHost::visiblePart(const View& view, const Rect& part)
{
    auto* window = view.window();
    if (!window)
        return Rect::null();
    Rect visible = view.convertRectTo(part, window);
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->targetAlpha() < 0.01)
            return Rect::null();
        if (v != &view && v->clipsToBounds())
            visible = visible.intersection(v->convertRectTo(v->bounds(), window));
    }
    visible = visible.intersection(window->bounds());
    if (visible.isNull() || visible.isEmpty())
        return Rect::null();
    return screenRectOfWindow(*window, visible);
}

std::optional<HeadlessHost::Target> HeadlessHost::findText(const std::string& text)
{
    auto windows = WindowStack::visibleWindows();
    for (auto windowIt = windows.rbegin(); windowIt != windows.rend(); ++windowIt) {
        Window& window = **windowIt;
        window.layoutIfNeeded();
        std::vector<std::shared_ptr<View>> views;
        collectInDrawingOrder(window, views);
        // Front to back: the reverse of the drawing order.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            auto candidate = *it;
            auto parts = partsShowingText(*candidate, text);
            if (parts.empty())
                continue;
            // A button's title is drawn by a label inside it; the button is what a person taps.
            if (auto button = std::dynamic_pointer_cast<Button>(candidate->superview()); button && button->currentTitle() == text) {
                candidate = button;
                parts = { button->bounds() };
            }
            View& view = *candidate;
            for (auto& part : parts) {
                Rect visible = visiblePart(view, part);
                if (visible.isNull())
                    continue;
                Point point = visible.center();
                // A window in front may cover the point, as a view in front may.
                Point local;
                if (WindowStack::windowAt(point, local) != &window)
                    continue;
                auto hit = window.hitTest(local);
                if (!hit)
                    continue;
                bool reaches = hit.get() == &view || hit->isDescendantOfView(&view) || view.isDescendantOfView(hit.get());
                if (reaches)
                    return Target { candidate, point };
            }
        }
    }
    return std::nullopt;
}

std::vector<HeadlessHost::Target> HeadlessHost::visibleTextFields()
{
    std::vector<Target> fields;
    for (auto* window : WindowStack::visibleWindows()) {
        window->layoutIfNeeded();
        std::vector<std::shared_ptr<View>> views;
        collectInDrawingOrder(*window, views);
        for (auto& view : views) {
            if (!dynamic_cast<TextField*>(view.get()))
                continue;
            Rect visible = visibleRect(*view);
            if (!visible.isNull())
                fields.push_back({ view, visible.center() });
        }
    }
    std::stable_sort(fields.begin(), fields.end(), [](const Target& a, const Target& b) {
        Rect ra = visibleRect(*a.view);
        Rect rb = visibleRect(*b.view);
        // Fields whose tops are within a point of each other stand on one line.
        if (std::abs(ra.minY() - rb.minY()) > 1)
            return ra.minY() < rb.minY();
        return ra.minX() < rb.minX();
    });
    return fields;
}

} // namespace qx
