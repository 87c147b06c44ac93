#pragma once

#include "form/model/QXFieldRuleSupport.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// Codes of a field definition that the server sends as numbers, read into their names. A number the
// tables do not know, or no number, reads as none.

// The kind of value a field or a report column holds ("DataType"). Only numbers are told apart; the
// other codes are texts and dates, which the client stores alike.
enum class QXFieldDataType : int64_t {
    Number = 1,
};

inline std::optional<QXFieldDataType> fieldDataTypeFromValue(const qx::Value& value)
{
    if (value.integerValue() == static_cast<int64_t>(QXFieldDataType::Number))
        return QXFieldDataType::Number;
    return std::nullopt;
}

// How a number field shows its number ("NumType"): a percentage shows "(%)" after its caption.
enum class QXNumberKind : int64_t {
    Percentage = 3,
};

inline std::optional<QXNumberKind> numberKindFromValue(const qx::Value& value)
{
    if (value.integerValue() == static_cast<int64_t>(QXNumberKind::Percentage))
        return QXNumberKind::Percentage;
    return std::nullopt;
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
inline std::optional<QXAppearanceMode> appearanceModeFromValue(const qx::Value& value)
{
    int mode = QXFieldRuleSupport::appearanceModeOf(value);
    if (mode < static_cast<int>(QXAppearanceMode::Shown) || mode > static_cast<int>(QXAppearanceMode::Hidden))
        return std::nullopt;
    return static_cast<QXAppearanceMode>(mode);
}

// Whether the mode follows a condition, so that the field listens to its controlling field.
inline bool followsCondition(std::optional<QXAppearanceMode> mode)
{
    return mode == QXAppearanceMode::EnabledWhenConditionHolds || mode == QXAppearanceMode::ShownWhenConditionHolds
        || mode == QXAppearanceMode::GroupShownWhenConditionHolds;
}
