#pragma once

#include "platform/ui/View.h"

namespace qx {

enum class BlurEffectStyle { ExtraLight, Light, Dark };

// Blurs what lies behind it and tints it by the style: dark (the navigation bars), light or
// extra light. Its subviews draw sharp on top. Where the drawing surface cannot be read back
// (a surface that is not in memory) the tint alone stands in for the blur.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(BlurEffectStyle = BlurEffectStyle::Light, const Rect& frame = {});
    std::string className() const override { return "VisualEffectView"; }

    BlurEffectStyle style() const { return m_style; }
    void setStyle(BlurEffectStyle style) { m_style = style; }
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius) { m_blurRadius = radius; }
    Color tint() const;

    void draw(GraphicsContext&, const Rect&) override;

private:
    BlurEffectStyle m_style;
    double m_blurRadius { 10 };
};

} // namespace qx
