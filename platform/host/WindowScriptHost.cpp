#include "platform/host/WindowScriptHost.h"

#include "platform/host/GtkHost.h"
#include "platform/host/WindowStack.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace qx {

// The longest a step waits for the window to take in what it was handed: far more than it takes,
// so that only a window that stopped answering fails a step.
static constexpr double windowAnswerLimit = 30;

WindowScriptHost::WindowScriptHost(GtkHost& host)
    : m_host(host)
{
}

// As in the headless host, a gesture answers whether a window of the app takes touches at its
// start; the mouse goes there either way, and a page standing in front takes it instead.
static bool windowTakesTouchesAt(const Point& point)
{
    Point local;
    return WindowStack::windowAt(point, local);
}

bool WindowScriptHost::tap(const Point& point)
{
    bool taken = windowTakesTouchesAt(point);
    if (!m_host.simulatePointer(point, GtkHost::PointerEvent::Press))
        return false;
    // Held as long as a finger's tap in the headless host.
    wait(0.05);
    m_host.simulatePointer(point, GtkHost::PointerEvent::Release);
    runUntilIdle();
    return taken;
}

bool WindowScriptHost::longPress(const Point& point, double seconds)
{
    bool taken = windowTakesTouchesAt(point);
    if (!m_host.simulatePointer(point, GtkHost::PointerEvent::Press))
        return false;
    wait(seconds);
    m_host.simulatePointer(point, GtkHost::PointerEvent::Release);
    runUntilIdle();
    return taken;
}

bool WindowScriptHost::drag(const Point& from, const Point& to, double seconds, int steps)
{
    bool taken = windowTakesTouchesAt(from);
    if (!m_host.simulatePointer(from, GtkHost::PointerEvent::Press))
        return false;
    steps = std::max(steps, 1);
    for (int step = 1; step <= steps; ++step) {
        wait(seconds / steps);
        double share = static_cast<double>(step) / steps;
        m_host.simulatePointer({ from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share }, GtkHost::PointerEvent::Move);
    }
    m_host.simulatePointer(to, GtkHost::PointerEvent::Release);
    runUntilIdle();
    return taken;
}

void WindowScriptHost::wait(double seconds)
{
    m_host.runUntil([] { return false; }, seconds);
}

void WindowScriptHost::runUntilIdle()
{
    // The mouse's events reach the views as tasks of the run loop, which GLib runs.
    m_host.runUntil([] { return !RunLoop::main().hasPendingTasks(); }, windowAnswerLimit);
}

Image WindowScriptHost::snapshot() const
{
    int frames = m_host.framesDrawn();
    for (auto* window : WindowStack::visibleWindows())
        window->setNeedsDisplay();
    m_host.runUntil([&] { return m_host.framesDrawn() > frames; }, windowAnswerLimit);
    return m_host.screenshot();
}

} // namespace qx
