#pragma once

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
