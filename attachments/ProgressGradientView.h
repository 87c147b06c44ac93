#pragma once

#include "platform/runtime/Timer.h"
#include "platform/ui/View.h"

#include <array>
#include <memory>

// The bar shown under a photo while it is posted: a green gradient bar with a light band sweeping
// across it, a grey cover over the part not yet filled, and an automatic progress that climbs to
// 0.95 in about a second and waits there, as the post does not report its bytes.
class ProgressGradientView : public qx::View {
public:
    explicit ProgressGradientView(const qx::Rect& frame);
    ~ProgressGradientView() override;

    std::string className() const override { return "ProgressGradientView"; }
    void draw(qx::GraphicsContext&, const qx::Rect& bounds) override;

    // The three stops of the light band for a position x from 0 to 59/30.
    void setGradientLocations(double x);
    const std::array<double, 3>& gradientLocations() const { return m_gradientLocations; }
    void setProgress(float progress, bool animated);
    void setProgress(float progress) { setProgress(progress, true); }
    double currentProgress() const { return m_currentProgress; }
    // How long an animated progress change takes to reach its width.
    static constexpr double fillAnimationDuration = 0.2;
    // The width of the green part that shows through the cover now, part of the way to the
    // progress's width while an animated change runs.
    double filledWidth() const;
    void setAutoProgress(bool);
    bool isAutoProgressRunning() const { return m_timer != nullptr; }
    void autoPutUpProgress();
    int animationTimerCount() const { return m_animationTimerCount; }

private:
    std::shared_ptr<qx::Timer> m_animationTimer;
    int m_animationTimerCount { 0 };
    std::array<double, 3> m_gradientLocations { 0, 0.3, 0.6 };
    qx::Rect m_innerRect;
    double m_currentProgress { 0 };
    double m_fillFrom { 0 };
    double m_fillStart { 0 };
    bool m_fillAnimated { false };
    std::shared_ptr<qx::Timer> m_timer;
};
