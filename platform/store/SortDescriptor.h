#pragma once

#include <string>

namespace qx {

// Orders fetched objects by one attribute. Cleared (null) values come first in ascending order;
// texts compare by their UTF-8 bytes.
struct SortDescriptor {
    std::string key;
    bool ascending { true };
};

} // namespace qx
