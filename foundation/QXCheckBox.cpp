/*
 * Draws the box and its check mark directly and leaves the title to a label subview. Setters store
 * a value and then ask for a redraw, a layout or both. A tap ends in endTracking, which toggles
 * through setChecked and then sends the action. The label is made on first use, at the latest by
 * the first layout.
 */
#include "foundation/QXCheckBox.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Label.h"

#include <algorithm>

using namespace qx;

QXCheckBox::QXCheckBox(const Rect& frame)
    : Control(frame)
{
    setBackgroundColor(Color::clearColor());
}

std::shared_ptr<Label> QXCheckBox::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        // Interaction is off so that the label does not take taps meant for the control.
        m_titleLabel->setUserInteractionEnabled(false);
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setTextColor(m_checkColor);
        addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

std::string QXCheckBox::title() const
{
    // Reads the member directly, since this const method must not create the label; no label means
    // an empty title.
    return m_titleLabel ? m_titleLabel->text() : std::string();
}

QXCheckBox::~QXCheckBox() = default;

void QXCheckBox::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    setNeedsDisplay();
}

void QXCheckBox::setTitle(const std::string& title)
{
    titleLabel()->setText(title);
    setNeedsLayout();
}

void QXCheckBox::setBoxHeight(double height)
{
    m_boxHeight = height;
    // The height sets both where the title starts and how the box is drawn, so layout and drawing
    // are both renewed.
    setNeedsLayout();
    setNeedsDisplay();
}

void QXCheckBox::setTintColor(const Color& color)
{
    m_checkColor = color;
    titleLabel()->setTextColor(color);
    setNeedsDisplay();
}

void QXCheckBox::layoutSubviews()
{
    Rect bounds = this->bounds();
    double titleX = m_boxHeight + 6;
    // With the default box of 16 the title starts at 22. A view narrower than that gives the label
    // width 0, not a negative one.
    titleLabel()->setFrame(Rect(titleX, 0, std::max(0.0, bounds.width() - titleX), bounds.height()));
}

Rect QXCheckBox::paintExtent() const
{
    // The box keeps its own height whatever the bounds.
    return unboundedExtent();
}

void QXCheckBox::draw(GraphicsContext& context, const Rect& bounds)
{
    Control::draw(context, bounds);
    // The half-point inset keeps the 1-point outline inside the box. In bounds 20 high, a box of
    // 16 has its path from 2.5 to 17.5, and the stroke covers 2 to 18.
    Rect box(0.5, (bounds.height() - m_boxHeight) / 2 + 0.5, m_boxHeight - 1, m_boxHeight - 1);
    context.save();
    context.beginPath();
    context.addRoundedRect(box, std::min(m_boxCornerRadius, box.height() / 2));
    context.setFillColor(m_checked ? m_checkColor : m_uncheckedFill);
    context.setStrokeColor(m_checked ? m_checkColor : m_outline);
    context.setLineWidth(1);
    context.fillAndStrokePath();
    if (m_checked) {
        context.beginPath();
        context.moveTo(Point(box.x() + box.width() * 0.22, box.y() + box.height() * 0.52));
        context.addLineTo(Point(box.x() + box.width() * 0.43, box.y() + box.height() * 0.74));
        context.addLineTo(Point(box.x() + box.width() * 0.8, box.y() + box.height() * 0.28));
        context.setStrokeColor(Color::whiteColor());
        // An eighth of the box height, but at least 1.5: a box of 16 gets 2, a box of 10 gets 1.5.
        context.setLineWidth(std::max(1.5, m_boxHeight / 8));
        context.strokePath();
    }
    context.restore();
}

std::string QXCheckBox::visibleText() const
{
    return title();
}

void QXCheckBox::endTracking(const Touch*)
{
    // A touch released outside the control changes nothing and sends nothing.
    if (!isTouchInside())
        return;
    // The state changes before the actions go out, so their handlers read the new value.
    setChecked(!m_checked);
    sendActionsForControlEvents(ControlEventValueChanged);
}
