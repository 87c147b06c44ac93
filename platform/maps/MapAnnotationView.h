#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {

class MapAnnotation;

// The view a MapView shows for one annotation, centred on the annotation's point (plus the centre
// offset). Views with a reuse identifier go back to the map's reuse queue when their annotation
// leaves the map or the visible area, and come out again for another annotation. Each kit's
// annotation views derive from it.
class MapAnnotationView : public View {
public:
    // What the view draws while it has no image: nothing, a pin whose tip is the point, or the
    // dot that marks the user's own position.
    enum class Style {
        Plain,
        Pin,
        UserLocation,
    };

    MapAnnotationView(std::shared_ptr<MapAnnotation>, std::string reuseIdentifier, Style = Style::Plain);
    std::string className() const override { return "MapAnnotationView"; }

    std::shared_ptr<MapAnnotation> annotation() const { return m_annotation; }
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation) { m_annotation = std::move(annotation); }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    Style style() const { return m_style; }

    const Image& image() const { return m_image; }
    // The view takes the image's size.
    virtual void setImage(Image);
    Point centerOffset() const { return m_centerOffset; }
    void setCenterOffset(const Point& offset) { m_centerOffset = offset; }
    Point calloutOffset() const { return m_calloutOffset; }
    void setCalloutOffset(const Point& offset) { m_calloutOffset = offset; }
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool canShow) { m_canShowCallout = canShow; }
    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool animates) { m_animatesDrop = animates; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    Color pinColor() const { return m_pinColor; }
    void setPinColor(const Color& color) { m_pinColor = color; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);

    // The view the map shows above this one while it is selected; none means the map's own
    // bubble with the annotation's title and subtitle.
    virtual std::shared_ptr<View> customCalloutView() const { return nullptr; }

    // Called before the view is handed out again from the reuse queue.
    virtual void prepareForReuse();

    void draw(GraphicsContext&, const Rect&) override;
    // Callouts and other views hung above the pin lie outside its bounds; they still take touches.
    std::shared_ptr<View> hitTest(const Point&) override;

private:
    std::shared_ptr<MapAnnotation> m_annotation;
    std::string m_reuseIdentifier;
    Style m_style;
    Image m_image;
    Point m_centerOffset;
    Point m_calloutOffset;
    Color m_pinColor { Color::fromRGB255(230, 60, 50) };
    bool m_canShowCallout { false };
    bool m_animatesDrop { false };
    bool m_enabled { true };
    bool m_draggable { false };
    bool m_selected { false };
};

} // namespace qx
