/*
 * Answers the three kinds of AMap search from the shared Geocoder. Each search logs the call,
 * checks the request and passes a closure to answerLater(), which runs it after the service's
 * latency or turns to fail(). Positions come in as GCJ-02, are looked up as WGS-84 and go back as
 * GCJ-02. The closures hold the request, so it stays alive until the delegate gets it back, and
 * they look the delegate up only on delivery.
 */
#include "platform/maps/AMapSearchAPI.h"

#include "platform/maps/AMapGeocodeSearchResponse.h"
#include "platform/maps/AMapPOISearchResponse.h"
#include "platform/maps/AMapReGeocodeSearchResponse.h"
#include "platform/maps/AMapSearchDelegate.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MapKitCallLog.h"
#include "platform/runtime/RunLoop.h"

#include <cmath>
#include <cstdio>

namespace {

// Latitude 0 with longitude 0 is what an unset AMapGeoPoint holds, so that pair counts as no
// location. A single zero passes if the coordinate is otherwise valid.
bool isSendable(const AMapGeoPoint& point)
{
    return point.coordinate().isValid() && !(point.latitude == 0 && point.longitude == 0);
}

AMapGeoPoint amapPoint(const qx::LocationCoordinate2D& gps)
{
    auto coordinate = qx::CoordinateTransform::wgs84ToGcj02(gps);
    return { coordinate.latitude, coordinate.longitude };
}

// Only the first of the "|"-separated types is kept: "a|b" gives "a", and a text without a bar
// stays whole because substr then runs to the end. The uid is left empty, and the distance is
// rounded to whole metres.
AMapPOI amapPOI(const qx::Geocoder::PlaceHit& hit)
{
    auto& place = hit.place;
    auto bar = place.types.find('|');
    return { {}, place.name, place.types.substr(0, bar), amapPoint(place.coordinate), place.address(), place.province, place.city, place.district,
        static_cast<int>(std::lround(hit.distance)) };
}

std::string describe(const AMapGeoPoint& point)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", point.latitude, point.longitude);
    return text;
}

} // namespace

AMapSearchAPI::AMapSearchAPI()
    : m_alive(std::make_shared<bool>(true))
{
}

// Posting to the run loop means the delegate hears of the error after the search call has
// returned, not from inside it. The weak copy of m_alive expires with this object, so the task can
// tell that `this` is gone before touching a member.
void AMapSearchAPI::fail(std::shared_ptr<AMapSearchObject> request, int code, const std::string& message)
{
    std::weak_ptr<bool> alive = m_alive;
    qx::RunLoop::main().post([this, alive, request, code, message] {
        if (alive.expired())
            return;
        if (auto delegate = m_delegate.lock())
            delegate->AMapSearchRequest(request, { code, message });
    });
}

// Refusal is checked when the request is sent, failure once the latency is over. A service that
// starts failing in between therefore still fails the request.
void AMapSearchAPI::answerLater(std::shared_ptr<AMapSearchObject> request, std::function<void(qx::Geocoder&)> answer)
{
    if (qx::Geocoder::shared().isRefusing())
        return fail(request, refusedError, "The search service refuses the request.");
    qx::Geocoder::shared().answerAfterLatency(m_alive, [this, request, answer = std::move(answer)](qx::Geocoder& geocoder) {
        if (geocoder.isFailing())
            return fail(request, networkError, "The search service cannot be reached.");
        answer(geocoder);
    });
}

// A null request is dropped without a log entry or an answer. A position where nothing is known is
// no error: the delegate gets a response with empty texts and no places.
void AMapSearchAPI::AMapReGoecodeSearch(std::shared_ptr<AMapReGeocodeSearchRequest> request)
{
    if (!request)
        return;
    qx::MapKitCallLog::shared().record("AMapSearchAPI AMapReGoecodeSearch " + describe(request->location) + " radius=" + std::to_string(request->radius));
    if (!isSendable(request->location))
        return fail(request, invalidParameterError, "The request has no valid location.");
    answerLater(request, [this, request](qx::Geocoder& geocoder) {
        auto response = std::make_shared<AMapReGeocodeSearchResponse>();
        auto gps = qx::CoordinateTransform::gcj02ToWgs84(request->location.coordinate());
        if (auto answer = geocoder.reverseGeocode(gps)) {
            auto& place = answer->addressComponent;
            auto& regeocode = response->regeocode;
            regeocode.formattedAddress = answer->formattedAddress;
            // The two empty braces are citycode and adcode; the street number's last value is set
            // to 0.
            regeocode.addressComponent = { place.province, place.city, {}, place.district, {}, place.township, { place.street, place.streetNumber, 0 } };
            for (auto& hit : geocoder.placesAround(gps, std::max(0, request->radius)))
                regeocode.pois.push_back(amapPOI(hit));
        }
        if (auto delegate = m_delegate.lock())
            delegate->onReGeocodeSearchDone(request, response);
    });
}

// The geocoder gives at most one place, so count is 0 or 1, and no match still ends in
// onGeocodeSearchDone.
void AMapSearchAPI::AMapGeocodeSearch(std::shared_ptr<AMapGeocodeSearchRequest> request)
{
    if (!request)
        return;
    qx::MapKitCallLog::shared().record("AMapSearchAPI AMapGeocodeSearch city=" + request->city + " address=" + request->address);
    if (request->address.empty())
        return fail(request, invalidParameterError, "The request has no address.");
    answerLater(request, [this, request](qx::Geocoder& geocoder) {
        auto response = std::make_shared<AMapGeocodeSearchResponse>();
        if (auto place = geocoder.geocode(request->city, request->address))
            response->geocodes.push_back({ place->formattedAddress(), place->province, place->city, place->district, place->township, amapPoint(place->coordinate) });
        response->count = static_cast<int>(response->geocodes.size());
        if (auto delegate = m_delegate.lock())
            delegate->onGeocodeSearchDone(request, response);
    });
}

void AMapSearchAPI::AMapPOIAroundSearch(std::shared_ptr<AMapPOIAroundSearchRequest> request)
{
    if (!request)
        return;
    char line[160];
    std::snprintf(line, sizeof line, "AMapSearchAPI AMapPOIAroundSearch %s radius=%d offset=%d page=%d sortrule=%d keywords=", describe(request->location).c_str(),
        request->radius, request->offset, request->page, request->sortrule);
    // Keywords and types are joined on as strings, so the fixed buffer does not limit their
    // length.
    qx::MapKitCallLog::shared().record(line + request->keywords + " types=" + request->types);
    // Checked before anything is queued, because the page arithmetic below relies on page being at
    // least 1 and offset being positive.
    if (!isSendable(request->location) || request->radius <= 0 || request->offset <= 0 || request->page < 1)
        return fail(request, invalidParameterError, "The request needs a location, a radius, a page size and a page from 1.");
    answerLater(request, [this, request](qx::Geocoder& geocoder) {
        auto hits = geocoder.placesAround(qx::CoordinateTransform::gcj02ToWgs84(request->location.coordinate()), request->radius, request->keywords, request->types);
        auto response = std::make_shared<AMapPOISearchResponse>();
        response->count = static_cast<int>(hits.size());
        // With 45 hits and 20 a page, page 3 starts at index 40 and holds 5 places; page 4 starts
        // at 60 and stays empty, while count is 45 on both.
        size_t first = static_cast<size_t>(request->page - 1) * static_cast<size_t>(request->offset);
        for (size_t index = first; index < hits.size() && index < first + request->offset; ++index)
            response->pois.push_back(amapPOI(hits[index]));
        if (auto delegate = m_delegate.lock())
            delegate->onPOISearchDone(request, response);
    });
}
