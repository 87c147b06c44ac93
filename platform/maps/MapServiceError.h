#pragma once

#include <string>

namespace qx {

// Why a map kit's search could not be answered.
struct MapServiceError {
    int code { 0 };
    std::string message;
};

} // namespace qx
