#pragma once

#include <cstdint>

// What a followed item is (the "tplType" of the follow list and of the follow actions). Answers and
// requests carry the number; code compares these names.
enum FocusTplType : int64_t {
    FocusTplTypeForm = 1,
    FocusTplTypeWorkflow = 2,
    FocusTplTypeReport = 3,
    FocusTplTypeReportGraph = 4,
};
