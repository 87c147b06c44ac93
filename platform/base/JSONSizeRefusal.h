#pragma once

#include <string_view>

namespace qx {

// How JSONReader words the refusal of a text that holds more values than its bound: JSON that may
// be well formed, refused only for its size. A reader's caller tells such an answer as too large
// rather than as one that cannot be read.
inline constexpr std::string_view jsonPastBoundError = "JSON of more than ";

inline bool jsonRefusedForItsSize(std::string_view error)
{
    return error.starts_with(jsonPastBoundError);
}

} // namespace qx
