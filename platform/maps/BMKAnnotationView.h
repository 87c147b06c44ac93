#pragma once

#include "platform/maps/BMKActionPaopaoView.h"
#include "platform/maps/BMKAnnotation.h"
#include "platform/maps/MapAnnotationView.h"

// The view of an annotation on the Baidu map. A paopao view, when set, is the callout shown while
// the view is selected and may show callouts.
class BMKAnnotationView : public qx::MapAnnotationView {
public:
    // initWithAnnotation:reuseIdentifier:
    BMKAnnotationView(std::shared_ptr<BMKAnnotation>, std::string reuseIdentifier);
    std::string className() const override { return "BMKAnnotationView"; }

    std::shared_ptr<BMKActionPaopaoView> paopaoView() const { return m_paopaoView; }
    void setPaopaoView(std::shared_ptr<BMKActionPaopaoView> paopaoView) { m_paopaoView = std::move(paopaoView); }
    std::shared_ptr<qx::View> customCalloutView() const override { return m_paopaoView; }
    // The paopao view goes with the selection, wherever the application placed it.
    void setSelected(bool selected, bool animated) override;

    // A view drawing one of the map's own marks (the pin, the user's dot) while it has no image.
    BMKAnnotationView(std::shared_ptr<BMKAnnotation>, std::string reuseIdentifier, Style);

private:
    std::shared_ptr<BMKActionPaopaoView> m_paopaoView;
};
