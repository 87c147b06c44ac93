#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

#include <optional>

// The dot of one approval history entry: a circle with a 3-point ring, filled in the colour of the
// entry's result (or left unfilled).
class QXRotundityView : public qx::View {
public:
    QXRotundityView(const qx::Rect& frame, const qx::Color& lineColor, std::optional<qx::Color> fillColor);
    std::string className() const override { return "QXRotundityView"; }

    const qx::Color& lineColor() const { return m_lineColor; }
    void setLineColor(const qx::Color&);
    const std::optional<qx::Color>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<qx::Color>);
    void draw(qx::GraphicsContext&, const qx::Rect&) override;

private:
    qx::Color m_lineColor;
    std::optional<qx::Color> m_fillColor;
};
