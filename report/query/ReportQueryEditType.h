#pragma once

#include <cstdint>

// What a query condition row asks its host to show for an edit.
enum ReportQueryEditType : int64_t {
    ReportQueryEditTypeText = 0, // a one-line text input, no list
    ReportQueryEditTypeChoice = 1, // a choice from the list passed along
    ReportQueryEditTypeDate = 2, // a date picker, no list
};
