/*
 * Serves as the one offline gazetteer behind the map searches. Forward, reverse and nearby lookups
 * are linear scans over the same list of places, which starts with the built-in ones and can be
 * replaced from a JSON file. The searches of the kits ask isRefusing when called, then queue their
 * work through answerAfterLatency, which runs it on the main run loop and hands it this object.
 * Flags and places are thus read when the answer is due, not when it was requested.
 */
#include "platform/maps/Geocoder.h"

#include "platform/base/Value.h"
#include "platform/maps/MapGeometry.h"
#include "platform/runtime/RunLoop.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qx {

std::string Place::formattedAddress() const
{
    // Municipalities are their own province; the address does not say the name twice.
    std::string text = province;
    // 西湖 gets both 浙江省 and 杭州市, while 外滩 gets 上海市 once.
    if (city != province)
        text += city;
    return text + district + township + address();
}

namespace {

    // The order matters: geocode returns the first match in it, and placesAround keeps it for
    // equal distances. The types column separates its kinds with '|', and coordinates are latitude
    // first.
    std::vector<Place> builtInPlaces()
    {
        return {
            { "人民广场", "上海市", "上海市", "黄浦区", "南京东路街道", "人民大道", "120号", "200003", "风景名胜|公园广场", { 31.2317, 121.4695 } },
            { "上海博物馆", "上海市", "上海市", "黄浦区", "南京东路街道", "人民大道", "201号", "200003", "科教文化服务|博物馆", { 31.2283, 121.4703 } },
            { "来福士广场", "上海市", "上海市", "黄浦区", "南京东路街道", "西藏中路", "268号", "200001", "购物服务|商场", { 31.2331, 121.4731 } },
            { "南京东路步行街", "上海市", "上海市", "黄浦区", "南京东路街道", "南京东路", "300号", "200001", "购物服务|特色商业街", { 31.2366, 121.4795 } },
            { "杏花楼", "上海市", "上海市", "黄浦区", "南京东路街道", "福州路", "343号", "200001", "餐饮服务|中餐厅", { 31.2338, 121.4785 } },
            { "上海大剧院", "上海市", "上海市", "黄浦区", "南京东路街道", "人民大道", "300号", "200003", "科教文化服务|剧场", { 31.2300, 121.4662 } },
            { "外滩", "上海市", "上海市", "黄浦区", "外滩街道", "中山东一路", "1号", "200002", "风景名胜|风景名胜", { 31.2397, 121.4906 } },
            { "天安门", "北京市", "北京市", "东城区", "东华门街道", "长安街", "1号", "100006", "风景名胜|风景名胜", { 39.9087, 116.3975 } },
            { "王府井百货大楼", "北京市", "北京市", "东城区", "王府井街道", "王府井大街", "255号", "100006", "购物服务|商场", { 39.9142, 116.4105 } },
            // Around the demonstration tenant's head office in Xuhui.
            { "青禾建材总部", "上海市", "上海市", "徐汇区", "徐家汇街道", "漕溪北路", "88号", "200030", "公司企业|公司", { 31.18821, 121.437523 } },
            { "上海体育馆", "上海市", "上海市", "徐汇区", "漕河泾街道", "漕溪北路", "1111号", "200030", "体育休闲服务|体育场馆", { 31.1826, 121.4379 } },
            { "美罗城", "上海市", "上海市", "徐汇区", "徐家汇街道", "肇嘉浜路", "1111号", "200030", "购物服务|商场", { 31.1933, 121.4381 } },
            { "港汇恒隆广场", "上海市", "上海市", "徐汇区", "徐家汇街道", "虹桥路", "1号", "200030", "购物服务|商场", { 31.1956, 121.4372 } },
            { "徐家汇天主教堂", "上海市", "上海市", "徐汇区", "徐家汇街道", "蒲西路", "158号", "200030", "风景名胜|教堂", { 31.1920, 121.4339 } },
            { "徐家汇公园", "上海市", "上海市", "徐汇区", "徐家汇街道", "肇嘉浜路", "889号", "200030", "风景名胜|公园广场", { 31.1962, 121.4432 } },
            { "漕溪北路地铁站", "上海市", "上海市", "徐汇区", "徐家汇街道", "漕溪北路", "66号", "200030", "交通设施服务|地铁站", { 31.1900, 121.4372 } },
            { "汇金百货", "上海市", "上海市", "徐汇区", "徐家汇街道", "肇嘉浜路", "1000号", "200030", "购物服务|商场", { 31.1915, 121.4395 } },
            { "西湖", "浙江省", "杭州市", "西湖区", "北山街道", "北山街", "1号", "310007", "风景名胜|风景名胜", { 30.2592, 120.1480 } },
            { "杭州东站", "浙江省", "杭州市", "上城区", "彭埠街道", "天城路", "1号", "310016", "交通设施服务|火车站", { 30.2906, 120.2126 } },
            { "深圳市民中心", "广东省", "深圳市", "福田区", "莲花街道", "福中三路", "1号", "518035", "政府机构及社会团体|政府机关", { 22.5431, 114.0579 } },
            { "深圳北站", "广东省", "深圳市", "龙华区", "民治街道", "致远中路", "28号", "518131", "交通设施服务|火车站", { 22.6094, 114.0292 } },
        };
    }

    // An empty part counts as no match, although find would report it at position 0. Otherwise a
    // place with an empty address would match each query in geocode.
    bool contains(const std::string& text, const std::string& part)
    {
        return !part.empty() && text.find(part) != std::string::npos;
    }

} // namespace

// Created on first use and kept until the program ends, so queued answers can hold a plain pointer
// to it.
Geocoder& Geocoder::shared()
{
    static Geocoder geocoder;
    return geocoder;
}

Geocoder::Geocoder()
{
    reset();
}

// Also run by the constructor, so a reset gazetteer equals a fresh one. Loaded places are dropped
// and both failure switches are turned off.
void Geocoder::reset()
{
    m_places = builtInPlaces();
    m_latency = 0.1;
    m_failing = false;
    m_refusing = false;
}

// Replaces the whole list or nothing: entries are gathered in a local vector, and one bad entry
// leaves the current places untouched. An empty array is accepted and leaves no places at all. The
// error pointer may be null.
bool Geocoder::loadPlaces(const std::filesystem::path& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = "cannot read " + path.string();
        return false;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    std::string parseError;
    Value list = Value::fromJSON(contents.str(), &parseError);
    if (!list.isArray()) {
        // The parse error is empty when the text was valid JSON of another kind, such as an
        // object.
        if (error)
            *error = parseError.empty() ? "the gazetteer is not a JSON array" : parseError;
        return false;
    }
    std::vector<Place> places;
    for (size_t index = 0; index < list.count(); ++index) {
        Value entry = list.at(index);
        Place place;
        if (entry.isDictionary()) {
            place.name = entry["name"].stringValue();
            place.province = entry["province"].stringValue();
            place.city = entry["city"].stringValue();
            place.district = entry["district"].stringValue();
            place.township = entry["township"].stringValue();
            place.street = entry["street"].stringValue();
            place.streetNumber = entry["streetNumber"].stringValue();
            place.postcode = entry["postcode"].stringValue();
            place.types = entry["types"].stringValue();
            place.coordinate = { entry["latitude"].doubleValue(), entry["longitude"].doubleValue() };
        }
        // The dictionary test comes first so that keys are not looked up in other kinds of value.
        // The isNumber tests turn away coordinates given as text instead of relying on what
        // doubleValue makes of them. The index in the message counts from 0.
        if (!entry.isDictionary() || !entry["latitude"].isNumber() || !entry["longitude"].isNumber() || !place.coordinate.isValid() || place.name.empty()) {
            if (error)
                *error = "entry " + std::to_string(index) + " needs a name and a valid numeric latitude and longitude";
            return false;
        }
        places.push_back(std::move(place));
    }
    m_places = std::move(places);
    return true;
}

// Returns a copy of the first match in list order, not of the best one, and nothing for an empty
// address. An empty city searches everywhere.
std::optional<Place> Geocoder::geocode(const std::string& city, const std::string& address) const
{
    if (address.empty())
        return std::nullopt;
    for (auto& place : m_places) {
        // Tested in both directions so that 上海 and 上海市 find the same places. A place without a
        // city is skipped once a city is asked for.
        if (!city.empty() && !contains(place.city, city) && !contains(city, place.city))
            continue;
        // The first three tests accept a query that is a piece of the place's data; the last two
        // accept a longer query around it, so 外滩附近 finds 外滩.
        if (contains(place.formattedAddress(), address) || contains(place.address(), address) || contains(place.name, address)
            || contains(address, place.address()) || contains(address, place.name))
            return place;
    }
    return std::nullopt;
}

// Describes a position by its nearest place, in two bands: the full address up to
// exactAddressDistance, then the street alone up to maximumReverseDistance, and nothing beyond.
// The coordinate in the answer is the one asked about, not the place's.
std::optional<Geocoder::ReverseGeocode> Geocoder::reverseGeocode(const LocationCoordinate2D& coordinate) const
{
    const Place* nearest = nullptr;
    double nearestDistance = maximumReverseDistance;
    for (auto& place : m_places) {
        double distance = MapGeometry::metersBetweenCoordinates(coordinate, place.coordinate);
        // Starting from the maximum makes this one test serve as range limit and minimum search. A
        // place exactly at the limit still counts, and of two equally near places the later one
        // wins.
        if (distance <= nearestDistance) {
            nearest = &place;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    if (nearestDistance <= exactAddressDistance)
        return ReverseGeocode { *nearest, nearest->formattedAddress(), coordinate };
    // Farther away the position is only near the place's street: its house number and name would
    // say that the user stands at the place itself.
    Place street = *nearest;
    // Edits a copy, so the gazetteer keeps its number and name.
    street.streetNumber.clear();
    street.name.clear();
    return ReverseGeocode { street, street.formattedAddress() + "附近", coordinate };
}

// Collects the places within the radius, edge included, that pass both filters, nearest first. An
// empty keyword or empty types switches that filter off.
std::vector<Geocoder::PlaceHit> Geocoder::placesAround(const LocationCoordinate2D& coordinate, double radius, const std::string& keyword, const std::string& types) const
{
    std::vector<std::string> kinds;
    std::string_view rest(types);
    // Splits the types at '|' and skips empty parts, so "购物服务||风景名胜" gives two kinds.
    while (!rest.empty()) {
        auto bar = rest.find('|');
        if (auto kind = rest.substr(0, bar); !kind.empty())
            kinds.emplace_back(kind);
        // Must come before the removal: npos + 1 wraps to 0, nothing would be removed and the loop
        // would not end.
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    std::vector<PlaceHit> hits;
    for (auto& place : m_places) {
        double distance = MapGeometry::metersBetweenCoordinates(coordinate, place.coordinate);
        if (distance > radius)
            continue;
        if (!keyword.empty() && !contains(place.name, keyword) && !contains(place.formattedAddress(), keyword) && !contains(place.types, keyword))
            continue;
        // One matching kind is enough, and it may be just a part of the place's types text.
        if (!kinds.empty() && std::none_of(kinds.begin(), kinds.end(), [&](auto& kind) { return contains(place.types, kind); }))
            continue;
        hits.push_back({ place, distance });
    }
    // Stable, so equally distant places keep their list order and a paged search, which runs again
    // for each page, cuts the same sequence every time while the list is unchanged.
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return hits;
}

// Queues an answer on behalf of an object that may die first. The caller keeps the shared token
// and passes it here weakly; once it is released the answer is dropped silently. The latency is
// read now, so changing it later does not move answers already queued.
void Geocoder::answerAfterLatency(std::weak_ptr<bool> alive, std::function<void(Geocoder&)> answer)
{
    RunLoop::main().postAfter(m_latency, [this, alive = std::move(alive), answer = std::move(answer)] {
        if (!alive.expired())
            answer(*this);
    });
}

} // namespace qx
