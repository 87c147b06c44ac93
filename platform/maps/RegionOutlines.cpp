/*
 * Parses a text file of regions and their rings into three lists, and finds the region of a list
 * that holds a coordinate. shared() fills one instance from the application's resource; load()
 * gathers everything in local lists and replaces the members only once the last line has passed.
 * The lookups then scan a list in file order and ask contains(), which counts edge crossings over
 * a region's rings.
 */
#include "platform/maps/RegionOutlines.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <string_view>

namespace qx {

// Counts the edges met going from the coordinate towards greater longitudes; an odd count is
// inside. With the ring (0,0), (0,10), (10,10), (10,0) and the coordinate (5,5), the edge at
// longitude 10 flips the result and the one at 0 does not, so it is inside.
bool RegionOutlines::Region::contains(const LocationCoordinate2D& coordinate) const
{
    bool inside = false;
    for (auto& ring : rings) {
        // Starting j at the last point takes in the closing edge, so a ring need not repeat its
        // first point.
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            auto& a = ring[i];
            auto& b = ring[j];
            // Exactly one end must lie above the latitude. That passes over edges of constant
            // latitude, so the division never has a zero divisor.
            if ((a.latitude > coordinate.latitude) != (b.latitude > coordinate.latitude)
                && coordinate.longitude < (b.longitude - a.longitude) * (coordinate.latitude - a.latitude) / (b.latitude - a.latitude) + a.longitude)
                inside = !inside;
        }
    }
    return inside;
}

const RegionOutlines& RegionOutlines::shared()
{
    // The static is set up once: after a failed load the outlines stay empty and the file is not
    // tried again.
    static const RegionOutlines outlines = [] {
        RegionOutlines loaded;
        std::string path = Bundle::mainBundle().pathForResource("ChinaOutlines", "txt");
        std::string error;
        if (path.empty())
            Log::error("The base map \"ChinaOutlines.txt\" is missing; maps are drawn without outlines");
        else if (!loaded.load(path, &error))
            Log::error("The base map \"ChinaOutlines.txt\" cannot be used: " + error);
        return loaded;
    }();
    return outlines;
}

namespace {

    // The words are views into the caller's text, which must outlive them. Taking "\r" as a
    // separator lets files with Windows line ends parse alike.
    std::vector<std::string_view> wordsOf(std::string_view line)
    {
        std::vector<std::string_view> words;
        size_t at = 0;
        while (at < line.size()) {
            size_t start = line.find_first_not_of(" \t\r", at);
            if (start == std::string_view::npos)
                break;
            size_t end = line.find_first_of(" \t\r", start);
            words.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            at = end == std::string_view::npos ? line.size() : end;
        }
        return words;
    }

    std::optional<double> numberOf(std::string_view word)
    {
        double value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be a number: "31.2x" stops short of its end and is refused.
        // from_chars also reads "inf" and "nan", hence the finite check.
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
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
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > maximumFileBytes)
        return fail("the file is larger than " + std::to_string(maximumFileBytes) + " bytes");
    std::ifstream file(path, std::ios::binary);
    std::string contents(static_cast<size_t>(size), '\0');
    if (!file.read(contents.data(), static_cast<std::streamsize>(size)))
        return fail("cannot read " + path.string());

    std::vector<Region> provinces;
    std::vector<Region> cities;
    std::vector<Region> districts;
    Region* current = nullptr;
    size_t points = 0;
    size_t number = 0;
    std::string_view rest(contents);
    while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        ++number;
        auto words = wordsOf(line);
        auto lineError = [&](const std::string& what) { return fail("line " + std::to_string(number) + ": " + what); };
        if (number == 1) {
            // This comes before blank lines are skipped, so the header must stand on the very
            // first line.
            if (words.size() != 2 || words[0] != "qx-outlines" || words[1] != "1")
                return lineError("the file does not start with \"qx-outlines 1\"");
            continue;
        }
        if (words.empty())
            continue;
        if (words[0] == "P" || words[0] == "C" || words[0] == "D") {
            // Exactly four words are required, so a name cannot contain spaces.
            auto latitude = words.size() == 4 ? numberOf(words[2]) : std::nullopt;
            auto longitude = words.size() == 4 ? numberOf(words[3]) : std::nullopt;
            if (!latitude || !longitude || !LocationCoordinate2D { *latitude, *longitude }.isValid())
                return lineError("a region needs a name and the latitude and longitude of its name");
            auto& list = words[0] == "P" ? provinces : words[0] == "C" ? cities : districts;
            list.push_back({ std::string(words[1]), { *latitude, *longitude }, {} });
            // Growing a list can move its regions, but current is renewed after each push_back and
            // so never points at a moved one.
            current = &list.back();
            continue;
        }
        if (words[0] != "R")
            return lineError("unknown record \"" + std::string(words[0]) + "\"");
        if (!current)
            return lineError("a ring before any region");
        // "R" plus whole pairs makes an odd count, and three pairs make 1 + 6 = 7 words.
        if (words.size() % 2 == 0 || words.size() < 7)
            return lineError("a ring needs at least three latitude and longitude pairs");
        // The total runs over the whole file, not one ring, and is checked before the ring's
        // storage is reserved.
        points += (words.size() - 1) / 2;
        if (points > maximumPoints)
            return lineError("more than " + std::to_string(maximumPoints) + " points");
        std::vector<LocationCoordinate2D> ring;
        ring.reserve((words.size() - 1) / 2);
        for (size_t index = 1; index + 1 < words.size(); index += 2) {
            auto latitude = numberOf(words[index]);
            auto longitude = numberOf(words[index + 1]);
            if (!latitude || !longitude || !LocationCoordinate2D { *latitude, *longitude }.isValid())
                return lineError("a ring of " + current->name + " holds an invalid position");
            ring.push_back({ *latitude, *longitude });
        }
        current->rings.push_back(std::move(ring));
    }
    if (number == 0)
        return fail("the file is empty");
    m_provinces = std::move(provinces);
    m_cities = std::move(cities);
    m_districts = std::move(districts);
    return true;
}

// Where outlines overlap, the first in the file wins. The pointer leads into m_cities, so a later
// successful load() makes it invalid.
const RegionOutlines::Region* RegionOutlines::cityAt(const LocationCoordinate2D& coordinate) const
{
    for (auto& city : m_cities) {
        if (city.contains(coordinate))
            return &city;
    }
    return nullptr;
}

// Null is also the answer where the data has no districts, even inside a known city.
const RegionOutlines::Region* RegionOutlines::districtAt(const LocationCoordinate2D& coordinate) const
{
    for (auto& district : m_districts) {
        if (district.contains(coordinate))
            return &district;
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
