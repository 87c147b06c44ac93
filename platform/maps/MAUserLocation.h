#pragma once

#include "platform/maps/Location.h"
#include "platform/maps/MAAnnotation.h"

#include <optional>

// The user's position on the AMap map, in its datum; the map view keeps it up to date while it
// shows the user's location.
class MAUserLocation : public MAAnnotation {
public:
    qx::LocationCoordinate2D coordinate() const override { return m_location ? m_location->coordinate : qx::LocationCoordinate2D {}; }
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::string subtitle() const override { return m_subtitle; }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }

    const std::optional<qx::Location>& location() const { return m_location; }
    void setLocation(std::optional<qx::Location> location) { m_location = std::move(location); }
    bool isUpdating() const { return m_updating; }
    void setUpdating(bool updating) { m_updating = updating; }

private:
    std::optional<qx::Location> m_location;
    std::string m_title { "当前位置" };
    std::string m_subtitle;
    bool m_updating { false };
};
