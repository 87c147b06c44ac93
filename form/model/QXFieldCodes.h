#pragma once

#include "form/model/QXFieldRuleSupport.h"
#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// Codes of a field definition that the server sends as numbers, read into their names. A number the
// tables do not know, or no number, reads as none.

// The kind of value a field or a report column holds ("DataType"). Numbers and dates are told apart
// (a query asks for a range of either); the other codes are texts, which the client stores alike.
enum class QXFieldDataType : int64_t {
    Number = 1,
    Date = 2,
};

inline constexpr qx::CodeTable fieldDataTypeCodes { QXFieldDataType::Number, QXFieldDataType::Date };

inline std::optional<QXFieldDataType> fieldDataTypeFromValue(const qx::Value& value)
{
    return fieldDataTypeCodes.fromValue(value);
}

// How a number field shows its number ("NumType"): a percentage shows "(%)" after its caption.
enum class QXNumberKind : int64_t {
    Percentage = 3,
};

inline constexpr qx::CodeTable numberKindCodes { QXNumberKind::Percentage };

inline std::optional<QXNumberKind> numberKindFromValue(const qx::Value& value)
{
    return numberKindCodes.fromValue(value);
}

// What the field's appearance rule does ("PassiveAppearanceMode"): the three middle modes follow a
// condition on the controlling field's value.
enum class QXAppearanceMode : int {
    Shown = 0,
    EnabledWhenConditionHolds = 1,
    ShownWhenConditionHolds = 2,
    GroupShownWhenConditionHolds = 3,
    Hidden = 4,
};

// A number, or a text that writes a whole number and nothing else (a text such as "hide" is no mode:
// it must not read as mode 0, which shows the field).
inline constexpr qx::CodeTable appearanceModeCodes { QXAppearanceMode::Shown, QXAppearanceMode::EnabledWhenConditionHolds,
    QXAppearanceMode::ShownWhenConditionHolds, QXAppearanceMode::GroupShownWhenConditionHolds, QXAppearanceMode::Hidden };

inline std::optional<QXAppearanceMode> appearanceModeFromValue(const qx::Value& value)
{
    if (value.isString() && QXFieldRuleSupport::appearanceModeOf(value) < 0)
        return std::nullopt;
    return appearanceModeCodes.fromValue(value);
}

// Whether the mode follows a condition, so that the field listens to its controlling field.
inline bool followsCondition(std::optional<QXAppearanceMode> mode)
{
    return mode == QXAppearanceMode::EnabledWhenConditionHolds || mode == QXAppearanceMode::ShownWhenConditionHolds
        || mode == QXAppearanceMode::GroupShownWhenConditionHolds;
}
