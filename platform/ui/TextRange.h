#pragma once

#include <cstddef>

namespace qx {

// A stretch of text in UTF-16 code units, as the text delegates of the platform count them, so
// that a length check on Chinese text counts characters.
struct TextRange {
    size_t location { 0 };
    size_t length { 0 };

    bool operator==(const TextRange&) const = default;
};

} // namespace qx
