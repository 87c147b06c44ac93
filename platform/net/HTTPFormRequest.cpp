/*
 * Builds the body of a form request from its collected values and at most one file. Without a file
 * the values become a percent-encoded list; with one, a multipart body in which each value is a
 * part and the file comes last. buildBody() yields the content type along with the body, because a
 * multipart body can be read only with the boundary its header names. The values keep the order
 * they were added in, and repeated keys are all sent.
 */
#include "platform/net/HTTPFormRequest.h"

#include "platform/base/UUID.h"


namespace qx {

namespace {

// Names in a Content-Disposition header are quoted texts: a quote or a line break in a field or
// file name would end the header early or start a new one, so they travel percent-encoded.
std::string quotedHeaderParameter(std::string_view text)
{
    std::string result;
    for (char c : text) {
        if (c == '"')
            result += "%22";
        else if (c == '\r')
            result += "%0D";
        else if (c == '\n')
            result += "%0A";
        else
            result += c;
    }
    return result;
}

} // namespace

std::shared_ptr<HTTPFormRequest> HTTPFormRequest::create(std::string url)
{
    return std::shared_ptr<HTTPFormRequest>(new HTTPFormRequest(std::move(url)));
}

HTTPFormRequest::HTTPFormRequest(std::string url)
    : HTTPRequest(std::move(url))
    , m_generatedBoundary("0xKhTmLbOuNdArY-" + UUID::createString())
{
}

void HTTPFormRequest::addPostValue(std::string key, std::string value)
{
    m_postValues.emplace_back(std::move(key), std::move(value));
}

void HTTPFormRequest::setData(std::string data, std::string fileName, std::string contentType, std::string partName)
{
    // Replaces a file set earlier. Having a file at all is what switches buildBody() to multipart.
    m_file = FilePart { std::move(partName), std::move(fileName), std::move(contentType), std::move(data) };
}

std::string HTTPFormRequest::encodeFormComponent(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size() * 3);
    // The bytes are taken as unsigned: a negative char would give a negative index into hex. The
    // byte E5 becomes "%E5", from index 14 and index 5, and a space becomes "%20", not "+".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (plain) {
            result += static_cast<char>(c);
            continue;
        }
        result += '%';
        result += hex[c >> 4];
        result += hex[c & 0xF];
    }
    return result;
}

std::string HTTPFormRequest::multipartBoundary() const
{
    if (m_postContentType.empty())
        return m_generatedBoundary;
    // The boundary is read from the text after the last equals sign: "multipart/form-data;
    // boundary=abc" gives "abc". With no equals sign, or nothing after it, the generated boundary
    // serves.
    auto equals = m_postContentType.rfind('=');
    if (equals == std::string::npos)
        return m_generatedBoundary;
    std::string boundary = m_postContentType.substr(equals + 1);
    // A quoted boundary is the text inside the quotes; the quotes are no part of the delimiter.
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    return boundary.empty() ? m_generatedBoundary : boundary;
}

std::pair<std::string, std::string> HTTPFormRequest::postBody() const
{
    std::pair<std::string, std::string> result;
    buildBody(result.first, result.second);
    return result;
}

void HTTPFormRequest::buildBody(std::string& body, std::string& contentType) const
{
    body.clear();
    if (!m_file) {
        contentType = "application/x-www-form-urlencoded; charset=utf-8";
        for (auto& [key, value] : m_postValues) {
            // An empty body marks the first pair, as every pair adds at least its "=", even with
            // an empty key and value.
            if (!body.empty())
                body += '&';
            body += encodeFormComponent(key);
            body += '=';
            body += encodeFormComponent(value);
        }
        return;
    }

    std::string boundary = multipartBoundary();
    // A content type set by the caller is sent unchanged, which is why the delimiters below use
    // the boundary taken from it.
    contentType = m_postContentType.empty() ? "multipart/form-data; charset=utf-8; boundary=" + boundary : m_postContentType;
    for (auto& [key, value] : m_postValues) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quotedHeaderParameter(key) + "\"\r\n\r\n";
        // Values go in as raw bytes here; only the names in the part's header are escaped.
        body += value;
        body += "\r\n";
    }
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + quotedHeaderParameter(m_file->partName) + "\"; filename=\"" + quotedHeaderParameter(m_file->fileName) + "\"\r\n";
    body += "Content-Type: " + (m_file->contentType.empty() ? std::string("application/octet-stream") : quotedHeaderParameter(m_file->contentType)) + "\r\n\r\n";
    body += m_file->data;
    // The line break before the delimiter belongs to the delimiter, not to the file's data, and
    // the two dashes after the boundary end the whole body.
    body += "\r\n--" + boundary + "--\r\n";
}

} // namespace qx
