#pragma once

#include <chrono>
#include <string>

namespace devserver {

struct FaultRule {
    // The action (or, for requests without one, the path) the rule applies to; empty for every request.
    std::string target;
    // How many matching requests the rule applies to; negative until it is cleared.
    int count { -1 };
    // For Delay: how long the answer is held back.
    std::chrono::milliseconds delay { 0 };
};

} // namespace devserver
