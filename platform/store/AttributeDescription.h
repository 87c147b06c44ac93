#pragma once

#include <string>

namespace qx {

enum class AttributeType {
    String,
    Integer16,
    Integer32,
    Integer64,
    Double,
    Boolean,
    // Seconds since 1970, as a double.
    Date,
    // Bytes, carried in a Value text.
    Binary,
};

// One attribute of an entity. A transient attribute lives in memory only: it is neither stored
// nor counted as a change.
struct AttributeDescription {
    std::string name;
    AttributeType type { AttributeType::String };
    bool isTransient { false };
};

} // namespace qx
