/*
 * Keeps a page count and a current index, draws them as centred dots and turns a finished touch
 * into a step of one page. Both setters clamp the index, so it stays within the pages, or at 0
 * when there are none. Only endTracking sends the value-changed event.
 */
#include "platform/ui/PageControl.h"

#include "platform/gfx/GraphicsContext.h"

#include <algorithm>

namespace qx {

namespace {

constexpr double dotSize = 7;
constexpr double dotSpacing = 9;

} // namespace

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
    setOpaque(false);
}

void PageControl::setNumberOfPages(long pages)
{
    m_pages = std::max(0L, pages);
    // Going from 5 pages at index 4 to 3 pages moves the index to 2.
    m_current = std::clamp(m_current, 0L, std::max(0L, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(long page)
{
    m_current = std::clamp(page, 0L, std::max(0L, m_pages - 1));
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(long pages)
{
    // Three pages are 3 * 7 + 2 * 9 = 39 wide.
    return { pages > 0 ? pages * dotSize + (pages - 1) * dotSpacing : 0, 37 };
}

void PageControl::endTracking(const Touch* touch)
{
    if (!touch || !isTouchInside() || m_pages < 2)
        return;
    long next = touch->locationInView(this).x >= bounds().midX() ? m_current + 1 : m_current - 1;
    // A tap past either end is dropped without an event; the index does not wrap.
    if (next < 0 || next >= m_pages)
        return;
    m_current = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

Rect PageControl::paintExtent() const
{
    // The dots are centred and keep their size, so many pages run past the bounds.
    return unboundedExtent();
}

void PageControl::draw(GraphicsContext& context, const Rect& rect)
{
    if (m_pages == 0 || (m_pages == 1 && m_hidesForSinglePage))
        return;
    Size size = sizeForNumberOfPages(m_pages);
    double x = rect.midX() - size.width / 2;
    double y = rect.midY() - dotSize / 2;
    for (long i = 0; i < m_pages; ++i) {
        context.setFillColor(i == m_current ? m_currentColor : m_pageColor);
        context.fillEllipse({ x + i * (dotSize + dotSpacing), y, dotSize, dotSize });
    }
}

} // namespace qx
