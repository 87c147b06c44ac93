#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// What a data object of a workflow instance is.
enum class WFDataObjectType : int64_t {
    Form = 1,
    Document = 2,
    Report = 3,
};

inline constexpr qx::CodeTable wfDataObjectTypeCodes { WFDataObjectType::Form, WFDataObjectType::Document, WFDataObjectType::Report };

// The kind a data object's "objType" names; none when it is absent, null or a number outside the
// table, so an object of a kind this client does not know is shown and saved as none of the three.
inline std::optional<WFDataObjectType> wfDataObjectTypeFromValue(const qx::Value& value)
{
    return wfDataObjectTypeCodes.fromValue(value);
}
