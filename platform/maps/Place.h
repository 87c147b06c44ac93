#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <string>

namespace qx {

// One entry of the Geocoder's gazetteer. The coordinate is in GPS (WGS-84); each map kit moves it
// into its own datum when it answers.
struct Place {
    std::string name;
    std::string province;
    std::string city;
    std::string district;
    std::string township;
    std::string street;
    std::string streetNumber;
    std::string postcode;
    // Kinds of place, "|"-separated, as the place searches filter them ("餐饮服务|中餐厅").
    std::string types;
    LocationCoordinate2D coordinate;

    bool operator==(const Place&) const = default;

    // The street address, without province, city and district.
    std::string address() const { return street + streetNumber; }
    // Province, city, district and street address in one text, as a reverse geocode gives it.
    std::string formattedAddress() const;
};

} // namespace qx
