#pragma once

#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qx {

class GestureRecognizer;
class ViewController;

// The root of a view tree on the screen. It owns the root view controller's view, keeps the first
// responder, runs layout passes on the run loop, and delivers touches and typed text injected by a
// test or a host: touches go to the gesture recognizers of the touched view and its superviews
// first, then to the view itself unless a recognizer cancelled them.
class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::string className() const override { return "Window"; }

    static Window* keyWindow();
    // Every window in existence, oldest first.
    static std::vector<Window*> windows();
    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController>);

    // Turns the interface to suit the screen in front of this window (the root screen, or the last
    // screen presented over it that is not leaving): as the phone is held upright, the interface
    // stands upright whenever that screen allows it, and otherwise turns the way the screen prefers.
    // When the turn changes the screen's size, every window that covered the old screen takes the
    // turned screen's bounds (its subviews are left as they are: a screen going away keeps its
    // size), and the front screen's view, when it is in this window, takes the window's bounds.
    // Presentations, dismissals, pushes and pops call it before they lay out the screen they bring.
    void updateInterfaceOrientation();

    Responder* firstResponder() const { return m_firstResponder; }
    // Called by responders as they become or resign first responder.
    void setFirstResponder(Responder*);

    // Passes: scheduled once per run-loop turn, they lay out every view that asked for it, then
    // tell the views marked for display that they are about to draw.
    void scheduleLayout();
    void layoutNow();

    // Touch injection at window points. Each touch has an identifier so that several fingers can
    // be down at once. A touch is stamped with the time it happened: the current clock's, unless the
    // caller gives one (a scripted gesture keeps its own pace however slowly it is delivered).
    void touchDown(const Point&, int identifier = 0, std::optional<double> timestamp = {});
    void touchMove(const Point&, int identifier = 0, std::optional<double> timestamp = {});
    void touchUp(const Point&, int identifier = 0, std::optional<double> timestamp = {});
    void touchCancel(int identifier = 0);
    bool hasActiveTouches() const { return !m_touches.empty(); }

    // While a screen slides or fades in or out the window takes no touches, as on the device: a
    // touch that starts then goes nowhere, and one already down is cancelled when it moves or
    // lifts. Touches are ignored for as long as any returned token is held.
    [[nodiscard]] std::shared_ptr<void> ignoreTouches();
    bool isIgnoringTouches() const { return *m_touchBlocks > 0; }
    // The window of a view, held for as long as the returned token: none outside a window.
    static std::shared_ptr<void> ignoreTouchesDuringTransitionOf(const View*);

    // Whole gestures on the current clock (the run loop is advanced on a virtual clock and run for
    // real on the system clock): a tap, a press held for a time, and a drag in even steps. A drag's
    // touches are stamped at its own pace (from its first touch, `seconds / steps` apart), however
    // long the process takes to deliver them, so the speed at release, and with it the glide, is
    // the same on a loaded machine as on an idle one.
    void tap(const Point&);
    void doubleTap(const Point&);
    void longPress(const Point&, double seconds = 1.0);
    void drag(const Point& from, const Point& to, double seconds = 0.3, int steps = 10);
    // Taps the centre of a view that is in this window.
    void tapView(const View&);

    // Keyboard input for the first responder.
    void insertText(const std::string&);
    void deleteBackward();
    void pressReturn();

    // Called by the views and recognizers of this window.
    void gestureRecognizerDidStart(GestureRecognizer&);
    void gestureRecognizerDidFinish(GestureRecognizer&);
    void viewWillLeaveWindow(View&);

    // The end of the responder chain: the application's responder, which hears the touches that no
    // view took (none until the application sets one).
    Responder* nextResponder() const override { return s_applicationResponder; }
    static void setApplicationResponder(Responder* responder) { s_applicationResponder = responder; }

private:
    struct ActiveTouch {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    };
    void deliver(Touch::Phase, const Point&, int identifier, std::optional<double> timestamp);
    void cancelViewTouches(GestureRecognizer&);
    void finishSequenceIfIdle();
    static void passTime(double seconds);

    std::shared_ptr<ViewController> m_rootViewController;
    Responder* m_firstResponder { nullptr };
    std::map<int, ActiveTouch> m_touches;
    std::vector<std::shared_ptr<GestureRecognizer>> m_trackedRecognizers;
    double m_windowLevel { 0 };
    bool m_layoutScheduled { false };
    double m_lastTapTime { -1 };
    Point m_lastTapLocation;
    int m_lastTapCount { 0 };
    std::shared_ptr<bool> m_alive;
    std::shared_ptr<int> m_touchBlocks { std::make_shared<int>(0) };
    static inline Responder* s_applicationResponder { nullptr };
};

} // namespace qx
