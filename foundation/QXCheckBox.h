#pragma once

#include "platform/gfx/Color.h"
#include "platform/ui/Control.h"

#include <memory>
#include <string>

namespace qx {
class Label;
}

// A check box: a square box at the left edge with a title to its right. A tap toggles it and sends
// the value-changed actions; setting the state in code sends nothing.
class QXCheckBox : public qx::Control {
public:
    explicit QXCheckBox(const qx::Rect& frame);
    ~QXCheckBox() override;

    std::string className() const override { return "QXCheckBox"; }

    bool isChecked() const { return m_checked; }
    void setChecked(bool);

    // Made and added on first use: a view cannot take subviews while it is being made.
    std::shared_ptr<qx::Label> titleLabel();
    void setTitle(const std::string&);
    void setBoxHeight(double);
    double boxHeight() const { return m_boxHeight; }
    // 2 points by default; half the box height draws a round box.
    void setBoxCornerRadius(double radius) { m_boxCornerRadius = radius; setNeedsDisplay(); }
    double boxCornerRadius() const { return m_boxCornerRadius; }
    // The colour of the check mark and the title.
    void setTintColor(const qx::Color&);
    qx::Color checkColor() const { return m_checkColor; }
    void setUncheckedFillColor(const qx::Color& color) { m_uncheckedFill = color; setNeedsDisplay(); }
    qx::Color uncheckedFillColor() const { return m_uncheckedFill; }
    void setBoxOutlineColor(const qx::Color& color) { m_outline = color; setNeedsDisplay(); }
    qx::Color boxOutlineColor() const { return m_outline; }

    void layoutSubviews() override;
    void draw(qx::GraphicsContext&, const qx::Rect&) override;
    qx::Rect paintExtent() const override;
    std::string visibleText() const override;
    std::string title() const;

protected:
    void endTracking(const qx::Touch*) override;

private:
    std::shared_ptr<qx::Label> m_titleLabel;
    bool m_checked { false };
    double m_boxHeight { 16 };
    double m_boxCornerRadius { 2 };
    qx::Color m_checkColor { qx::Color::blackColor() };
    qx::Color m_uncheckedFill { qx::Color::whiteColor() };
    qx::Color m_outline { qx::Color::clearColor() };
};
