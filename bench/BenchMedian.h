#pragma once

#include <algorithm>
#include <vector>

// The median of a benchmark's figures, the middle one (or the mean of the two middle ones): on a
// shared machine a run slowed by other work moves it less than it moves the mean.
inline double benchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
