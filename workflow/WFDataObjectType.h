#pragma once

#include <cstdint>

// What a data object of a workflow instance is.
enum class WFDataObjectType : int64_t {
    Form = 1,
    Document = 2,
    Report = 3,
};
