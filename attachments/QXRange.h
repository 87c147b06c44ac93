#pragma once

#include <cstdint>

// A run of column indexes of a photo strip, both ends included.
struct QXRange {
    int64_t start { 0 };
    int64_t end { 0 };
};
