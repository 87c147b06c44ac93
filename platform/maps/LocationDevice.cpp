/*
 * Keeps the state of the simulated device and announces changes to the managers. A setter stores
 * its change at once but posts the announcement to the main run loop, so no manager is called back
 * inside the setter. Positions from tracks and text settings all pass through setCoordinate into
 * setLocation. A current position and a standing failure exclude each other: setting one clears
 * the other. A track runs on a single timer, and each point schedules the next.
 */
#include "platform/maps/LocationDevice.h"

#include "platform/maps/LocationManager.h"
#include "platform/runtime/Clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace qx {

LocationDevice& LocationDevice::shared()
{
    static LocationDevice device;
    return device;
}

void LocationDevice::reset()
{
    // The pending timer indexes m_track when it fires, so it is cancelled before the track is
    // cleared. Registered managers stay registered and are not told of the reset.
    stopTrack();
    m_servicesEnabled = true;
    m_status = AuthorizationStatus::NotDetermined;
    m_answer = AuthorizationStatus::AuthorizedWhenInUse;
    m_requestCount = 0;
    m_current.reset();
    m_standingFailure.reset();
    m_track.clear();
}

std::vector<std::shared_ptr<LocationManager>> LocationDevice::liveManagers()
{
    // The strong pointers keep each manager alive through its callback. The list is separate from
    // m_managers, so a delegate may create or drop managers while a caller loops over it.
    std::vector<std::shared_ptr<LocationManager>> managers;
    for (auto& weak : m_managers) {
        if (auto manager = weak.lock())
            managers.push_back(std::move(manager));
    }
    return managers;
}

void LocationDevice::addManager(const std::shared_ptr<LocationManager>& manager)
{
    m_managers.push_back(manager);
}

void LocationDevice::removeManager(const LocationManager* manager)
{
    // The manager calls this from its destructor, when its weak pointers have already expired.
    std::erase_if(m_managers, [manager](auto& weak) {
        auto locked = weak.lock();
        // An expired entry can't be matched to its manager any more, so every expired one is
        // erased along with the one asked for.
        return !locked || locked.get() == manager;
    });
}

void LocationDevice::setLocationServicesEnabled(bool enabled)
{
    // Turning services on announces nothing; a manager still updating simply hears the next fix.
    if (m_servicesEnabled == enabled)
        return;
    m_servicesEnabled = enabled;
    if (enabled)
        return;
    // Only the managers there at the change hear of it; later ones learn it when they start.
    RunLoop::main().post([managers = m_managers] {
        for (auto& weak : managers) {
            if (auto manager = weak.lock())
                manager->deviceDidFail({ LocationError::Code::Denied, "Location services are off." });
        }
    });
}

void LocationDevice::setAuthorizationStatus(AuthorizationStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    // The status is captured by value, so two quick changes each announce their own. The managers
    // are looked up when the task runs; one created in between compares the status with the one it
    // started from.
    RunLoop::main().post([this, status] {
        for (auto& manager : liveManagers())
            manager->deviceDidChangeAuthorization(status);
    });
}

void LocationDevice::requestAuthorization()
{
    // A request counts only while the question is still open and services are on.
    if (m_status != AuthorizationStatus::NotDetermined || !m_servicesEnabled)
        return;
    ++m_requestCount;
    RunLoop::main().post([this] {
        // Two requests made before this task runs both count, but the second finds the status
        // settled and does nothing. The answer is read here, so it can still be changed after the
        // request.
        if (m_status == AuthorizationStatus::NotDetermined)
            setAuthorizationStatus(m_answer);
    });
}

void LocationDevice::setLocation(Location location)
{
    // A timestamp of 0 means unset. The stamp is set before the fix is stored and posted, so both
    // copies compare equal and a manager that meets both can drop the second.
    if (!location.timestamp)
        location.timestamp = Clock::current().now();
    m_current = location;
    m_standingFailure.reset();
    RunLoop::main().post([this, location] {
        for (auto& manager : liveManagers())
            manager->deviceDidUpdateLocation(location);
    });
}

void LocationDevice::setCoordinate(const LocationCoordinate2D& coordinate, double horizontalAccuracy)
{
    // The timestamp stays 0 here, so setLocation stamps the fix.
    Location location;
    location.coordinate = coordinate;
    location.horizontalAccuracy = horizontalAccuracy;
    setLocation(location);
}

void LocationDevice::failWithError(const LocationError& error)
{
    // The list is copied now, so a manager registered before the task runs does not hear this
    // failure. After setFailing it hears the standing failure when it starts instead.
    RunLoop::main().post([managers = m_managers, error] {
        for (auto& weak : managers) {
            if (auto manager = weak.lock())
                manager->deviceDidFail(error);
        }
    });
}

void LocationDevice::playTrack(std::vector<TrackPoint> track)
{
    // The old timer goes first, or it would fire into the new track.
    stopTrack();
    m_track = std::move(track);
    m_trackIndex = 0;
    playNextTrackPoint();
}

void LocationDevice::stopTrack()
{
    if (m_trackTimer)
        RunLoop::main().cancel(m_trackTimer);
    // Zero means that no timer is pending, which is what isPlayingTrack tests.
    m_trackTimer = 0;
}

void LocationDevice::playNextTrackPoint()
{
    // Past the last point the track just ends, and the device stays at that point.
    if (m_trackIndex >= m_track.size()) {
        m_trackTimer = 0;
        return;
    }
    // Each delay counts from the point before, and the first from the start: delays of 1, 2 and 3
    // set points after 1, 3 and 6 seconds. A negative delay counts as 0, since playTrack takes
    // points that parseTrack never checked.
    double delay = std::max(0.0, m_track[m_trackIndex].delay);
    m_trackTimer = RunLoop::main().postAfter(delay, [this] {
        m_trackTimer = 0;
        // The index moves on before the next call, which schedules whichever point it finds there.
        auto& point = m_track[m_trackIndex++];
        setCoordinate(point.coordinate, point.horizontalAccuracy);
        playNextTrackPoint();
    });
}

void LocationDevice::setFailing(const LocationError& error)
{
    // A track left running would set its next point and so end the standing failure.
    stopTrack();
    m_current.reset();
    m_standingFailure = error;
    failWithError(error);
}

namespace {

    // Reads a field that must be a number from end to end: " 12 " passes, while "12abc", "+5" and
    // an empty field fail. "inf" and "nan" do parse, so the finite check turns them away. A
    // trailing carriage return is trimmed for files with CRLF line ends.
    std::optional<double> parseNumber(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

} // namespace

std::optional<std::vector<LocationDevice::TrackPoint>> LocationDevice::parseTrack(const std::string& text, std::string* error)
{
    std::vector<TrackPoint> track;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Skipped lines count too, so the number in an error matches the line in the text.
        ++number;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::optional<double>> fields;
        std::string_view rest(line);
        while (true) {
            auto comma = rest.find(',');
            // With no comma left, substr takes the whole rest. A trailing comma leaves an empty
            // last field, so "31,121," is rejected.
            fields.push_back(parseNumber(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        // "31.2,121.5,10" gives three fields: the accuracy becomes 10 and the delay keeps its
        // default of 1.
        bool wellFormed = fields.size() >= 2 && fields.size() <= 4 && std::all_of(fields.begin(), fields.end(), [](auto& field) { return field.has_value(); });
        TrackPoint point;
        if (wellFormed) {
            point.coordinate = { *fields[0], *fields[1] };
            if (fields.size() > 2)
                point.horizontalAccuracy = *fields[2];
            if (fields.size() > 3)
                point.delay = *fields[3];
        }
        // One bad line discards the whole track. A negative accuracy is accepted, since it marks a
        // fix without a usable position.
        if (!wellFormed || !point.coordinate.isValid() || point.delay < 0) {
            if (error)
                *error = "line " + std::to_string(number) + ": expected \"latitude,longitude[,accuracy[,delay]]\" with a valid position, got \"" + line + "\"";
            return std::nullopt;
        }
        track.push_back(point);
    }
    // Text without any points gives an empty track, not an error.
    return track;
}

bool LocationDevice::applySetting(std::string_view setting, std::string* error)
{
    if (setting == "fail") {
        setFailing({ LocationError::Code::LocationUnknown, "No position can be had." });
        return true;
    }
    auto comma = setting.find(',');
    std::optional<double> latitude = comma == std::string_view::npos ? std::nullopt : parseNumber(setting.substr(0, comma));
    // Only the first comma splits, so "31,121,5" leaves "121,5", which is no number, and the
    // setting is refused before anything changes.
    std::optional<double> longitude = comma == std::string_view::npos ? std::nullopt : parseNumber(setting.substr(comma + 1));
    if (!latitude || !longitude || !LocationCoordinate2D { *latitude, *longitude }.isValid()) {
        if (error)
            *error = "expected \"LATITUDE,LONGITUDE\" in degrees or \"fail\", got \"" + std::string(setting) + "\"";
        return false;
    }
    stopTrack();
    // A permission already refused stays refused. When it is granted here, managers may meet the
    // new fix twice, through the status change and through the update, and pass it on once.
    if (m_status == AuthorizationStatus::NotDetermined)
        setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    setCoordinate({ *latitude, *longitude });
    return true;
}

std::optional<std::vector<LocationDevice::TrackPoint>> LocationDevice::loadTrack(const std::filesystem::path& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream contents;
    // An empty file gives an empty string and so an empty track.
    contents << file.rdbuf();
    return parseTrack(contents.str(), error);
}

} // namespace qx
