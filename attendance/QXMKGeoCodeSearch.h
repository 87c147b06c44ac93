#pragma once

#include "platform/maps/BMKGeoCodeSearch.h"

#include <cstdint>

// The Baidu kit's geocoder with the tag of the lookup it serves: 0 the destination of an address
// field, 1 the user's own position. The address map makes one per lookup, so every answer comes
// with the tag of its own request.
class QXMKGeoCodeSearch : public BMKGeoCodeSearch {
public:
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }

private:
    int64_t m_tag { 0 };
};
