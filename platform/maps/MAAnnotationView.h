#pragma once

#include "platform/maps/MAAnnotation.h"
#include "platform/maps/MapAnnotationView.h"

// The view of an annotation on the AMap map.
class MAAnnotationView : public qx::MapAnnotationView {
public:
    // initWithAnnotation:reuseIdentifier:
    MAAnnotationView(std::shared_ptr<MAAnnotation> annotation, std::string reuseIdentifier)
        : MAAnnotationView(std::move(annotation), std::move(reuseIdentifier), Style::Plain)
    {
    }
    // A view drawing one of the map's own marks (the pin, the user's dot) while it has no image.
    MAAnnotationView(std::shared_ptr<MAAnnotation> annotation, std::string reuseIdentifier, Style style)
        : qx::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier), style)
    {
    }
    std::string className() const override { return "MAAnnotationView"; }
};
