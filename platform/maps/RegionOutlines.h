#pragma once

#include "platform/maps/LocationCoordinate2D.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qx {

// The outlines and names of China's provinces, prefecture-level cities and the districts (区/县)
// that the pinned data has (those of the municipalities and of Hong Kong and Macao), in GPS degrees,
// that the map views draw as their base map. They are read once, when the first map is drawn, from the
// resource "ChinaOutlines.txt" that the build makes from the pinned map data (see
// resources/regions/make-map-outlines.cjs). A file over the size or point bounds below is refused,
// so a damaged or swapped resource cannot hold the screen; without outlines the maps draw plain.
class RegionOutlines {
public:
    struct Region {
        std::string name;
        // Where the name is written: the region's seat.
        LocationCoordinate2D center;
        std::vector<std::vector<LocationCoordinate2D>> rings;

        // Whether a ring of the outline holds the coordinate (even-odd over all rings, so a hole
        // cut out of a region is outside it).
        bool contains(const LocationCoordinate2D&) const;
    };

    static constexpr std::uintmax_t maximumFileBytes = 4 * 1024 * 1024;
    static constexpr size_t maximumPoints = 200000;

    // The outlines of the application's resource, loaded on first use.
    static const RegionOutlines& shared();

    // Reads a file of lines: "qx-outlines 1" first, then for each region "P NAME LAT LON" (a
    // province), "C NAME LAT LON" (a city) or "D NAME LAT LON" (a district) followed by its rings, each "R LAT LON LAT LON ...".
    // A file that cannot be read, is not of that form or passes the bounds leaves the outlines as
    // they were and gives an error naming the line.
    bool load(const std::filesystem::path&, std::string* error = nullptr);

    const std::vector<Region>& provinces() const { return m_provinces; }
    const std::vector<Region>& cities() const { return m_cities; }
    const std::vector<Region>& districts() const { return m_districts; }
    bool isEmpty() const { return m_provinces.empty() && m_cities.empty(); }

    // The city whose outline holds the coordinate, if any.
    const Region* cityAt(const LocationCoordinate2D&) const;
    const Region* districtAt(const LocationCoordinate2D&) const;
    const Region* provinceAt(const LocationCoordinate2D&) const;

private:
    std::vector<Region> m_provinces;
    std::vector<Region> m_cities;
    std::vector<Region> m_districts;
};

} // namespace qx
