#pragma once

#include <string>
#include <utility>
#include <vector>

namespace devserver {

// An answer a test sets in place of the server's own, for shapes the data set never produces: a
// redirect on the action endpoint, a body that is not JSON, a "dto" that is null, odd data types.
struct CannedAnswer {
    // The action (or, for requests without one, the path) it answers; empty for every request.
    std::string target;
    // How many matching requests it answers; negative until it is cleared.
    int count { -1 };
    int status { 200 };
    std::string contentType { "application/json; charset=utf-8" };
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

} // namespace devserver
