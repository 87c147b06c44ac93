#pragma once

#include "platform/maps/Place.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// The geocoding and place-search service both map kits ask, standing in for the vendors' servers:
// it answers from a small gazetteer that tests and the development run can replace. Coordinates
// are GPS ones. The kits deliver its answers after the latency on the clock, or fail them while
// the service is set to fail.
class Geocoder {
public:
    static Geocoder& shared();

    // The built-in gazetteer, no failure and no refusal, 0.1 s.
    void reset();

    const std::vector<Place>& places() const { return m_places; }
    void setPlaces(std::vector<Place> places) { m_places = std::move(places); }
    void addPlace(Place place) { m_places.push_back(std::move(place)); }
    // Reads a gazetteer from a JSON array of objects whose keys are the Place fields ("name",
    // "province", …, "latitude", "longitude"). A bad file changes nothing and gives an error.
    bool loadPlaces(const std::filesystem::path&, std::string* error = nullptr);

    double latency() const { return m_latency; }
    void setLatency(double seconds) { m_latency = seconds; }
    bool isFailing() const { return m_failing; }
    // Runs `answer` on the main run loop once the latency has passed, unless `alive` has expired by
    // then: how the map kits deliver the answers of their searches.
    void answerAfterLatency(std::weak_ptr<bool> alive, std::function<void(Geocoder&)> answer);
    void setFailing(bool failing) { m_failing = failing; }
    // While the service refuses, a kit will not send a search at all: the Baidu kit's calls answer
    // NO, and the AMap kit fails the request at once with its refusal code.
    bool isRefusing() const { return m_refusing; }
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // The place named by an address in a city (an empty city matches any): the first whose full
    // address, street address or name holds the text, or whose street address the text holds.
    std::optional<Place> geocode(const std::string& city, const std::string& address) const;

    struct ReverseGeocode {
        // The nearest place gives the address parts; the position is the one asked about.
        Place addressComponent;
        std::string formattedAddress;
        LocationCoordinate2D coordinate;
    };
    // What lies at a position: the nearest place within maximumReverseDistance, if any, by its
    // address when it is within exactAddressDistance and by its street otherwise.
    static constexpr double maximumReverseDistance = 20000;
    // Within this distance the answer is the place's own address; farther, its street "附近".
    static constexpr double exactAddressDistance = 100;
    std::optional<ReverseGeocode> reverseGeocode(const LocationCoordinate2D&) const;

    struct PlaceHit {
        Place place;
        double distance { 0 };
    };
    // The places within the radius of a position, nearest first. A keyword keeps the places whose
    // name, address or kinds hold it; types ("|"-separated) keep the places of one of those kinds.
    std::vector<PlaceHit> placesAround(const LocationCoordinate2D&, double radius, const std::string& keyword = {}, const std::string& types = {}) const;

private:
    Geocoder();

    std::vector<Place> m_places;
    double m_latency { 0.1 };
    bool m_failing { false };
    bool m_refusing { false };
};

} // namespace qx
