#pragma once

#include "platform/base/Value.h"

#include <functional>
#include <memory>

namespace qx {
class View;
class ViewController;
}

// The HUDs and alerts of the whole application. HUDs go on the view of the current screen (one
// shown while that screen is being dismissed waits until the screen under it is the current one,
// as a HUD on the closing screen would slide away with it); the
// one-button alert goes over the key window; the thin progress bar is one shared instance moved to
// whichever parent asks for it.
//
// The three show operations may be called from any thread: they run later on the main queue,
// after the caller has returned to the run loop. A title that is the null value (as a server
// answer may carry) shows nothing, though the HUD that was up is still removed; none shows empty.
class QXProgressHUD {
public:
    QXProgressHUD() = delete;

    // The screen the user sees. The application sets this source at start-up; without it, or
    // while it gives no controller, HUDs have nowhere to go and are not shown.
    using CurrentViewControllerSource = std::function<std::shared_ptr<qx::ViewController>()>;
    static void setCurrentViewControllerSource(CurrentViewControllerSource);

    // An activity HUD with the title; isDim darkens the screen behind it.
    static void hudExecutingWithTitle(const qx::Value& title, bool isDim);
    // A checkmark HUD with the title that hides itself after 2 s.
    static void hudCompleteWithTitle(const qx::Value& title);
    // A one-button alert ("确定") with the title and the message.
    static void alertWithTitle(const qx::Value& title, const qx::Value& detailsMessage);

    // Main thread only, at once: hides the topmost HUD of the current screen, which leaves the view
    // when its fade ends. A HUD that a show operation has queued but not yet put up is cancelled
    // too, so a dismiss never leaves a HUD behind it.
    static void hudDismiss();

    // Main thread only. Position 0 is the parent's bottom edge, 1 its top edge.
    static void showProgressOnParent(qx::View& parent, unsigned position);
    static void hideProgress();
    // One step of the simulated progress: from 0 it jumps to 0.05, 0.15 or 0.25, then rises by 0.05
    // or 0.15 every 0.3 s up to 0.9, where it waits for the bar to be hidden.
    static void simulateProgress();

    static constexpr double checkmarkDuration = 2.0;
    static constexpr double progressStepInterval = 0.3;
};
