#pragma once

#include "platform/net/HTTPRequest.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

// A form POST. Without a file part the body is URL-encoded UTF-8
// ("application/x-www-form-urlencoded; charset=utf-8"); with a file part it is multipart/form-data:
// the form fields in the order they were added, then the file part.
//
// The multipart boundary is "0xKhTmLbOuNdArY-" and a new UUID, announced as
// "multipart/form-data; charset=utf-8; boundary=...". A caller may set the content type instead;
// it is then sent exactly as given and the body's boundary is the text after its last "=".
class HTTPFormRequest final : public HTTPRequest {
public:
    static std::shared_ptr<HTTPFormRequest> create(std::string url);

    std::string requestMethod() const override { return "POST"; }

    // Fields keep the order in which they were added; a field may come more than once.
    void addPostValue(std::string key, std::string value);
    const std::vector<std::pair<std::string, std::string>>& postValues() const { return m_postValues; }

    // The one file part: a later call replaces an earlier one. An empty content type sends
    // "application/octet-stream".
    void setData(std::string data, std::string fileName, std::string contentType = {}, std::string partName = "file");
    bool hasFilePart() const { return m_file.has_value(); }

    // The multipart content type set by the caller, or empty for the usual one.
    const std::string& postContentType() const { return m_postContentType; }
    void setPostContentType(std::string type) { m_postContentType = std::move(type); }

    // The body and content type the request sends.
    std::pair<std::string, std::string> postBody() const;

    // Percent-encodes UTF-8 text for a form body: everything but letters, digits, "-", "." and "_".
    static std::string encodeFormComponent(std::string_view);

private:
    explicit HTTPFormRequest(std::string url);

    bool hasBody() const override { return true; }
    void buildBody(std::string& body, std::string& contentType) const override;
    std::string multipartBoundary() const;

    struct FilePart {
        std::string partName;
        std::string fileName;
        std::string contentType;
        std::string data;
    };

    std::vector<std::pair<std::string, std::string>> m_postValues;
    std::optional<FilePart> m_file;
    std::string m_postContentType;
    std::string m_generatedBoundary;
};

} // namespace qx
