#pragma once

#include <string>

namespace qx {

// Why the device could not give a position.
struct LocationError {
    enum class Code {
        // No fix could be had for now; the device keeps trying.
        LocationUnknown = 0,
        // Location services are off or the application may not use them.
        Denied = 1,
        Network = 2,
    };

    Code code { Code::LocationUnknown };
    std::string message;

    bool operator==(const LocationError&) const = default;
};

} // namespace qx
