/*
 * Looks up fields and headers by a linear scan in stored order, so the first of several entries
 * with one name wins.
 */
#include "devserver/LoggedRequest.h"

#include <algorithm>
#include <cctype>

namespace devserver {

std::string LoggedRequest::field(std::string_view name) const
{
    for (auto& [key, value] : fields) {
        if (key == name)
            return value;
    }
    return {};
}

bool LoggedRequest::hasField(std::string_view name) const
{
    for (auto& entry : fields) {
        if (entry.first == name)
            return true;
    }
    return false;
}

std::string LoggedRequest::header(std::string_view name) const
{
    // The sizes are compared first because std::equal reads as many characters of the name as the
    // key has.
    for (auto& [key, value] : headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
            return value;
    }
    return {};
}

} // namespace devserver
