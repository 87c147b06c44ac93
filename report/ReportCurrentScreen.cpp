/*
 * Picks a screen to present from, trying the session first and windows after it.
 */
#include "report/ReportCurrentScreen.h"

#include "net/QXSessionState.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace qx;

std::shared_ptr<ViewController> reportCurrentScreen(const View* asking)
{
    if (auto current = QXSessionState::shared().currentViewController())
        return current;
    Window* window = asking ? asking->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return nullptr;
    auto screen = window->rootViewController();
    // A root that presents A, which presents B, gives B; a window without a root gives null.
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    return screen;
}
