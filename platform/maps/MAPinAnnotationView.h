#pragma once

#include "platform/maps/MAAnnotationView.h"

// A pin on the AMap map; without an image it draws the kit's red pin with its tip on the point.
class MAPinAnnotationView : public MAAnnotationView {
public:
    // initWithAnnotation:reuseIdentifier:
    MAPinAnnotationView(std::shared_ptr<MAAnnotation> annotation, std::string reuseIdentifier)
        : MAAnnotationView(std::move(annotation), std::move(reuseIdentifier), Style::Pin)
    {
    }
    std::string className() const override { return "MAPinAnnotationView"; }
};
