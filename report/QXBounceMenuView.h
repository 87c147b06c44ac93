#pragma once

#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {
class Image;
class ImageView;
class TapGestureRecognizer;
class VisualEffectView;
}
class QXBounceMenuItem;

// The report action menu: over a blurred backdrop a grid of icon-and-title entries sits at the
// bottom above a white bar with a close icon. Opening it flies the entries up into place one after
// another; a tap outside the entries flies them away and closes it; a tap on an entry hands the
// entry to its target at once, while the entry is still fading. The menu is built for one showing.
class QXBounceMenuView : public qx::View {
public:
    static constexpr double flightDuration = 0.15;
    static constexpr double staggerStep = 0.03;
    static constexpr double choiceDuration = 0.6;

    static std::shared_ptr<QXBounceMenuView> create();
    QXBounceMenuView();
    ~QXBounceMenuView() override;

    std::string className() const override { return "QXBounceMenuView"; }

    // Adds an entry whose touch chooses it; the caller sets its tag.
    std::shared_ptr<QXBounceMenuItem> addMenuItem(const std::string& title, const qx::Image& iconImage, std::function<void(QXBounceMenuItem&)> method);
    // A target's operation, the target held weakly.
    template <typename T>
    std::shared_ptr<QXBounceMenuItem> addMenuItem(const std::string& title, const qx::Image& iconImage, const std::shared_ptr<T>& target,
        void (T::*method)(QXBounceMenuItem&))
    {
        return addMenuItem(title, iconImage, qx::weakCallback(target, method));
    }

    // Opens the menu over the application's current screen.
    void show();
    // Opens it over a given view (the current screen's view in the application).
    void showInView(qx::View&);

    const std::vector<std::shared_ptr<QXBounceMenuItem>>& buttons() const { return m_buttons; }
    int64_t columnCount() const { return m_columnCount; }
    const std::shared_ptr<qx::ImageView>& closeImageView() const { return m_close; }

    qx::Rect frameForButtonAtIndex(size_t index) const;
    // How long after the start an entry's flight begins.
    double staggerDelayForIndex(size_t index) const;
    void layoutSubviews() override;

    void dismiss();
    void buttonTapped(QXBounceMenuItem&);
    bool gestureRecognizerShouldBegin(qx::GestureRecognizer&) override;

private:
    struct Flight {
        qx::RunLoop::TimerId pending { 0 };
        qx::Animator::TrackId track { 0 };
    };
    void riseAnimation();
    void dropAnimation();
    void stopFlight(size_t index);
    // Starts one entry's flight from `from` to `to`, offsets from its place, after the delay.
    void fly(size_t index, double delay, double from, double to, double c1x, double c1y, double c2x, double c2y);

    std::vector<std::shared_ptr<QXBounceMenuItem>> m_buttons;
    std::vector<Flight> m_flights;
    int64_t m_columnCount { 3 };
    std::shared_ptr<qx::VisualEffectView> m_backdrop;
    std::shared_ptr<qx::View> m_bottomBar;
    std::shared_ptr<qx::ImageView> m_close;
    std::shared_ptr<qx::TapGestureRecognizer> m_tap;
    bool m_closing { false };
};
