/*
 * Connects a view of the screen to the engine that shows its page. Loads, scripts and touches go
 * down to the engine, and its reports come back through the client methods and on to the delegate,
 * if one is still alive. Both directions depend on pageRect, the part of the view left to the
 * page: it sizes the engine, places the captured picture and moves touches into page coordinates.
 */
#include "platform/web/WebView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebEngineFactory.h"
#include "platform/web/WebError.h"
#include "platform/web/WebViewDelegate.h"

#include <algorithm>
#include <cmath>

namespace qx {

WebView::WebView(std::unique_ptr<WebEngine> engine)
    : m_engine(engine ? std::move(engine) : WebEngineFactory::create())
{
    m_engine->setClient(this);
    updateEngineSize();
}

WebView::WebView(const Rect& frame, std::unique_ptr<WebEngine> engine)
    : View(frame)
    , m_engine(engine ? std::move(engine) : WebEngineFactory::create())
{
    m_engine->setClient(this);
    updateEngineSize();
}

WebView::~WebView()
{
    // The engine is still alive until the members are destroyed, so it is detached first and
    // cannot report to a view that is half gone.
    m_engine->setClient(nullptr);
}

std::shared_ptr<ScrollView> WebView::scrollView()
{
    if (!m_scrollView) {
        m_scrollView = View::make<ScrollView>(bounds());
        m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        insertSubviewAt(m_scrollView, 0);
    }
    return m_scrollView;
}

Rect WebView::pageRect() const
{
    Rect rect = bounds();
    if (!m_scrollView)
        return rect;
    EdgeInsets inset = m_scrollView->contentInset();
    // With a height of 600 and insets of 64 and 50, the page starts 64 down and is 486 high.
    // Insets larger than the view give a height of 0, not a negative one.
    double height = std::max(0.0, rect.height() - inset.top - inset.bottom);
    return Rect(rect.x(), rect.y() + inset.top, rect.width(), height);
}

// The insets are read afresh on each call. Loads, reloads, scripts and captures therefore call
// this first, to pick up an inset set since the last change of frame or bounds.
void WebView::updateEngineSize()
{
    Rect page = pageRect();
    m_engine->setViewSize(page.width(), page.height(), Screen::mainScreen().scale());
}

void WebView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    updateEngineSize();
}

void WebView::setBounds(const Rect& bounds)
{
    View::setBounds(bounds);
    updateEngineSize();
}

void WebView::capturePicture()
{
    updateEngineSize();
    m_picture = m_engine->takePicture();
}

void WebView::draw(GraphicsContext& context, const Rect& bounds)
{
    View::draw(context, bounds);
    if (m_picture)
        context.drawImage(m_picture, pageRect());
}

std::shared_ptr<View> WebView::hitTest(const Point& point)
{
    auto hit = View::hitTest(point);
    // A hit on another subview is left alone, and so is a point in the inset strips, where the
    // page is not shown.
    if (hit && (hit.get() == this || hit.get() == m_scrollView.get()) && m_engine->takesTouches() && pageRect().contains(point))
        return shared_from_this();
    return hit;
}

void WebView::touchesBegan(const TouchList& touches)
{
    if (!m_engine->takesTouches() || touches.empty()) {
        View::touchesBegan(touches);
        return;
    }
    // Kept in view coordinates; the page's origin is subtracted when the touch ends.
    m_touchStart = touches.front()->locationInView(this);
}

void WebView::touchesEnded(const TouchList& touches)
{
    if (!m_engine->takesTouches() || touches.empty()) {
        View::touchesEnded(touches);
        return;
    }
    Point end = touches.front()->locationInView(this);
    // The movement decides the gesture: from (100, 300) to (103, 304) is a distance of 5, a tap,
    // while 100 points straight up is a drag with dy = -100. Positions lose the page's origin, so
    // with a top inset of 64 a tap at y = 304 reaches the engine as 240. The differences dx and dy
    // need no such correction.
    Rect page = pageRect();
    double dx = end.x - m_touchStart.x;
    double dy = end.y - m_touchStart.y;
    // A finger that moved less than a few points tapped.
    if (std::hypot(dx, dy) < 10)
        m_engine->tapAt(end.x - page.x(), end.y - page.y());
    else
        m_engine->dragAt(m_touchStart.x - page.x(), m_touchStart.y - page.y(), dx, dy);
}

void WebView::loadData(const std::vector<uint8_t>& data, const std::string& MIMEType, const std::string& textEncodingName,
    const std::string& baseURL)
{
    updateEngineSize();
    m_engine->loadData(data, MIMEType, textEncodingName, baseURL);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    updateEngineSize();
    // The bytes go over unchanged under the label UTF-8, so the text must already be in that
    // encoding.
    m_engine->loadData(std::vector<uint8_t>(html.begin(), html.end()), "text/html", "UTF-8", baseURL);
}

void WebView::loadRequest(const WebRequest& request)
{
    if (request.url().empty())
        return;
    updateEngineSize();
    m_engine->loadURL(request.url());
}

void WebView::stopLoading()
{
    m_engine->stopLoading();
}

void WebView::reload()
{
    updateEngineSize();
    m_engine->reload();
}

bool WebView::isLoading() const
{
    return m_engine->isLoading();
}

WebRequest WebView::request() const
{
    return WebRequest(m_engine->currentURL());
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script)
{
    // A page laid out off screen takes the view's present size before its scripts measure it.
    updateEngineSize();
    return m_engine->evaluateScript(script);
}

bool WebView::isCommandRequest(const WebRequest& request)
{
    return request.hasScheme("command");
}

bool WebView::engineShouldStartLoad(const WebRequest& request, WebNavigationType type)
{
    // Decided before the delegate runs, since the delegate may drop this web view.
    bool isCommand = isCommandRequest(request);
    // Without a delegate an ordinary navigation goes ahead, and a command is still cancelled.
    bool allowed = true;
    if (auto delegate = m_delegate.lock())
        allowed = delegate->webView(*this, request, type);
    return allowed && !isCommand;
}

void WebView::engineDidStartLoad()
{
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidStartLoad(*this);
}

void WebView::engineDidFinishLoad()
{
    // The locked pointer keeps the delegate alive until its method returns, even if the method
    // drops the last other reference.
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFinishLoad(*this);
}

void WebView::engineDidFailLoad(const WebError& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->webView(*this, error);
}

} // namespace qx
