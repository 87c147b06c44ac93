#include "platform/maps/RegionOutlines.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/Value.h"

#include <fstream>
#include <sstream>

namespace qx {

bool RegionOutlines::Region::contains(const LocationCoordinate2D& coordinate) const
{
    bool inside = false;
    for (auto& ring : rings) {
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            auto& a = ring[i];
            auto& b = ring[j];
            if ((a.latitude > coordinate.latitude) != (b.latitude > coordinate.latitude)
                && coordinate.longitude < (b.longitude - a.longitude) * (coordinate.latitude - a.latitude) / (b.latitude - a.latitude) + a.longitude)
                inside = !inside;
        }
    }
    return inside;
}

const RegionOutlines& RegionOutlines::shared()
{
    static const RegionOutlines outlines = [] {
        RegionOutlines loaded;
        std::string path = Bundle::mainBundle().pathForResource("ChinaOutlines", "json");
        std::string error;
        if (path.empty())
            Log::error("The base map \"ChinaOutlines.json\" is missing; maps are drawn without outlines");
        else if (!loaded.load(path, &error))
            Log::error("The base map \"ChinaOutlines.json\" cannot be used: " + error);
        return loaded;
    }();
    return outlines;
}

namespace {

    bool readRegions(const Value& list, size_t& points, std::vector<RegionOutlines::Region>& regions, std::string& error)
    {
        if (!list.isArray()) {
            error = "the provinces and cities must be lists";
            return false;
        }
        for (size_t index = 0; index < list.count(); ++index) {
            Value entry = list.at(index);
            Value center = entry["center"];
            Value rings = entry["rings"];
            if (!entry.isDictionary() || entry["name"].stringValue().empty() || !center.isArray() || center.count() != 2 || !rings.isArray()) {
                error = "region " + std::to_string(index) + " needs a name, a center and rings";
                return false;
            }
            RegionOutlines::Region region;
            region.name = entry["name"].stringValue();
            region.center = { center.at(0).doubleValue(), center.at(1).doubleValue() };
            for (size_t r = 0; r < rings.count(); ++r) {
                Value numbers = rings.at(r);
                if (!numbers.isArray() || numbers.count() % 2 || numbers.count() < 6) {
                    error = "a ring of " + region.name + " is no list of latitude and longitude pairs";
                    return false;
                }
                points += numbers.count() / 2;
                if (points > RegionOutlines::maximumPoints) {
                    error = "more than " + std::to_string(RegionOutlines::maximumPoints) + " points";
                    return false;
                }
                std::vector<LocationCoordinate2D> ring;
                ring.reserve(numbers.count() / 2);
                for (size_t n = 0; n + 1 < numbers.count(); n += 2) {
                    LocationCoordinate2D coordinate { numbers.at(n).doubleValue(), numbers.at(n + 1).doubleValue() };
                    if (!numbers.at(n).isNumber() || !numbers.at(n + 1).isNumber() || !coordinate.isValid()) {
                        error = "a ring of " + region.name + " holds an invalid position";
                        return false;
                    }
                    ring.push_back(coordinate);
                }
                region.rings.push_back(std::move(ring));
            }
            regions.push_back(std::move(region));
        }
        return true;
    }

} // namespace

bool RegionOutlines::load(const std::filesystem::path& path, std::string* error)
{
    auto fail = [&](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    std::error_code sizeError;
    auto size = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return fail("cannot read " + path.string());
    if (size > maximumFileBytes)
        return fail("the file is larger than " + std::to_string(maximumFileBytes) + " bytes");
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    if (!file)
        return fail("cannot read " + path.string());
    std::string parseError;
    Value root = Value::fromJSON(contents.str(), &parseError);
    if (!root.isDictionary())
        return fail(parseError.empty() ? "the file is no JSON object" : parseError);
    std::vector<Region> provinces;
    std::vector<Region> cities;
    size_t points = 0;
    std::string message;
    if (!readRegions(root["provinces"], points, provinces, message) || !readRegions(root["cities"], points, cities, message))
        return fail(message);
    m_provinces = std::move(provinces);
    m_cities = std::move(cities);
    return true;
}

const RegionOutlines::Region* RegionOutlines::cityAt(const LocationCoordinate2D& coordinate) const
{
    for (auto& city : m_cities) {
        if (city.contains(coordinate))
            return &city;
    }
    return nullptr;
}

const RegionOutlines::Region* RegionOutlines::provinceAt(const LocationCoordinate2D& coordinate) const
{
    for (auto& province : m_provinces) {
        if (province.contains(coordinate))
            return &province;
    }
    return nullptr;
}

} // namespace qx
