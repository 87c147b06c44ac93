#pragma once

#include "platform/runtime/RunLoop.h"
#include "platform/ui/View.h"

#include <memory>

// The thin progress bar of the whole application: 2 points high along the top or bottom edge of a
// parent view, a rainbow that drifts by one colour every 0.03 s while shown, revealing from the
// left the fraction of its width that the progress gives.
class QXThinProgressBar : public qx::View {
public:
    enum class Position : unsigned { Bottom = 0,
        Top = 1 };

    static constexpr double height = 2;
    static constexpr double colourShiftInterval = 0.03;
    // Hues from 0 to 360 degrees in steps of 5.
    static constexpr int colourCount = 73;

    QXThinProgressBar();
    ~QXThinProgressBar() override;

    std::string className() const override { return "QXThinProgressBar"; }

    static std::shared_ptr<QXThinProgressBar> shared();

    double progress() const { return m_progress; }
    // Values outside 0 to 1 are clamped.
    void setProgress(double);
    // Moves the bar onto the parent, full width, along the chosen edge, and starts the colours.
    void showOnParent(qx::View& parent, Position);
    // Leaves the parent and stops the colours.
    void hide();
    // How far the colours have drifted, in colours.
    int colourPhase() const { return m_phase; }

    void draw(qx::GraphicsContext&, const qx::Rect&) override;

private:
    void scheduleShift();
    void stopShifting();

    double m_progress { 0 };
    int m_phase { 0 };
    qx::RunLoop::TimerId m_shiftTimer { 0 };
};
