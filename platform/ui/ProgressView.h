/*
 * Holds the progress, style and colours that draw reads, with a clear colour standing for no tint
 * of its own.
 */
#pragma once

#include "platform/ui/View.h"

namespace qx {

enum class ProgressViewStyle { Default, Bar };

// A thin bar filled from the left by the progress, between 0 and 1 (values outside are clamped).
class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle = ProgressViewStyle::Default);
    std::string className() const override { return "ProgressView"; }

    ProgressViewStyle style() const { return m_style; }
    double progress() const { return m_progress; }
    void setProgress(double progress, bool animated = false);
    // Falls back to the view's tint colour while no tint is set, and setting a clear colour
    // returns to that.
    Color progressTintColor() const { return m_progressTint.isClear() ? tintColor() : m_progressTint; }
    void setProgressTintColor(const Color& color) { m_progressTint = color; }
    Color trackTintColor() const { return m_trackTint; }
    void setTrackTintColor(const Color& color) { m_trackTint = color; }

    // Takes the offered width and ignores the height: 300 by 50 gives 300 by 2.
    Size sizeThatFits(const Size& size) const override { return { size.width, 2 }; }
    void draw(GraphicsContext&, const Rect&) override;

private:
    ProgressViewStyle m_style;
    double m_progress { 0 };
    Color m_progressTint { Color::clearColor() };
    // The Bar style's constructor replaces this grey with clear.
    Color m_trackTint { Color::fromRGB255(183, 183, 183) };
};

} // namespace qx
