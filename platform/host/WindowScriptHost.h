#pragma once

#include "platform/host/ScriptHost.h"

namespace qx {

class GtkHost;

// A scripted walk in the desktop window, for the walks that must see what the window shows: a tap
// is the mouse's press and release at the point, handed to whatever stands in front there (a
// page's widget over the drawing takes it, as it would a user's), a drag moves the held mouse, time
// passes on the real clock while GLib runs, and a snapshot is what the display shows, pages
// included.
class WindowScriptHost final : public ScriptHost {
public:
    explicit WindowScriptHost(GtkHost&);

    bool tap(const Point&) override;
    bool longPress(const Point&, double seconds) override;
    bool drag(const Point& from, const Point& to, double seconds, int steps) override;
    void wait(double seconds) override;
    void runUntilIdle() override;
    // The window's picture once it has drawn what the views show now.
    Image snapshot() const override;

private:
    GtkHost& m_host;
};

} // namespace qx
