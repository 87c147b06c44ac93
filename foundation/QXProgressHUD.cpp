#include "foundation/QXProgressHUD.h"

#include "foundation/QXNavigationController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXProgressHUDView.h"
#include "foundation/QXThinProgressBar.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

namespace {

QXProgressHUD::CurrentViewControllerSource& currentSource()
{
    static QXProgressHUD::CurrentViewControllerSource source;
    return source;
}

std::shared_ptr<qx::View> currentScreenView()
{
    auto& source = currentSource();
    if (!source)
        return nullptr;
    auto controller = source();
    if (!controller)
        return nullptr;
    return controller->view();
}

// Every queued HUD show takes a number; a dismiss cancels the shows queued before it by moving
// the line up to the last number given out.
std::atomic<uint64_t> s_lastQueuedShow { 0 };
std::atomic<uint64_t> s_cancelledThrough { 0 };

uint32_t randomNumber()
{
    static std::mutex mutex;
    static std::mt19937 generator { std::random_device {}() };
    std::lock_guard lock(mutex);
    return static_cast<uint32_t>(generator());
}

std::string textOf(const qx::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

// Hides the topmost HUD of the current screen without touching the queued shows.
void hideTopHUD()
{
    auto view = currentScreenView();
    if (!view)
        return;
    if (auto hud = QXProgressHUDView::HUDForView(*view))
        hud->hide(true);
}

// Whether the current screen, or the navigation screen holding it, is being dismissed or popped. It
// stays the current screen until the screen under it has appeared.
bool currentScreenIsLeaving()
{
    auto& source = currentSource();
    auto controller = source ? source() : nullptr;
    for (auto* screen = controller.get(); screen; screen = screen->parentViewController()) {
        if (screen->isBeingDismissed() || screen->isMovingFromParentViewController())
            return true;
        // The system's stacks slide their top screen off before they pop it.
        if (auto* stack = dynamic_cast<QXNavigationController*>(screen); stack && stack->isPopping() && stack->topViewController().get() == controller.get())
            return true;
    }
    return false;
}

// How often a show that waits for a dismissal to end looks again.
constexpr double leavingScreenStep = 0.05;

// Puts the HUD up, unless a dismiss has cancelled it. A HUD put on a screen that is being
// dismissed or popped would slide away with it and leave with its view (a screen that closes itself
// as it says "上传完成！" or "提交成功"), so the show waits until the screen has gone and the screen
// the user is left on is the current one.
template <typename Show>
void showWhenNoScreenLeaves(uint64_t ticket, Show show)
{
    if (ticket > s_cancelledThrough.load() && currentScreenIsLeaving()) {
        qx::DispatchQueue::main()->asyncAfter(leavingScreenStep, [ticket, show] { showWhenNoScreenLeaves(ticket, show); });
        return;
    }
    hideTopHUD();
    if (ticket <= s_cancelledThrough.load())
        return;
    show();
}

template <typename Show>
void queueHUD(Show show)
{
    uint64_t ticket = ++s_lastQueuedShow;
    qx::DispatchQueue::main()->async([ticket, show] { showWhenNoScreenLeaves(ticket, show); });
}

void addProgressStep()
{
    auto bar = QXThinProgressBar::shared();
    float step = static_cast<float>(randomNumber() & 1) / 10.0f + 0.05f;
    float next = std::min(static_cast<float>(bar->progress()) + step, 0.9f);
    bar->setProgress(next);
    if (next < 0.89f)
        QXProgressHUD::simulateProgress();
}

} // namespace

void QXProgressHUD::setCurrentViewControllerSource(CurrentViewControllerSource source)
{
    currentSource() = std::move(source);
}

void QXProgressHUD::hudExecutingWithTitle(const qx::Value& title, bool isDim)
{
    queueHUD([title, isDim] {
        if (title.isNull())
            return;
        auto view = currentScreenView();
        if (!view)
            return;
        auto hud = QXProgressHUDView::showHUDAddedTo(*view, true);
        hud->setDimBackground(isDim);
        hud->setLabelText(textOf(title));
    });
}

void QXProgressHUD::hudCompleteWithTitle(const qx::Value& title)
{
    queueHUD([title] {
        if (title.isNull())
            return;
        auto view = currentScreenView();
        if (!view)
            return;
        auto hud = QXProgressHUDView::showHUDAddedTo(*view, true);
        hud->setCustomView(std::make_shared<qx::ImageView>(qx::ImageCatalog::named("MB_Checkmark")));
        hud->setMode(QXProgressHUDView::Mode::CustomView);
        hud->setLabelText(textOf(title));
        hud->hide(true, checkmarkDuration);
    });
}

void QXProgressHUD::alertWithTitle(const qx::Value& title, const qx::Value& detailsMessage)
{
    // The alert is no HUD: a dismiss does not cancel it, so it takes no ticket.
    qx::DispatchQueue::main()->async([title, detailsMessage] {
        hideTopHUD();
        if (title.isNull() || detailsMessage.isNull())
            return;
        // A burst of failures (every request of a pull answered 500, say) would stack one alert per
        // request; the one on screen already says it.
        for (auto& shown : qx::AlertView::visibleAlerts()) {
            if (shown->window() == qx::Window::keyWindow() && shown->title() == title.stringValue() && shown->message() == detailsMessage.stringValue())
                return;
        }
        auto alert = QXAlertView::initWithTitle(title, detailsMessage, qx::Value("确定"), qx::Value());
        alert->show();
    });
}

void QXProgressHUD::hudDismiss()
{
    s_cancelledThrough.store(s_lastQueuedShow.load());
    hideTopHUD();
}

void QXProgressHUD::showProgressOnParent(qx::View& parent, unsigned position)
{
    auto bar = QXThinProgressBar::shared();
    bar->showOnParent(parent, position == 1 ? QXThinProgressBar::Position::Top : QXThinProgressBar::Position::Bottom);
    bar->setProgress(0);
    simulateProgress();
}

void QXProgressHUD::hideProgress()
{
    auto bar = QXThinProgressBar::shared();
    bar->hide();
    bar->setProgress(0);
}

void QXProgressHUD::simulateProgress()
{
    auto bar = QXThinProgressBar::shared();
    if (bar->progress() == 0) {
        float jump = static_cast<float>(randomNumber() % 3) / 10.0f + 0.05f;
        bar->setProgress(jump);
    }
    qx::DispatchQueue::main()->asyncAfter(progressStepInterval, addProgressStep);
}
