/*
 * Keeps a row of titled segments, draws them and turns a finished touch into a selection. Titles
 * and enabled flags sit in two parallel vectors that grow and shrink together, and the selected
 * index is moved along with them so that it stays on the same segment. Drawing and hit testing
 * both take their geometry from rectForSegmentAtIndex(), so a tap lands on what is seen. Only a
 * touch sends value-changed; setting the selection from code does not.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"

#include <cmath>

namespace qx {

SegmentedControl::SegmentedControl(std::vector<std::string> items)
    : Control(Rect(0, 0, 0, 29))
    , m_titles(std::move(items))
    , m_enabled(m_titles.size(), true)
{
    setOpaque(false);
    // The width depends on the titles, so it is measured once they are in place.
    setFrame({ 0, 0, sizeThatFits({}).width, 29 });
}

std::string SegmentedControl::titleForSegmentAtIndex(long index) const
{
    if (index < 0 || index >= numberOfSegments())
        return {};
    return m_titles[static_cast<size_t>(index)];
}

void SegmentedControl::setTitle(const std::string& title, long segment)
{
    if (segment >= 0 && segment < numberOfSegments())
        m_titles[static_cast<size_t>(segment)] = title;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, long index, bool)
{
    // An index out of range inserts at the nearest end instead of failing.
    index = std::clamp(index, 0L, numberOfSegments());
    m_titles.insert(m_titles.begin() + index, title);
    m_enabled.insert(m_enabled.begin() + index, true);
    // With segment 1 selected, inserting at 1 moves the selection to 2. noSegment is below every
    // clamped index and stays as it is.
    if (m_selected >= index)
        ++m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(long index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles.erase(m_titles.begin() + index);
    m_enabled.erase(m_enabled.begin() + index);
    // Removing the selected segment clears the selection; removing an earlier one shifts it, so 2
    // becomes 1 when segment 0 goes.
    if (m_selected == index)
        m_selected = noSegment;
    else if (m_selected > index)
        --m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = noSegment;
    setNeedsDisplay();
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, long segment)
{
    if (segment >= 0 && segment < numberOfSegments())
        m_enabled[static_cast<size_t>(segment)] = enabled;
}

bool SegmentedControl::isEnabledForSegmentAtIndex(long segment) const
{
    return segment >= 0 && segment < numberOfSegments() && m_enabled[static_cast<size_t>(segment)];
}

// An index outside the row clears the selection.
void SegmentedControl::setSelectedSegmentIndex(long index)
{
    m_selected = index >= 0 && index < numberOfSegments() ? index : noSegment;
    setNeedsDisplay();
}

Rect SegmentedControl::rectForSegmentAtIndex(long index) const
{
    Rect b = bounds();
    // Avoids dividing by zero when there are no segments. The index itself is not checked, so
    // callers pass one within the row.
    if (m_titles.empty())
        return {};
    double width = b.width() / m_titles.size();
    return { b.x() + width * index, b.y(), width, b.height() };
}

Size SegmentedControl::sizeThatFits(const Size&) const
{
    double widest = 0;
    for (auto& title : m_titles)
        widest = std::max(widest, TextLayout::measure(title, Font::systemFontOfSize(13)).width);
    // Every segment is as wide as the widest title plus 20. Three segments whose widest title
    // measures 40.2 need 180.6, rounded up to 181.
    return { std::ceil((widest + 20) * m_titles.size()), 29 };
}

void SegmentedControl::endTracking(const Touch* touch)
{
    if (!touch || !isTouchInside())
        return;
    Point p = touch->locationInView(this);
    for (long i = 0; i < numberOfSegments(); ++i) {
        if (!rectForSegmentAtIndex(i).contains(p) || !isEnabledForSegmentAtIndex(i))
            continue;
        // Tapping the segment already selected sends nothing, unless the control is momentary.
        if (!m_momentary && i == m_selected)
            return;
        m_selected = i;
        setNeedsDisplay();
        sendActionsForControlEvents(ControlEventValueChanged);
        // Cleared only after the actions have run, so that handlers can still read which segment
        // was tapped.
        if (m_momentary)
            m_selected = noSegment;
        return;
    }
}

Rect SegmentedControl::paintExtent() const
{
    // The titles are truncated to their segments; glyphs may reach a little past them.
    return View::paintExtent().insetBy(-26, -26);
}

void SegmentedControl::draw(GraphicsContext& context, const Rect& rect)
{
    Color tint = tintColor();
    context.setStrokeColor(tint);
    context.setLineWidth(1);
    context.beginPath();
    // The half-point inset keeps the one-point stroke wholly inside the rectangle.
    context.addRoundedRect(rect.insetBy(0.5, 0.5), 4);
    context.strokePath();
    for (long i = 0; i < numberOfSegments(); ++i) {
        Rect segment = rectForSegmentAtIndex(i);
        bool selected = i == m_selected;
        // The fill goes down before the title, which is then drawn in white over it.
        if (selected)
            context.fillRect(segment, tint);
        // Each divider is centred on the boundary with the segment before; the first segment has
        // only the outline on its left.
        if (i > 0)
            context.fillRect({ segment.x() - 0.5, segment.y(), 1, segment.height() }, tint);
        TextStyle style;
        style.font = Font::systemFontOfSize(13);
        style.color = selected ? Color::whiteColor() : (isEnabledForSegmentAtIndex(i) ? tint : tint.withAlpha(0.3));
        style.alignment = TextAlignment::Center;
        style.numberOfLines = 1;
        style.lineBreakMode = LineBreakMode::TruncatingTail;
        TextLayout layout(m_titles[static_cast<size_t>(i)], style, { segment.width() - 8, segment.height() });
        double h = layout.size().height;
        context.drawText(layout, { segment.x() + 4, segment.y() + (segment.height() - h) / 2, segment.width() - 8, h });
    }
}

} // namespace qx
