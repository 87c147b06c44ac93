#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <optional>

// The control type of a form field: the "ControlTypes" number of a template's field definition,
// kept as the field model's controlTypes. Templates and answers carry the number; code compares
// these names.
enum QXControlType : int {
    QXControlTypeText = 0,
    QXControlTypeMultilineText = 1,
    QXControlTypeSelect = 2,
    // A date, or a date and time.
    QXControlTypeDate = 3,
    QXControlTypeTextWithOptions = 4,
    QXControlTypeNeverShown = 5,
    QXControlTypeLabel = 6,
    QXControlTypePictures = 7,
    QXControlTypeCheckBoxes = 8,
    QXControlTypeAddress = 9,
    // A list of sub-form lines.
    QXControlTypeList = 10,
    QXControlTypeAttachments = 11,
    QXControlTypeRadio = 12,
    QXControlTypeSearchableSelect = 13,
};

// The control type a definition's number names: a definition without one is a text field; a number
// outside the table is none, so a template that grows a new control is no neighbour's control.
inline constexpr qx::CodeTable controlTypeCodes { QXControlTypeText, QXControlTypeMultilineText, QXControlTypeSelect, QXControlTypeDate,
    QXControlTypeTextWithOptions, QXControlTypeNeverShown, QXControlTypeLabel, QXControlTypePictures, QXControlTypeCheckBoxes,
    QXControlTypeAddress, QXControlTypeList, QXControlTypeAttachments, QXControlTypeRadio, QXControlTypeSearchableSelect };

inline std::optional<QXControlType> controlTypeFromValue(const qx::Value& value)
{
    return controlTypeCodes.fromNumber(value.integerValue());
}
