#pragma once

// The control types of form fields, as the template numbers them.
enum class QXFormControlType : int {
    singleLineText = 0,
    multiLineText = 1,
    select = 2,
    date = 3,
    searchSelect = 4,
    spare = 5,
    label = 6,
    picture = 7,
    checkBoxes = 8,
    address = 9,
    list = 10,
    fileAttachments = 11,
    radio = 12,
    roleSelect = 13,
};
