#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

// One file part of a multipart request.
struct UploadedFile {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string content;
};

// What a client sent, as the development server received it: tests read these to check exactly
// what went over the wire.
struct LoggedRequest {
    std::string method;
    // The path without the query, and the raw query text after "?".
    std::string path;
    std::string query;
    // The "action" of the query string; empty for captcha images and file downloads.
    std::string action;
    std::string contentType;
    // Form fields in the order they stood in a URL-encoded body; multipart fields in name order.
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<UploadedFile> files;
    std::map<std::string, std::string> cookies;
    std::vector<std::pair<std::string, std::string>> headers;
    // Whether some field value or file content was longer than the log keeps and was cut.
    bool cut { false };

    // The first form field of that name, or the empty text.
    std::string field(std::string_view name) const;
    bool hasField(std::string_view name) const;
    // The first header of that name, compared without regard to case, or the empty text.
    std::string header(std::string_view name) const;
};

} // namespace devserver
