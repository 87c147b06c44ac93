#pragma once

#include "platform/maps/AuthorizationStatus.h"
#include "platform/maps/Location.h"
#include "platform/maps/LocationError.h"
#include "platform/runtime/RunLoop.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class LocationManager;

// The phone's location hardware and its permission, standing in for the real device: tests and
// the application's development run set the switches and feed positions (one at a time, or a
// track played on the clock), and every updating LocationManager hears them.
class LocationDevice {
public:
    static LocationDevice& shared();

    // Back to services on, permission not yet asked (answered "when in use" once asked), no
    // position and no track.
    void reset();

    bool locationServicesEnabled() const { return m_servicesEnabled; }
    void setLocationServicesEnabled(bool);
    AuthorizationStatus authorizationStatus() const { return m_status; }
    void setAuthorizationStatus(AuthorizationStatus);
    // What the person answers when the application asks for permission.
    AuthorizationStatus authorizationAnswer() const { return m_answer; }
    void setAuthorizationAnswer(AuthorizationStatus answer) { m_answer = answer; }
    int authorizationRequestCount() const { return m_requestCount; }

    // A new position in GPS coordinates, stamped with the clock's time unless it has a timestamp.
    void setLocation(Location);
    void setCoordinate(const LocationCoordinate2D&, double horizontalAccuracy = 5);
    std::optional<Location> currentLocation() const { return m_current; }
    // Tells every updating manager that no position can be had.
    void failWithError(const LocationError&);
    // Loses the position for good: every updating manager hears the failure now, and every manager
    // that starts later hears it instead of a fix, until a new position is set.
    void setFailing(const LocationError&);
    bool isFailing() const { return m_standingFailure.has_value(); }
    std::optional<LocationError> standingFailure() const { return m_standingFailure; }

    // Where a development run or a walk puts the device, as text: "LATITUDE,LONGITUDE" (GPS
    // degrees) grants the permission when it was not yet asked for and moves the device there;
    // "fail" makes it fail as setFailing does. Anything else changes nothing and gives an error.
    bool applySetting(std::string_view setting, std::string* error = nullptr);

    // A track: positions that follow each other after the given delays on the clock.
    struct TrackPoint {
        LocationCoordinate2D coordinate;
        double horizontalAccuracy { 5 };
        double delay { 1 };
    };
    void playTrack(std::vector<TrackPoint>);
    void stopTrack();
    bool isPlayingTrack() const { return m_trackTimer != 0; }
    // Reads a track from text: one point a line as "latitude,longitude[,accuracy[,delay]]"; blank
    // lines and lines starting with "#" are skipped. A bad line gives an error naming it.
    static std::optional<std::vector<TrackPoint>> parseTrack(const std::string& text, std::string* error = nullptr);
    static std::optional<std::vector<TrackPoint>> loadTrack(const std::filesystem::path&, std::string* error = nullptr);

    // Managers register while they update.
    void addManager(const std::shared_ptr<LocationManager>&);
    void removeManager(const LocationManager*);
    void requestAuthorization();

private:
    LocationDevice() = default;
    std::vector<std::shared_ptr<LocationManager>> liveManagers();
    void playNextTrackPoint();

    bool m_servicesEnabled { true };
    AuthorizationStatus m_status { AuthorizationStatus::NotDetermined };
    AuthorizationStatus m_answer { AuthorizationStatus::AuthorizedWhenInUse };
    int m_requestCount { 0 };
    std::optional<Location> m_current;
    std::optional<LocationError> m_standingFailure;
    std::vector<std::weak_ptr<LocationManager>> m_managers;
    std::vector<TrackPoint> m_track;
    size_t m_trackIndex { 0 };
    RunLoop::TimerId m_trackTimer { 0 };
};

} // namespace qx
