#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qx {

enum class StatusBarStyle {
    // Dark text, for light backgrounds.
    Default,
    // Light text, for dark backgrounds.
    LightContent,
};

enum class StatusBarAnimation {
    None,
    Fade,
    Slide,
};

// The strip of 20 points at the top of the screen with the time and the network activity
// indicator. Screens set its style and hide it; the renderer and the GTK host read it back and hear
// of every change. Each change is also kept in order for tests.
class StatusBar {
public:
    struct Change {
        StatusBarStyle style;
        bool hidden;
        bool networkActivityIndicatorVisible;
        // How the change was asked to appear.
        StatusBarAnimation animation;
    };

    static constexpr double height = 20;

    static StatusBar& shared();

    StatusBarStyle style() const;
    void setStyle(StatusBarStyle, bool animated = false);
    bool isHidden() const;
    void setHidden(bool, StatusBarAnimation = StatusBarAnimation::None);
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool);
    // The height the bar takes now: 20 points when shown, nothing when hidden.
    double currentHeight() const;

    std::vector<Change> history() const;
    void setObserver(std::function<void(const Change&)>);

    void reset();

private:
    StatusBar() = default;
    void change(StatusBarAnimation, const std::function<void()>& apply);

    mutable std::mutex m_mutex;
    StatusBarStyle m_style { StatusBarStyle::Default };
    bool m_hidden { false };
    bool m_networkActivityIndicatorVisible { false };
    std::vector<Change> m_history;
    std::function<void(const Change&)> m_observer;
};

} // namespace qx
