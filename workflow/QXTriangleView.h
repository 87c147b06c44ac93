#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

// The arrow head on top of the approval history's axis: a triangle with its point at the top
// centre, filled and stroked.
class QXTriangleView : public qx::View {
public:
    QXTriangleView(const qx::Rect& frame, double lineWidth, const qx::Color& lineColor, const qx::Color& fillColor);
    std::string className() const override { return "QXTriangleView"; }
    void draw(qx::GraphicsContext&, const qx::Rect&) override;

private:
    double m_lineWidth;
    qx::Color m_lineColor;
    qx::Color m_fillColor;
};
