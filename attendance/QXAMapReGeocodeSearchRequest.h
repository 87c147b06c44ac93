#pragma once

#include "platform/maps/AMapReGeocodeSearchRequest.h"

#include <cstdint>

// A reverse-geocode request of the AMap search kit with the tag of its lookup: 0 the destination
// of an address field, 1 the user's own position. The answer comes with the request, tag and all.
class QXAMapReGeocodeSearchRequest : public AMapReGeocodeSearchRequest {
public:
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }

private:
    int64_t m_tag { 0 };
};
