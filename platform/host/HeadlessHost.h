#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/host/ScriptHost.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class Clock;
class TextField;
class View;
class Window;

// Runs the view toolkit without a display: for tests, scripted walks through the app and PNG
// snapshots. The host sets up the screen and the clock, makes the first window and drives the main
// run loop on the calling thread. Input is injected at screen points, as a finger would give it,
// and typed text goes to the first responder, as the keyboard would give it.
//
// On a virtual clock every wait advances the clock (no real time passes, and timers fire at exactly
// their due time); on the system clock waits run the loop for real.
class HeadlessHost : public ScriptHost {
public:
    struct Options {
        Options() { }
        // The screen in points and its scale; zero keeps what the screen has now.
        Size screenSize;
        double screenScale { 0 };
        bool virtualClock { true };
        // Where a virtual clock starts, in seconds since 1970 (2026-01-01 00:00:00 UTC).
        double startTime { 1767225600.0 };
        // When set, the time the clock reads at start: a virtual clock starts there, and the system
        // clock is moved there and runs on in real time.
        std::optional<double> clockStart;
    };

    explicit HeadlessHost(Options = Options());
    // Puts back the clock that was in force before the host.
    ~HeadlessHost() override;

    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // The window the host made, which is the key window unless the app made another key.
    Window& window() const { return *m_window; }
    std::shared_ptr<Window> windowShared() const { return m_window; }
    bool usesVirtualClock() const { return m_virtualClock; }

    // Touches at screen points. Each goes to the frontmost window that has a view taking touches
    // there, and each gesture lets time pass as a finger would: a tap is held for 0.05 seconds, a
    // long press for the given time, a drag moves in even steps over its duration, and a swipe is a
    // quick drag of 0.1 seconds. Each answers whether some window took the touch.
    bool tap(const Point&) override;
    bool longPress(const Point&, double seconds = 1.0) override;
    bool drag(const Point& from, const Point& to, double seconds = 0.3, int steps = 10) override;

    // Lets time pass: advances a virtual clock, or runs the loop in real time. A virtual clock moves
    // on once the work off the main thread has ended (within workerWaitLimit real seconds).
    void wait(double seconds) override;
    static constexpr double workerWaitLimit = 60;
    // Runs whatever is due now.
    void runUntilIdle() override;

    // The screen as the visible windows draw it, at the screen's scale.
    Image snapshot() const override;
    // The view trees of the visible windows as text, one view a line, indented by depth: class,
    // frame, tag, hidden state and the texts of labels, buttons and fields. Line breaks and other
    // control characters inside texts are written as escapes, so each view stays on one line.
    static std::string dump();
    static std::string dumpTree(const View&);

    // Finding views as a person would, by what the screen shows.
    struct Target {
        std::shared_ptr<View> view;
        // The screen point to touch: the centre of the view's visible part.
        Point point;
    };
    // The frontmost visible view showing exactly this text (a label's text, a button's title, a
    // field's text or its placeholder while it is empty, a segment's title) that a touch at the
    // centre of the text's part would reach:
    // the hit view is the view itself, inside it, or a view it sits in that takes its touches.
    // Views covered by others are passed over. None when nothing matches.
    static std::optional<Target> findText(const std::string&);
    // The visible text fields in reading order: top to bottom, then left to right.
    static std::vector<Target> visibleTextFields();
    // The part of a view inside its window and the views that clip it, in screen points; the null
    // rectangle when the view is hidden, transparent or out of sight.
    static Rect visibleRect(const View&);
    // The same for a part of the view, given in its bounds coordinates.
    static Rect visiblePart(const View&, const Rect& part);

private:
    std::shared_ptr<Clock> m_previousClock;
    std::shared_ptr<Window> m_window;
    bool m_virtualClock;
};

} // namespace qx
