#pragma once

#include "platform/base/Value.h"

#include <optional>

// The kind of automatic value of a form field: the "passiveValueType" number of its definition.
// Templates carry the number; the field model reads it into this kind, and code compares the names.
enum class QXPassiveValueType : int {
    None = 0,
    // Looked up by the server from the values of the controlling fields.
    LookedUp = 1,
    LocalFormula = 2,
    // A code the server makes when the form is submitted.
    ServerCode = 3,
    UserName = 4,
    UserUnit = 5,
    UserPosition = 6,
    // "unit-position".
    UserUnitAndPosition = 7,
    UserRank = 8,
    Today = 9,
    ThisYear = 10,
    // The month as a number without a leading zero.
    ThisMonthNumber = 11,
    // "yyyy-MM".
    ThisMonth = 12,
    ServerFormula = 13,
    // The summary of a report column for the controlling values.
    ReportColumnSummary = 14,
    // A list field whose lines the user picks from report rows.
    ReportLines = 15,
    Yesterday = 16,
    LastYear = 17,
    // Last month as a number, January giving 12.
    LastMonthNumber = 18,
    ThisHour = 19,
    // The previous hour, hour 0 giving 23.
    PreviousHour = 20,
};

// The kind a definition's value names: a number, or a text that starts with one. An absent or null
// value, an empty text, and a number outside the table are no kind at all.
std::optional<QXPassiveValueType> passiveValueTypeFromValue(const qx::Value&);

// The kinds that a new form fills from the logged-on user.
bool isUserItem(QXPassiveValueType);
// The kinds that a new form fills from the server's clock.
bool isServerClockItem(QXPassiveValueType);
