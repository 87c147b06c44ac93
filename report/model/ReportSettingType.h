#pragma once

#include <cstdint>

// What the column chooser lets the user do with the report's columns.
enum class ReportSettingType : int64_t {
    Hide = 0,
    Highlight = 1,
    SortDescending = 2,
    SortAscending = 3,
    Statistics = 4,
};
