#include "platform/base/JSONReader.h"
#include "platform/base/JSONSizeRefusal.h"
#include "platform/base/Value.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>

namespace qx {

// Builds a Value straight from the parser's events, so an answer is parsed once without an
// intermediate document.
class JSONValueBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit JSONValueBuilder(size_t maximumElements)
        : m_elementsLeft(maximumElements)
        , m_maximumElements(maximumElements)
    {
    }
    Value result() { return std::move(m_root); }
    const std::string& error() const { return m_error; }

    bool null() override { return addCounted(Value::null()); }
    bool boolean(bool value) override { return addCounted(Value(value)); }
    bool number_integer(number_integer_t value) override { return addCounted(Value(static_cast<long long>(value))); }
    bool number_unsigned(number_unsigned_t value) override { return addCounted(Value(static_cast<unsigned long long>(value))); }
    bool number_float(number_float_t value, const string_t&) override { return addCounted(Value(value)); }
    bool string(string_t& value) override { return addCounted(Value(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        if (!enterNesting() || !countElement())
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
        if (!enterNesting() || !countElement())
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

    bool countElement()
    {
        if (m_elementsLeft > 0) {
            --m_elementsLeft;
            return true;
        }
        m_error = std::string(jsonPastBoundError) + std::to_string(m_maximumElements) + " values";
        return false;
    }

    // Containers are counted when they start; everything else when it is added.
    bool addCounted(Value value) { return countElement() && add(std::move(value)); }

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

    size_t m_elementsLeft;
    size_t m_maximumElements;
    Value m_root;
    std::vector<Value> m_stack;
    std::string m_key;
    std::string m_error;
};

Value Value::fromJSON(std::string_view text, std::string* error)
{
    return JSONReader::read(text, error);
}

namespace {

// Reads through the library's event parser: the reference for what is accepted, what every value
// becomes and what every refusal says.
Value readExactly(std::string_view text, std::string* error, size_t maximumElements)
{
    JSONValueBuilder builder(maximumElements);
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

// Turns a document the fast parser accepted into a Value, in document order, with the same bounds
// and the same texts as the event builder: a container is checked for depth and counted when it
// starts, anything else counted as it is added.
class DocumentConverter {
public:
    explicit DocumentConverter(size_t maximumElements)
        : m_elementsLeft(maximumElements)
        , m_maximumElements(maximumElements)
    {
    }

    const std::string& error() const { return m_error; }

    bool convert(simdjson::dom::element element, Value& out, size_t depth)
    {
        using simdjson::dom::element_type;
        switch (element.type()) {
        case element_type::ARRAY: {
            if (!enter(depth))
                return false;
            simdjson::dom::array items = element.get_array().value_unsafe();
            std::vector<Value> values;
            values.reserve(items.size());
            for (simdjson::dom::element item : items) {
                values.emplace_back();
                if (!convert(item, values.back(), depth + 1))
                    return false;
            }
            out = Value::array(std::move(values));
            return true;
        }
        case element_type::OBJECT: {
            if (!enter(depth))
                return false;
            simdjson::dom::object fields = element.get_object().value_unsafe();
            out = Value::dictionary();
            size_t hint = 0;
            for (simdjson::dom::key_value_pair field : fields) {
                Value item;
                if (!convert(field.value, item, depth + 1))
                    return false;
                out.set(field.key, std::move(item), hint);
            }
            return true;
        }
        case element_type::INT64:
            return counted(out, Value(static_cast<long long>(element.get_int64().value_unsafe())));
        case element_type::UINT64:
            return counted(out, Value(static_cast<unsigned long long>(element.get_uint64().value_unsafe())));
        case element_type::DOUBLE:
            return counted(out, Value(element.get_double().value_unsafe()));
        case element_type::STRING:
            return counted(out, Value(element.get_string().value_unsafe()));
        case element_type::BOOL:
            return counted(out, Value(element.get_bool().value_unsafe()));
        case element_type::NULL_VALUE:
            return counted(out, Value::null());
        }
        m_error = "invalid JSON";
        return false;
    }

private:
    bool enter(size_t depth)
    {
        if (depth >= Value::maximumJSONNesting) {
            m_error = "JSON nested deeper than " + std::to_string(Value::maximumJSONNesting) + " levels";
            return false;
        }
        return count();
    }

    bool count()
    {
        if (m_elementsLeft > 0) {
            --m_elementsLeft;
            return true;
        }
        m_error = std::string(jsonPastBoundError) + std::to_string(m_maximumElements) + " values";
        return false;
    }

    bool counted(Value& out, Value value)
    {
        if (!count())
            return false;
        out = std::move(value);
        return true;
    }

    size_t m_elementsLeft;
    size_t m_maximumElements;
    std::string m_error;
};

// The parser's buffers come to about thirteen bytes of address space for each byte of text, of
// which it touches two or three; allocating them afresh for a large answer costs more than parsing
// it. Each thread keeps a parser for the ordinary answers, up to a megabyte; one parser, shared by
// the threads one at a time, keeps its buffers for the largest answer up to 32 MB; a larger answer,
// or one read while the shared parser is busy, gets a parser of its own that gives its memory back.
constexpr size_t threadParserCapacity = 1024 * 1024;
constexpr size_t sharedParserCapacity = 32 * 1024 * 1024;

std::mutex s_sharedParserMutex;
simdjson::dom::parser& sharedParser()
{
    static auto* parser = new simdjson::dom::parser;
    return *parser;
}

// The first time of a process that the shared parser would grow its buffers, the answer is read by
// the event parser instead, which builds the value without any buffer of its own. Every page a
// process touches for the first time costs a fault, and the fresh buffers (the tape, the strings,
// the structural indexes and a padded copy of the text: some 70 MB for an answer of 20 MB) made a
// process's first large answer cost several times a later one, and more than the library's document.
// A process that reads a second answer of that size keeps the buffers for the answers after it.
// Guarded by s_sharedParserMutex.
bool s_sharedParserMayGrow = false;

// Whether the shared parser reads the text now: it holds buffers for it, or may grow them.
bool sharedParserTakes(simdjson::dom::parser& parser, size_t size)
{
    if (parser.capacity() >= size || s_sharedParserMayGrow)
        return true;
    s_sharedParserMayGrow = true;
    return false;
}

} // namespace

Value JSONReader::read(std::string_view text, std::string* error, size_t maximumElements)
{
    // A text the fast parser refuses (an integer past 64 bits, a number past the doubles, a byte
    // order mark, anything malformed) is read again by the event parser, which reads such numbers as
    // doubles, skips the mark and words every refusal as it always has.
    thread_local simdjson::dom::parser threadParser;
    std::unique_lock<std::mutex> sharedLock;
    std::optional<simdjson::dom::parser> ownParser;
    simdjson::dom::parser* parser = &threadParser;
    if (text.size() > threadParserCapacity) {
        if (text.size() <= sharedParserCapacity && (sharedLock = std::unique_lock(s_sharedParserMutex, std::try_to_lock))) {
            if (!sharedParserTakes(sharedParser(), text.size())) {
                sharedLock.unlock();
                return readExactly(text, error, maximumElements);
            }
            parser = &sharedParser();
        } else {
            parser = &ownParser.emplace();
        }
    }
    simdjson::dom::element root;
    if (parser->parse(text.data(), text.size()).get(root) != simdjson::SUCCESS)
        return readExactly(text, error, maximumElements);
    DocumentConverter converter(maximumElements);
    Value result;
    if (!converter.convert(root, result, 0)) {
        if (error)
            *error = converter.error();
        return {};
    }
    return result;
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

// The length of the well-formed UTF-8 sequence that starts the text, or 0 when it is not one: no
// overlong forms, no surrogates, nothing past U+10FFFF, as the library's decoder accepts them.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    unsigned char lead = p[0];
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    size_t left = static_cast<size_t>(end - p);
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(p[1]) || !continuation(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Writes JSON text exactly as the library's compact dump without ASCII escaping does, straight
// from the Value, without building the library's document first.
class JSONWriter {
public:
    explicit JSONWriter(std::string& out)
        : m_out(out)
    {
    }

    void write(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::None:
        case Value::Type::Null:
            m_out.append("null");
            return;
        case Value::Type::Boolean:
            m_out.append(value.asBool() ? "true" : "false");
            return;
        case Value::Type::Integer: {
            char buffer[24];
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), value.asInteger());
            m_out.append(buffer, result.ptr);
            return;
        }
        case Value::Type::Double:
            writeDouble(value.asDouble());
            return;
        case Value::Type::String:
            writeString(value.asString());
            return;
        case Value::Type::Array: {
            m_out.push_back('[');
            bool first = true;
            for (auto& item : value.items()) {
                if (!first)
                    m_out.push_back(',');
                first = false;
                write(item);
            }
            m_out.push_back(']');
            return;
        }
        case Value::Type::Dictionary: {
            m_out.push_back('{');
            bool first = true;
            for (auto& [key, item] : value.entries()) {
                if (!first)
                    m_out.push_back(',');
                first = false;
                writeString(key);
                m_out.push_back(':');
                write(item);
            }
            m_out.push_back('}');
            return;
        }
        }
    }

private:
    void writeDouble(double number)
    {
        if (!std::isfinite(number)) {
            m_out.append("null");
            return;
        }
        // The library's own shortest form, so that every number reads exactly as before.
        char buffer[64];
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof(buffer), number);
        m_out.append(buffer, end);
    }

    void writeString(const std::string& text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        auto* begin = reinterpret_cast<const unsigned char*>(text.data());
        auto* end = begin + text.size();
        size_t mark = m_out.size();
        m_out.push_back('"');
        const unsigned char* run = begin;
        for (const unsigned char* p = begin; p < end;) {
            unsigned char c = *p;
            if (c >= 0x80) {
                size_t length = utf8SequenceLength(p, end);
                if (!length) {
                    // Invalid UTF-8 is replaced the way the library replaces it, by the library.
                    m_out.resize(mark);
                    m_out.append(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                    return;
                }
                p += length;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\') {
                ++p;
                continue;
            }
            m_out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
            switch (c) {
            case '"':
                m_out.append("\\\"");
                break;
            case '\\':
                m_out.append("\\\\");
                break;
            case '\b':
                m_out.append("\\b");
                break;
            case '\f':
                m_out.append("\\f");
                break;
            case '\n':
                m_out.append("\\n");
                break;
            case '\r':
                m_out.append("\\r");
                break;
            case '\t':
                m_out.append("\\t");
                break;
            default: {
                char escape[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
                m_out.append(escape, sizeof(escape));
                break;
            }
            }
            run = ++p;
        }
        m_out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
        m_out.push_back('"');
    }

    std::string& m_out;
};

} // namespace

std::string Value::toJSON() const
{
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    std::string out;
    JSONWriter(out).write(*this);
    return out;
}

std::string Value::toPrettyJSON() const
{
    return toNlohmann(*this).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace qx
