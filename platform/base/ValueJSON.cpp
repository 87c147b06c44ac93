#include "platform/base/Value.h"

#include <nlohmann/json.hpp>

namespace qx {

// Builds a Value straight from the parser's events, so an answer is parsed once without an
// intermediate document.
class JSONValueBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    Value result() { return std::move(m_root); }
    const std::string& error() const { return m_error; }

    bool null() override { return add(Value::null()); }
    bool boolean(bool value) override { return add(Value(value)); }
    bool number_integer(number_integer_t value) override { return add(Value(static_cast<long long>(value))); }
    bool number_unsigned(number_unsigned_t value) override { return add(Value(static_cast<unsigned long long>(value))); }
    bool number_float(number_float_t value, const string_t&) override { return add(Value(value)); }
    bool string(string_t& value) override { return add(Value(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        if (!enterNesting())
            return false;
        Value object = Value::dictionary();
        add(object);
        m_stack.push_back(std::move(object));
        return true;
    }

    bool key(string_t& value) override
    {
        m_key = std::move(value);
        return true;
    }

    bool end_object() override
    {
        m_stack.pop_back();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (!enterNesting())
            return false;
        Value array = Value::array();
        add(array);
        m_stack.push_back(std::move(array));
        return true;
    }

    bool end_array() override
    {
        m_stack.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& exception) override
    {
        m_error = exception.what();
        (void)position;
        return false;
    }

private:
    // Printing, comparing, copying and freeing a Value recurse once per level, so input nested
    // deeper than any real answer is refused here rather than exhausting the stack later.
    bool enterNesting()
    {
        if (m_stack.size() < Value::maximumJSONNesting)
            return true;
        m_error = "JSON nested deeper than " + std::to_string(Value::maximumJSONNesting) + " levels";
        return false;
    }

    bool add(Value value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return true;
        }
        Value& parent = m_stack.back();
        if (parent.isArray())
            parent.append(std::move(value));
        else
            parent.set(m_key, std::move(value));
        return true;
    }

    Value m_root;
    std::vector<Value> m_stack;
    std::string m_key;
    std::string m_error;
};

Value Value::fromJSON(std::string_view text, std::string* error)
{
    JSONValueBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& exception) {
        if (error)
            *error = exception.what();
        return {};
    }
    if (!ok) {
        if (error)
            *error = builder.error().empty() ? "invalid JSON" : builder.error();
        return {};
    }
    return builder.result();
}

namespace {

nlohmann::ordered_json toNlohmann(const Value& value)
{
    switch (value.type()) {
    case Value::Type::None:
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Boolean:
        return value.asBool();
    case Value::Type::Integer:
        return value.asInteger();
    case Value::Type::Double:
        return value.asDouble();
    case Value::Type::String:
        return value.asString();
    case Value::Type::Array: {
        auto result = nlohmann::ordered_json::array();
        for (auto& item : value.items())
            result.push_back(toNlohmann(item));
        return result;
    }
    case Value::Type::Dictionary: {
        auto result = nlohmann::ordered_json::object();
        for (auto& [key, item] : value.entries())
            result[key] = toNlohmann(item);
        return result;
    }
    }
    return nullptr;
}

} // namespace

std::string Value::toJSON() const
{
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toNlohmann(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Value::toPrettyJSON() const
{
    return toNlohmann(*this).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace qx
