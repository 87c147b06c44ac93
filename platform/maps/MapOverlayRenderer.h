#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <memory>

namespace qx {

class GraphicsContext;
class MapOverlay;
class MapView;

// Draws one overlay of a MapView with its colours: a circle filled and outlined, a line stroked
// with round joins. Each kit's overlay views or renderers derive from it. Nothing is drawn in a
// colour left clear or with a line width of zero.
class MapOverlayRenderer {
public:
    explicit MapOverlayRenderer(std::shared_ptr<MapOverlay>);
    virtual ~MapOverlayRenderer() = default;

    std::shared_ptr<MapOverlay> overlay() const { return m_overlay; }

    Color fillColor() const { return m_fillColor; }
    void setFillColor(const Color& color) { m_fillColor = color; }
    Color strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color& color) { m_strokeColor = color; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    // Draws in the map view's own coordinates.
    virtual void draw(GraphicsContext&, const MapView&) const;
    // Whether a point of the map view lies on the overlay: inside the circle, or within a few
    // points of the line.
    virtual bool containsPoint(const Point&, const MapView&) const;

private:
    std::shared_ptr<MapOverlay> m_overlay;
    Color m_fillColor { Color::clearColor() };
    Color m_strokeColor { Color::clearColor() };
    double m_lineWidth { 0 };
};

} // namespace qx
