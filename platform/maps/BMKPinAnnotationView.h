#pragma once

#include "platform/maps/BMKAnnotationView.h"

// A pin on the Baidu map; without an image it draws the kit's red pin with its tip on the point.
class BMKPinAnnotationView : public BMKAnnotationView {
public:
    // initWithAnnotation:reuseIdentifier:
    BMKPinAnnotationView(std::shared_ptr<BMKAnnotation> annotation, std::string reuseIdentifier)
        : BMKAnnotationView(std::move(annotation), std::move(reuseIdentifier), Style::Pin)
    {
    }
    std::string className() const override { return "BMKPinAnnotationView"; }
};
