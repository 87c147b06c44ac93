#pragma once

#include <string>
#include <vector>

namespace qx {

// Lets a development run of the application feed the location stand-ins from files named in the
// environment: QX_LOCATION_TRACK, a track for LocationDevice (one "latitude,longitude[,accuracy
// [,delay]]" a line), played from the start with permission granted; and QX_GAZETTEER, a JSON
// gazetteer for the Geocoder. A file that cannot be read or parsed is skipped with a message.
class MapsDevelopmentEnvironment {
public:
    static constexpr const char* trackVariable = "QX_LOCATION_TRACK";
    static constexpr const char* gazetteerVariable = "QX_GAZETTEER";

    // Returns one message for each file that could not be used.
    static std::vector<std::string> apply();
};

} // namespace qx
