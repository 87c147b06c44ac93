#pragma once

// What the development server's action handlers share: the form fields of a request, the text of a
// JSON value and the "dto" envelope of an answer. Internal to the server's sources.

#include "devserver/Answer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver::envelope {

using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Client texts nest no deeper than this. Freeing, copying and writing a value recurse once per
// level, so a value nested 100,000 deep would be stored and then crash the server when read.
constexpr size_t maximumJsonNesting = 256;

// How deep the arrays and objects of a JSON text nest, counted outside strings.
inline size_t jsonNesting(std::string_view text)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

// Parses a JSON text; a text that does not parse, or nests deeper than maximumJsonNesting, gives a
// discarded value.
inline Json parseJson(std::string_view text)
{
    if (jsonNesting(text) > maximumJsonNesting)
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

// The first field of that name, or nothing when the request has none.
inline std::optional<std::string> field(const Fields& fields, std::string_view name)
{
    for (auto& [key, value] : fields) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// A JSON value as the text a form field would carry: strings as they are, null as empty, the rest
// in JSON.
inline std::string text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return value.dump();
}

inline Answer jsonAnswer(const Json& body, int status = 200)
{
    Answer answer;
    answer.status = status;
    answer.body = body.dump();
    return answer;
}

inline Answer success(Json data = nullptr, std::optional<size_t> total = std::nullopt)
{
    Json dto = { { "success", true }, { "message", "" }, { "data", std::move(data) } };
    if (total)
        dto["total"] = *total;
    return jsonAnswer({ { "dto", std::move(dto) } });
}

inline Answer failure(const std::string& message, int status = 200)
{
    return jsonAnswer({ { "dto", { { "success", false }, { "message", message } } } }, status);
}

// The answer to an action that no area registered.
inline Answer unknownAction(const std::string& action)
{
    return failure("unknown action " + action);
}

// A field that must be there and not empty; the name of the first one missing goes to `missing`.
inline std::string requiredField(const Fields& fields, std::string_view name, std::string& missing)
{
    auto value = field(fields, name);
    if (!value || value->empty()) {
        if (missing.empty())
            missing = name;
        return {};
    }
    return *value;
}

inline std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return lowercased(a) == lowercased(b);
}

inline std::string percentEncoded(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 15]);
        }
    }
    return result;
}

// Replaces the base-address placeholder "{baseUrl}" in every text of a value, so that the data set
// can name the server's own pages and files without knowing its port.
inline Json withBaseUrl(const Json& value, const std::string& baseUrl)
{
    static constexpr std::string_view placeholder = "{baseUrl}";
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        size_t at;
        while ((at = text.find(placeholder)) != std::string::npos)
            text.replace(at, placeholder.size(), baseUrl);
        return text;
    }
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& element : copy)
            element = withBaseUrl(element, baseUrl);
        return copy;
    }
    return value;
}

// The string under a key of an object, empty when it is missing or not a string.
inline std::string textOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

// Whether the array under a key of an object lists the name, in any case (the users that read an
// article, those it is addressed to).
inline bool listsName(const Json& object, const char* key, const std::string& name)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return false;
    return std::any_of(found->begin(), found->end(), [&](const Json& listed) { return listed.is_string() && equalsIgnoringCase(listed.get<std::string>(), name); });
}

// Reads a paging parameter: absent gives the default, anything but a whole number 0 or more fails.
inline bool readCount(const Fields& fields, const char* name, int defaultValue, int& result, std::string& error)
{
    auto text = field(fields, name);
    if (!text || text->empty()) {
        result = defaultValue;
        return true;
    }
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [pointer, code] = std::from_chars(begin, end, result);
    if (code != std::errc() || pointer != end || result < 0) {
        error = std::string("参数 ") + name + " 无效：" + *text;
        return false;
    }
    return true;
}

// One page of rows by the "start" and "limit" fields (15 rows when no limit is given), with the
// total count.
inline Answer pageOf(const Json& rows, const Fields& fields)
{
    constexpr int defaultPageSize = 15;
    int start = 0;
    int limit = 0;
    std::string error;
    if (!readCount(fields, "start", 0, start, error) || !readCount(fields, "limit", defaultPageSize, limit, error))
        return failure(error);
    Json slice = Json::array();
    size_t from = std::min(rows.size(), size_t(start));
    size_t to = std::min(rows.size(), from + size_t(limit));
    for (size_t i = from; i < to; ++i)
        slice.push_back(rows[i]);
    return success(std::move(slice), rows.size());
}

} // namespace devserver::envelope
