#pragma once

#include <string>
#include <utility>
#include <vector>

namespace devserver {

// An HTTP answer as the server's handlers build it, before it goes on the wire.
struct Answer {
    int status { 200 };
    std::string contentType { "application/json; charset=utf-8" };
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

} // namespace devserver
