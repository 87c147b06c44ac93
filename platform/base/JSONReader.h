#pragma once

#include "platform/base/Value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// Reads JSON into a Value, refusing arrays and dictionaries nested deeper than
// Value::maximumJSONNesting and texts of more than maximumElements values in all (arrays,
// dictionaries and what they hold). A few bytes of JSON make a value of tens of bytes, so the
// count, not the length, bounds the memory: ten million empty records fit in 30 MB of text.
// Value::fromJSON reads with the default bound; a reader of one kind of answer may set its own.
class JSONReader {
public:
    static constexpr size_t defaultMaximumElements = 1000000;

    static Value read(std::string_view, std::string* error = nullptr, size_t maximumElements = defaultMaximumElements);
};

} // namespace qx
