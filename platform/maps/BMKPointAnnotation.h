#pragma once

#include "platform/maps/BMKAnnotation.h"

// A marked point of the Baidu map with a title and a subtitle; the map follows changes of its
// coordinate at its next layout.
class BMKPointAnnotation : public BMKAnnotation {
public:
    qx::LocationCoordinate2D coordinate() const override { return m_coordinate; }
    void setCoordinate(const qx::LocationCoordinate2D& coordinate) { m_coordinate = coordinate; }
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::string subtitle() const override { return m_subtitle; }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }

private:
    qx::LocationCoordinate2D m_coordinate;
    std::string m_title;
    std::string m_subtitle;
};
