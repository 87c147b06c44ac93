/*
 * Loads a gazetteer and a location track, from paths named in the environment, into the shared
 * Geocoder and LocationDevice. The two steps are independent: a failure in the first adds its
 * message and the second still runs.
 */
#include "platform/maps/MapsDevelopmentEnvironment.h"

#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationDevice.h"

#include <cstdlib>

namespace qx {

std::vector<std::string> MapsDevelopmentEnvironment::apply()
{
    std::vector<std::string> problems;
    // An unset variable and an empty one both skip the step without a message.
    if (const char* path = std::getenv(gazetteerVariable); path && *path) {
        std::string error;
        if (!Geocoder::shared().loadPlaces(path, &error))
            problems.push_back(std::string(gazetteerVariable) + ": " + error);
    }
    if (const char* path = std::getenv(trackVariable); path && *path) {
        std::string error;
        if (auto track = LocationDevice::loadTrack(path, &error)) {
            auto& device = LocationDevice::shared();
            device.setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
            device.playTrack(std::move(*track));
        } else {
            problems.push_back(std::string(trackVariable) + ": " + error);
        }
    }
    return problems;
}

} // namespace qx
