#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/runtime/RunLoop.h"

#include <memory>
#include <optional>

namespace qx {

class View;

// The simulated on-screen keyboard. It rises when a text input becomes first responder and falls
// when the last one resigns, over animationDuration, and tells the default notification centre:
// the will notifications at once, the did notifications when the move is over. Their user info
// holds the end frame (keyboardFrameEndKey: a dictionary of "x", "y", "width", "height" in screen
// points), the begin frame, the duration and the curve.
class Keyboard {
public:
    static Keyboard& shared();

    static constexpr double animationDuration = 0.25;
    static constexpr double defaultHeight = 216;
    // A phone lying on its side shows a lower keyboard.
    static constexpr double defaultLandscapeHeight = 162;

    static constexpr const char* willShowNotification = "KeyboardWillShowNotification";
    static constexpr const char* didShowNotification = "KeyboardDidShowNotification";
    static constexpr const char* willHideNotification = "KeyboardWillHideNotification";
    static constexpr const char* didHideNotification = "KeyboardDidHideNotification";
    static constexpr const char* frameEndKey = "KeyboardFrameEndUserInfoKey";
    static constexpr const char* frameBeginKey = "KeyboardFrameBeginUserInfoKey";
    static constexpr const char* durationKey = "KeyboardAnimationDurationUserInfoKey";
    static constexpr const char* curveKey = "KeyboardAnimationCurveUserInfoKey";

    bool isVisible() const { return m_visible; }
    // The height set, or else the default for the way the interface stands.
    double height() const;
    // Takes effect at the next show; a keyboard on screen moves to the new height at once. None
    // goes back to the default for the way the interface stands.
    void setHeight(std::optional<double>);
    // The keyboard's frame on the screen when shown.
    Rect frame() const;

    // Called by the windows when the interface has turned: a keyboard on screen takes the turned
    // screen's width and its height for the new way, and says so as it does when it rises.
    void interfaceDidTurn(const Rect& oldFrame);

    // Called by text inputs as they become and resign first responder. A hide followed by a show
    // in the same run-loop turn (focus moving between fields) keeps the keyboard up.
    void requestShow();
    void requestHide();

    // Back to hidden and the default height, with nothing pending (between tests).
    void reset();

private:
    void show();
    void hide();
    void post(const char* name, const Rect& begin, const Rect& end);

    std::optional<double> m_height;
    bool m_visible { false };
    RunLoop::TimerId m_pendingDid { 0 };
    bool m_hidePending { false };
    std::shared_ptr<View> m_view;
};

} // namespace qx
