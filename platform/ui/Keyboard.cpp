/*
 * Drives one shared keyboard whose frame is worked out from the main screen's size and the current
 * height each time it is needed. A show request acts at once, while a hide waits for the main run
 * loop and is dropped if a show comes first. Both post the will notification immediately and the
 * did notification from a timer. They share one timer id, so reversing direction cancels the did
 * notification still waiting.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace qx {

namespace {

Value rectValue(const Rect& rect)
{
    return Value::dictionary({ { "x", rect.x() }, { "y", rect.y() }, { "width", rect.width() }, { "height", rect.height() } });
}

} // namespace

Keyboard& Keyboard::shared()
{
    static Keyboard keyboard;
    return keyboard;
}

double Keyboard::height() const
{
    if (m_height)
        return *m_height;
    return isLandscape(Screen::mainScreen().interfaceOrientation()) ? defaultLandscapeHeight : defaultHeight;
}

Rect Keyboard::frame() const
{
    // Sits on the bottom edge: on a screen 320 by 480 with a height of 216 this gives y 264 and
    // width 320.
    Size screen = Screen::mainScreen().size();
    double shown = height();
    return { 0, screen.height - shown, screen.width, shown };
}

void Keyboard::setHeight(std::optional<double> height)
{
    // Taken before m_height changes, because frame() is worked out from it.
    Rect old = frame();
    m_height = height;
    if (m_visible) {
        if (m_view)
            m_view->setFrame(frame());
        post(willShowNotification, old, frame());
        post(didShowNotification, old, frame());
    }
}

void Keyboard::post(const char* name, const Rect& begin, const Rect& end)
{
    Value info = Value::dictionary({ { frameBeginKey, rectValue(begin) }, { frameEndKey, rectValue(end) },
        { durationKey, animationDuration }, { curveKey, 7 } });
    NotificationCenter::defaultCenter().postValue(name, Value(), info);
}

void Keyboard::requestShow()
{
    m_hidePending = false;
    show();
}

void Keyboard::requestHide()
{
    // One queued block is enough, so a second request while one waits adds nothing.
    if (!m_visible || m_hidePending)
        return;
    m_hidePending = true;
    RunLoop::main().post([this] {
        // A show since the request has cleared the flag, and the keyboard stays up.
        if (!m_hidePending)
            return;
        m_hidePending = false;
        hide();
    });
}

void Keyboard::show()
{
    Rect end = frame();
    // The same frame moved down by its own height, just below the screen: y 264 becomes 480.
    Rect begin = end.offsetBy(0, end.height());
    if (m_pendingDid)
        RunLoop::main().cancel(m_pendingDid);
    m_visible = true;
    // Without a key window no view is placed, but the state and the notifications go ahead.
    if (auto* window = Window::keyWindow()) {
        if (!m_view) {
            m_view = std::make_shared<View>();
            m_view->setBackgroundColor(Color::fromRGB255(209, 213, 219));
        }
        View::performWithoutAnimation([&] { m_view->setFrame(window->convertRectFrom(end, nullptr)); });
        window->addSubview(m_view);
    }
    post(willShowNotification, begin, end);
    m_pendingDid = RunLoop::main().postAfter(animationDuration, [this, begin, end] {
        // Cleared so that a later show or hide does not cancel a timer that has already fired.
        m_pendingDid = 0;
        post(didShowNotification, begin, end);
    });
}

void Keyboard::interfaceDidTurn(const Rect& oldFrame)
{
    if (!m_visible)
        return;
    Rect end = frame();
    if (auto* window = m_view ? m_view->window() : nullptr)
        View::performWithoutAnimation([&] { m_view->setFrame(window->convertRectFrom(end, nullptr)); });
    post(willShowNotification, oldFrame, end);
    post(didShowNotification, oldFrame, end);
}

void Keyboard::hide()
{
    if (!m_visible)
        return;
    Rect begin = frame();
    Rect end = begin.offsetBy(0, begin.height());
    if (m_pendingDid)
        RunLoop::main().cancel(m_pendingDid);
    m_visible = false;
    if (m_view)
        m_view->removeFromSuperview();
    post(willHideNotification, begin, end);
    m_pendingDid = RunLoop::main().postAfter(animationDuration, [this, begin, end] {
        m_pendingDid = 0;
        post(didHideNotification, begin, end);
    });
}

void Keyboard::reset()
{
    m_height.reset();
    m_visible = false;
    m_pendingDid = 0;
    m_hidePending = false;
    if (m_view)
        m_view->removeFromSuperview();
    m_view.reset();
}

} // namespace qx
