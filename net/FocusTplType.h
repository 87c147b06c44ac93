#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// What a followed item is (the "tplType" of the follow list and of the follow actions). Answers and
// requests carry the number; code compares these names.
enum class FocusTplType : int64_t {
    Form = 1,
    Workflow = 2,
    Report = 3,
    ReportGraph = 4,
};

inline constexpr qx::CodeTable focusTplTypeCodes { FocusTplType::Form, FocusTplType::Workflow, FocusTplType::Report, FocusTplType::ReportGraph };

// The type a follow entry's number names; none when it is absent, null or outside the table.
inline std::optional<FocusTplType> focusTplTypeFromValue(const qx::Value& value)
{
    return focusTplTypeCodes.fromValue(value);
}

// The number a follow request carries for the type.
inline qx::Value focusTplTypeValue(FocusTplType type)
{
    return qx::Value(static_cast<int64_t>(type));
}
