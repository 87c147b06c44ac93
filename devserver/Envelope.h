#pragma once

// What the development server's action handlers share: the form fields of a request, the text of a
// JSON value and the "dto" envelope of an answer. Internal to the server's sources.

#include "devserver/Answer.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver::envelope {

using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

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

} // namespace devserver::envelope
