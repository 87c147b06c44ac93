/*
 * Keeps the latest fix of the user's position and presents it as an annotation, so that the map
 * can place it like other points. The coordinate is derived from the stored fix, so setting the
 * location also moves the annotation.
 */
#pragma once

#include "platform/maps/BMKAnnotation.h"
#include "platform/maps/Location.h"

#include <optional>

// The user's position as the Baidu kit reports it, in its own datum.
class BMKUserLocation : public BMKAnnotation {
public:
    // Without a fix this is a default coordinate; ask location() to tell that case from a real
    // position.
    qx::LocationCoordinate2D coordinate() const override { return m_location ? m_location->coordinate : qx::LocationCoordinate2D {}; }
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::string subtitle() const override { return m_subtitle; }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }

    // None until the first fix.
    const std::optional<qx::Location>& location() const { return m_location; }
    void setLocation(std::optional<qx::Location> location) { m_location = std::move(location); }
    bool isUpdating() const { return m_updating; }
    void setUpdating(bool updating) { m_updating = updating; }

private:
    std::optional<qx::Location> m_location;
    // Shown until setTitle replaces it.
    std::string m_title { "我的位置" };
    std::string m_subtitle;
    bool m_updating { false };
};
