#pragma once

#include "platform/base/Value.h"

#include <optional>

// The kind of option list of a form field: the "dataSourceType" number of its definition, which says
// where the options come from. Templates carry the number; the field model reads it into this kind,
// and code compares the names.
enum class QXDataSourceType : int {
    // The definition's own list, split at "|".
    LocalList = 1,
    DictionaryItems = 2,
    // List items filtered by the values of other fields of the form or line.
    FilteredList = 3,
    RoleUsers = 4,
    Warehouses = 5,
    FormTemplates = 6,
    ReportTemplates = 7,
    // The chart configurations of the report template another field names.
    ReportCharts = 8,
    Roles = 41,
    RoleUsersWithIds = 42,
    RolePositions = 43,
    RolePositionsWithIds = 44,
    // The fields of the entity another field names.
    EntityFields = 61,
    // The sub-entity forms of the entity another field names.
    SubEntityForms = 62,
    // The rows of the report another field names.
    ReportRows = 71,
};

// The kind a definition's value names: a number, or a text that starts with one. An absent or null
// value, an empty text, and a number outside the table are no kind at all; such a field has no
// option list to load.
std::optional<QXDataSourceType> dataSourceTypeFromValue(const qx::Value&);
