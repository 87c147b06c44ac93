/*
 * Answers address and position lookups in the Baidu kit's datum from a shared geocoder that works
 * in GPS coordinates. Both requests take the same path: log the call, return false at once if it
 * cannot be sent, otherwise queue a closure that builds a result and an error code and hands both
 * to the delegate. Positions leave BD-09 on the way in and return to it on the way out.
 */
#include "platform/maps/BMKGeoCodeSearch.h"

#include "platform/maps/BMKGeoCodeSearchDelegate.h"
#include "platform/maps/BMKSearchErrorCode.h"
#include "platform/maps/CoordinateTransform.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/MapKitCallLog.h"

#include <cstdio>

namespace {

// How far around a reverse-geocoded position the answer lists places.
constexpr double nearbyPlacesRadius = 1000;

// The point (0, 0) is refused although it lies in range, because it is also what
// BMKCoorDictionaryDecode gives for unreadable input. One zero alone is fine: (0, 106.8) passes.
bool isSendable(const qx::LocationCoordinate2D& coordinate)
{
    return coordinate.isValid() && !(coordinate.latitude == 0 && coordinate.longitude == 0);
}

std::string describe(const qx::LocationCoordinate2D& coordinate)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", coordinate.latitude, coordinate.longitude);
    return text;
}

} // namespace

BMKGeoCodeSearch::BMKGeoCodeSearch()
    : m_alive(std::make_shared<bool>(true))
{
}

bool BMKGeoCodeSearch::reverseGeoCode(const BMKReverseGeoCodeOption& option)
{
    qx::MapKitCallLog::shared().record("BMKGeoCodeSearch reverseGeoCode " + describe(option.reverseGeoPoint));
    if (!isSendable(option.reverseGeoPoint))
        return false;
    if (qx::Geocoder::shared().isRefusing())
        return false;
    // The option is copied, so the caller's own may go before the answer comes. The closure uses
    // this, so m_alive goes with it to tie the request to the searcher's lifetime.
    qx::Geocoder::shared().answerAfterLatency(m_alive, [this, option](qx::Geocoder& geocoder) {
        BMKReverseGeoCodeResult result;
        int errorCode = BMKSearchNoError;
        qx::LocationCoordinate2D gps = qx::CoordinateTransform::bd09ToWgs84(option.reverseGeoPoint);
        // Failure is tested when the answer is due, whereas refusal was tested when the request
        // was made; only the latter shows in the return value.
        if (geocoder.isFailing()) {
            errorCode = BMKSearchNetworkError;
        } else if (auto answer = geocoder.reverseGeocode(gps)) {
            auto& place = answer->addressComponent;
            result.address = answer->formattedAddress;
            // The requested point is echoed as it came, which avoids the small drift of converting
            // to GPS and back.
            result.location = option.reverseGeoPoint;
            result.addressDetail = { place.province, place.city, place.district, place.street, place.streetNumber };
            for (auto& hit : geocoder.placesAround(gps, nearbyPlacesRadius))
                result.poiList.push_back({ hit.place.name, {}, hit.place.address(), hit.place.city, {}, qx::CoordinateTransform::wgs84ToBd09(hit.place.coordinate) });
        } else {
            errorCode = BMKSearchResultNotFound;
        }
        if (auto delegate = m_delegate.lock())
            delegate->onGetReverseGeoCodeResult(*this, result, errorCode);
    });
    return true;
}

bool BMKGeoCodeSearch::geoCode(const BMKGeoCodeSearchOption& option)
{
    qx::MapKitCallLog::shared().record("BMKGeoCodeSearch geoCode city=" + option.city + " address=" + option.address);
    // Only the address is required; an empty city is passed on to the geocoder as it is.
    if (option.address.empty())
        return false;
    if (qx::Geocoder::shared().isRefusing())
        return false;
    qx::Geocoder::shared().answerAfterLatency(m_alive, [this, option](qx::Geocoder& geocoder) {
        BMKGeoCodeResult result;
        int errorCode = BMKSearchNoError;
        if (geocoder.isFailing()) {
            errorCode = BMKSearchNetworkError;
        } else if (auto place = geocoder.geocode(option.city, option.address)) {
            result.location = qx::CoordinateTransform::wgs84ToBd09(place->coordinate);
            result.address = place->formattedAddress();
        } else {
            errorCode = BMKSearchResultNotFound;
        }
        // Errors are delivered too, so a request that returned true reports its outcome here while
        // a delegate is set.
        if (auto delegate = m_delegate.lock())
            delegate->onGetGeoCodeResult(*this, result, errorCode);
    });
    return true;
}
