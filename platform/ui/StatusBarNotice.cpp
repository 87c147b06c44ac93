/*
 * Keeps a single notice for the whole process and shows it as a bar at the top of the key window.
 * Showing one cancels the previous hide timer, records the text and rebuilds the bar from scratch;
 * dismissing undoes all but the history. The state is kept apart from the view, so the text is
 * there to read even when no window can show it.
 */
#include "platform/ui/StatusBarNotice.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <memory>

namespace qx {

namespace {

constexpr double barHeight = 20;

// A hideTimer or frontHook of 0 means there is none. The window is held weakly, so a notice does
// not keep it alive.
struct NoticeState {
    std::optional<std::string> text;
    bool indicator { false };
    RunLoop::TimerId hideTimer { 0 };
    std::shared_ptr<View> bar;
    // The window the bar is in, and its hook that keeps the bar in front of views added later.
    std::weak_ptr<View> barWindow;
    uint64_t frontHook { 0 };
    std::vector<std::string> history;
};

NoticeState& state()
{
    static NoticeState shared;
    return shared;
}

// Does nothing when no bar is up, so it can be called at any time. The hook is removed along with
// the bar, so hooks do not pile up on the window.
void removeBar()
{
    auto& notice = state();
    if (auto window = notice.barWindow.lock(); window && notice.frontHook)
        window->removeAfterAddSubviewHook(notice.frontHook);
    notice.barWindow.reset();
    notice.frontHook = 0;
    if (notice.bar) {
        notice.bar->removeFromSuperview();
        notice.bar = nullptr;
    }
}

// The caller sets the text first, as it is read here without a check.
void showBar()
{
    auto& notice = state();
    removeBar();
    Window* window = Window::keyWindow();
    if (!window)
        return;
    double width = window->bounds().size.width;
    auto bar = std::make_shared<View>(Rect(0, 0, width, barHeight));
    bar->setBackgroundColor(Color::fromWhite(0.97));
    double textLeft = 0;
    if (notice.indicator) {
        auto indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
        indicator->setFrame(Rect(6, 0, barHeight, barHeight));
        indicator->startAnimating();
        bar->addSubview(indicator);
        textLeft = barHeight + 6;
    }
    // The indicator's space is left free on both sides to keep the text centred: in a 320-wide
    // window the label runs from 26 to 294.
    auto label = std::make_shared<Label>(Rect(textLeft, 0, width - 2 * textLeft, barHeight));
    label->setText(*notice.text);
    label->setFont(Font::systemFontOfSize(12));
    label->setTextColor(Color::darkGrayColor());
    label->setTextAlignment(TextAlignment::Center);
    bar->addSubview(label);
    window->addSubview(bar);
    // A screen presented or a view added after the notice comes up under it, as under the phone's
    // status bar, rather than covering it (and the clock, which gives way to the notice).
    std::weak_ptr<View> weakBar = bar;
    notice.frontHook = window->addAfterAddSubviewHook([weakBar](View& window, View& added) {
        auto bar = weakBar.lock();
        if (bar && &added != bar.get())
            window.bringSubviewToFront(bar.get());
    });
    notice.barWindow = window->weak_from_this();
    notice.bar = std::move(bar);
}

} // namespace

void StatusBarNotice::showWithStatus(const std::string& text, std::optional<double> dismissAfterSeconds, bool showsActivityIndicator)
{
    auto& notice = state();
    // Otherwise the old timer would hide the new notice: one shown for 3 seconds and replaced
    // after 2 would take its successor away a second later.
    if (notice.hideTimer) {
        RunLoop::main().cancel(notice.hideTimer);
        notice.hideTimer = 0;
    }
    notice.text = text;
    notice.indicator = showsActivityIndicator;
    notice.history.push_back(text);
    showBar();
    if (dismissAfterSeconds)
        notice.hideTimer = RunLoop::main().postAfter(*dismissAfterSeconds, [] {
            // The timer has already fired, so its id is cleared before dismiss() would try to
            // cancel it.
            state().hideTimer = 0;
            dismiss();
        });
}

void StatusBarNotice::dismiss()
{
    auto& notice = state();
    if (notice.hideTimer) {
        RunLoop::main().cancel(notice.hideTimer);
        notice.hideTimer = 0;
    }
    notice.text.reset();
    notice.indicator = false;
    removeBar();
}

std::optional<std::string> StatusBarNotice::currentText()
{
    return state().text;
}

bool StatusBarNotice::showsActivityIndicator()
{
    return state().text && state().indicator;
}

const std::vector<std::string>& StatusBarNotice::history()
{
    return state().history;
}

void StatusBarNotice::resetHistory()
{
    state().history.clear();
}

} // namespace qx
