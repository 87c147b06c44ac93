#pragma once

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <string>
#include <vector>

namespace qx {

// What to fetch: the objects of one entity that match the predicate, in the order of the sort
// descriptors (the first one deciding first), at most fetchLimit of them (0 for all).
struct FetchRequest {
    std::string entityName;
    Predicate predicate;
    std::vector<SortDescriptor> sortDescriptors;
    size_t fetchLimit { 0 };
};

} // namespace qx
