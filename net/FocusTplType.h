#pragma once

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

// The type a follow entry's number names; none when it is absent, null or outside the table.
inline std::optional<FocusTplType> focusTplTypeFromValue(const qx::Value& value)
{
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    switch (static_cast<FocusTplType>(value.integerValue())) {
    case FocusTplType::Form:
    case FocusTplType::Workflow:
    case FocusTplType::Report:
    case FocusTplType::ReportGraph:
        return static_cast<FocusTplType>(value.integerValue());
    }
    return std::nullopt;
}

// The number a follow request carries for the type.
inline qx::Value focusTplTypeValue(FocusTplType type)
{
    return qx::Value(static_cast<int64_t>(type));
}
