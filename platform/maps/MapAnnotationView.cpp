/*
 * Sizes, draws and hit-tests the mark for one annotation. The style fixes the starting size and,
 * while there is no image, the drawing; an image takes over both. Changes of image or selection
 * ask for a redraw, and the selection is cleared before the view is reused.
 */
#include "platform/maps/MapAnnotationView.h"

#include "platform/gfx/GraphicsContext.h"

#include <ranges>

namespace qx {

namespace {

    Size sizeForStyle(MapAnnotationView::Style style)
    {
        switch (style) {
        case MapAnnotationView::Style::Plain:
            return { 0, 0 };
        case MapAnnotationView::Style::Pin:
            // The pin's centre offset of -16 in the constructor is half this height, so the two
            // must change together.
            return { 16, 32 };
        case MapAnnotationView::Style::UserLocation:
            return { 22, 22 };
        }
        return {};
    }

} // namespace

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier, Style style)
    : View(Rect({ 0, 0 }, sizeForStyle(style)))
    , m_annotation(std::move(annotation))
    , m_reuseIdentifier(std::move(reuseIdentifier))
    , m_style(style)
{
    setOpaque(false);
    // A pin's tip, not its middle, marks the point.
    if (style == Style::Pin)
        m_centerOffset = { 0, -16 };
}

void MapAnnotationView::setImage(Image image)
{
    m_image = std::move(image);
    // The centre is read before the resize and put back after it, so the mark stays on its point
    // whatever the new size. Clearing the image returns to the style's size.
    Point center = this->center();
    setBounds({ { 0, 0 }, m_image ? m_image.size() : sizeForStyle(m_style) });
    setCenter(center);
    setNeedsDisplay();
}

void MapAnnotationView::setSelected(bool selected, bool)
{
    m_selected = selected;
    setNeedsDisplay();
}

void MapAnnotationView::prepareForReuse()
{
    // Only the selection is reset; image, offsets, pin colour and flags carry over to the next
    // annotation unless they are set again.
    m_selected = false;
}

void MapAnnotationView::draw(GraphicsContext& context, const Rect& bounds)
{
    if (m_image) {
        context.drawImage(m_image, bounds);
        return;
    }
    switch (m_style) {
    case Style::Plain:
        return;
    case Style::Pin: {
        // At 16 by 32 the radius is 8: the stem runs from (8, 32) up to (8, 8), and the head,
        // drawn after it, covers its upper end.
        double radius = bounds.size.width / 2;
        context.beginPath();
        context.moveTo({ bounds.midX(), bounds.maxY() });
        context.addLineTo({ bounds.midX(), bounds.minY() + radius });
        context.setStrokeColor(Color::darkGrayColor());
        context.setLineWidth(2);
        context.strokePath();
        context.setFillColor(m_pinColor);
        context.fillEllipse({ bounds.minX(), bounds.minY(), 2 * radius, 2 * radius });
        context.setFillColor(Color::fromWhite(1, 0.6));
        context.fillEllipse({ bounds.minX() + radius * 0.5, bounds.minY() + radius * 0.4, radius * 0.6, radius * 0.6 });
        return;
    }
    case Style::UserLocation: {
        context.setFillColor(Color::whiteColor());
        context.fillEllipse(bounds);
        // At a width of 22 the inset is 3.96, leaving a blue dot 14.08 across inside the white
        // disc.
        double inset = bounds.size.width * 0.18;
        context.setFillColor(Color::fromRGB255(30, 130, 240));
        context.fillEllipse({ bounds.minX() + inset, bounds.minY() + inset, bounds.size.width - 2 * inset, bounds.size.height - 2 * inset });
        return;
    }
    }
}

std::shared_ptr<View> MapAnnotationView::hitTest(const Point& point)
{
    if (isHidden() || targetAlpha() < 0.01 || !isUserInteractionEnabled())
        return nullptr;
    // Reverse iterators rather than a reversed view, which clang's ranges (the fuzz build) refuse.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        auto& subview = *it;
        if (auto hit = subview->hitTest(subview->convertPointFrom(point, this)))
            return hit;
    }
    // The view's own bounds are tested only after the subviews, so a subview lying outside them
    // can still be hit.
    return pointInside(point) ? shared_from_this() : nullptr;
}

} // namespace qx
