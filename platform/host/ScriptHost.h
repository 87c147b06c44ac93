#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qx {

// What a scripted walk asks of the host it walks the screens in: touches at screen points, time
// passing and pictures of the screen. The headless host gives them on its own clock, with touches
// handed to the windows; the desktop window gives them as a mouse and the display would, on the
// real clock. Typing and the keyboard are the same in both: text goes to the first responder of
// the key window, as the phone's keyboard gives it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Each answers whether something took the touch.
    virtual bool tap(const Point&) = 0;
    virtual bool longPress(const Point&, double seconds) = 0;
    virtual bool drag(const Point& from, const Point& to, double seconds, int steps) = 0;
    // A quick drag of a tenth of a second.
    bool swipe(const Point& from, const Point& to) { return drag(from, to, 0.1, 5); }

    // False when nothing has the keyboard focus.
    bool typeText(const std::string&);
    bool pressReturn();
    bool pressDelete();
    // The simulated keyboard at a height in points, or at the system's height for the way the
    // interface stands, as the system would raise it; hiding it leaves the first responder alone.
    void showKeyboard(std::optional<double> height = std::nullopt);
    void hideKeyboard();

    // Lets time pass on the host's clock, with what falls due meanwhile.
    virtual void wait(double seconds) = 0;
    // Runs whatever is due now.
    virtual void runUntilIdle() = 0;

    // The screen as it shows now, at the host's own pixels.
    virtual Image snapshot() const = 0;
    // Writes the snapshot as PNG; false when it could not be written.
    bool writeSnapshot(const std::filesystem::path&) const;

protected:
    ScriptHost() = default;
};

} // namespace qx
