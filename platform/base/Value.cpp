/*
 * Implements a dynamically typed value: none, null, boolean, number, text, array or dictionary.
 * Scalars sit in the value itself, while texts and containers live in shared storage behind
 * m_object, so a change made through one copy of a container shows in the others until copy() or
 * deepCopy() separates them. m_type decides how that storage is cast, so the two must be set
 * together. Readers convert leniently and fall back to zero, empty or none, and the container
 * mutators do nothing on a value that is not their container.
 */
#include "platform/base/Value.h"

#include "platform/base/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

namespace qx {

struct Value::ArrayStorage {
    std::vector<Value> items;
};

// Entries in insertion order. Past a few entries a hash index maps keys to positions; below that a
// scan is faster than hashing, and most dictionaries (records, rows of an answer) are that small,
// so they never pay for building the index. Removal is rare, so it simply rebuilds the index.
struct Value::DictionaryStorage {
    // A dictionary of 12 entries is still scanned; the 13th entry builds the index.
    static constexpr size_t indexThreshold = 12;

    std::vector<Entry> entries;
    // Empty while the scan is in use. Short strings keep their characters inside the string
    // object, so an entry that moves takes its key's characters along and leaves the view here
    // dangling.
    std::unordered_map<std::string_view, size_t> index;

    size_t find(std::string_view key) const
    {
        if (entries.size() <= indexThreshold) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].first == key)
                    return i;
            }
            return npos;
        }
        auto it = index.find(key);
        return it == index.end() ? npos : it->second;
    }

    void reindex()
    {
        // Clearing comes before the size test, so that a dictionary that shrank back to the
        // threshold keeps no stale positions.
        index.clear();
        if (entries.size() <= indexThreshold)
            return;
        index.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            index.emplace(entries[i].first, i);
    }

    // Stores the value under the key and answers the key's position.
    size_t put(std::string_view key, Value value)
    {
        size_t position = find(key);
        if (position != npos) {
            // An existing key keeps its place in the insertion order; only the value changes.
            entries[position].second = std::move(value);
            return position;
        }
        // Read before the entry is added, since afterwards the capacity no longer tells whether
        // the entries moved. With a capacity of 16, the 13th entry builds the index, the 14th to
        // 16th only add to it, and the 17th reallocates and has it rebuilt.
        bool mayMove = entries.size() == entries.capacity();
        entries.emplace_back(std::string(key), std::move(value));
        position = entries.size() - 1;
        if (entries.size() <= indexThreshold)
            return position;
        // Keys are string_views into the entries, so growing the vector invalidates them; the
        // index is also built afresh when the dictionary first outgrows the scan.
        if (mayMove || index.empty())
            reindex();
        else
            index.emplace(entries.back().first, position);
        return position;
    }
};

Value::Value(bool value)
    : m_type(Type::Boolean)
{
    m_bool = value;
}

Value::Value(int value)
    : Value(static_cast<long long>(value))
{
}

Value::Value(long value)
    : Value(static_cast<long long>(value))
{
}

Value::Value(long long value)
    : m_type(Type::Integer)
{
    m_integer = value;
}

Value::Value(unsigned value)
    : Value(static_cast<long long>(value))
{
}

Value::Value(unsigned long value)
    : Value(static_cast<unsigned long long>(value))
{
}

// Values above the int64 maximum, 9223372036854775807, become doubles and may be rounded:
// 18446744073709551615 is stored as 18446744073709551616.0.
Value::Value(unsigned long long value)
{
    if (value > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) {
        m_type = Type::Double;
        m_double = static_cast<double>(value);
    } else {
        m_type = Type::Integer;
        m_integer = static_cast<int64_t>(value);
    }
}

Value::Value(double value)
    : m_type(Type::Double)
{
    m_double = value;
}

Value::Value(float value)
    : Value(static_cast<double>(value))
{
}

// A null pointer gives the empty text, not none.
Value::Value(const char* value)
    : Value(std::string(value ? value : ""))
{
}

Value::Value(std::string value)
    : m_type(Type::String)
    , m_object(std::make_shared<std::string>(std::move(value)))
{
}

Value::Value(std::string_view value)
    : Value(std::string(value))
{
}

Value Value::null()
{
    Value value;
    value.m_type = Type::Null;
    return value;
}

Value Value::array()
{
    Value value;
    value.m_type = Type::Array;
    value.m_object = std::make_shared<ArrayStorage>();
    return value;
}

Value Value::array(std::initializer_list<Value> items)
{
    return array(std::vector<Value>(items));
}

Value Value::array(std::vector<Value> items)
{
    Value value = array();
    value.arrayStorage()->items = std::move(items);
    return value;
}

Value Value::dictionary()
{
    Value value;
    value.m_type = Type::Dictionary;
    value.m_object = std::make_shared<DictionaryStorage>();
    return value;
}

// Entries go through set(), so a repeated key keeps its first position with its last value, and an
// entry whose value is none leaves its key out.
Value Value::dictionary(std::initializer_list<Entry> entries)
{
    Value value = dictionary();
    for (auto& entry : entries)
        value.set(entry.first, entry.second);
    return value;
}

// Const, yet it hands out storage that can be changed: the constness of a Value covers its handle,
// not the shared contents. Null for other types, which is what the callers test instead of
// checking the type themselves.
Value::ArrayStorage* Value::arrayStorage() const
{
    return m_type == Type::Array ? static_cast<ArrayStorage*>(m_object.get()) : nullptr;
}

Value::DictionaryStorage* Value::dictionaryStorage() const
{
    return m_type == Type::Dictionary ? static_cast<DictionaryStorage*>(m_object.get()) : nullptr;
}

bool Value::asBool() const
{
    switch (m_type) {
    case Type::Boolean:
        return m_bool;
    case Type::Integer:
        return m_integer != 0;
    case Type::Double:
        // A NaN reads as true, since it compares unequal to 0.
        return m_double != 0;
    default:
        return false;
    }
}

int64_t Value::asInteger() const
{
    switch (m_type) {
    case Type::Boolean:
        return m_bool ? 1 : 0;
    case Type::Integer:
        return m_integer;
    case Type::Double: {
        // Casting a NaN or an out-of-range double to an integer is undefined in C++, so those
        // cases are settled before the cast.
        if (std::isnan(m_double))
            return 0;
        // The bound is 2^63. The int64 maximum, 2^63 - 1, has no exact double, so the comparison
        // includes the bound itself.
        if (m_double >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (m_double <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        // The cast drops the fraction towards zero: -2.7 gives -2.
        return static_cast<int64_t>(m_double);
    }
    default:
        return 0;
    }
}

double Value::asDouble() const
{
    switch (m_type) {
    case Type::Boolean:
        return m_bool ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(m_integer);
    case Type::Double:
        return m_double;
    default:
        return 0;
    }
}

const std::string& Value::emptyString()
{
    static const std::string empty;
    return empty;
}

namespace {

bool isSpace(char c)
{
    // A fixed set, whatever the program's locale; it also takes a negative char, which the C
    // library's isspace does not allow.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The leading integer of a text, saturating at the bounds of int64.
int64_t leadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests whether magnitude * 10 + digit would pass the uint64 maximum without computing it.
        // After 1844674407370955161, a digit 5 is accepted, as (max - 5) / 10 is that same number;
        // a digit 6 is refused, as (max - 6) / 10 is one less.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (overflow || magnitude > limit + 1)
            return std::numeric_limits<int64_t>::min();
        // The negative range reaches one further than the positive one. The magnitude
        // 9223372036854775808 is the int64 minimum, which is returned directly because its
        // positive counterpart does not fit in an int64 to be negated.
        return magnitude == limit + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    if (overflow || magnitude > limit)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

// The leading decimal number of a text ("12.5abc" reads 12.5, "abc" reads 0).
double leadingDouble(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars would also take "inf", "nan" or a second minus sign, so the number must begin
    // with a digit or a point here: "--5" reads 0.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return 0;
    // The sign is already consumed, so both ways of reading see an unsigned number and the sign is
    // put back on the result.
    if (std::optional<double> plain = shortDecimal(text.substr(i)))
        return negative ? -*plain : *plain;
    double result = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), result, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as strtod gives them.
        std::string copy(text.substr(i, static_cast<size_t>(end - (text.data() + i))));
        // from_chars leaves the result untouched when out of range, so the number is read again.
        // strtod needs a terminated text, which a view does not promise, hence the copy of just
        // the matched characters.
        result = std::strtod(copy.c_str(), nullptr);
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -result : result;
}

} // namespace

int Value::intValue() const
{
    // A double is brought into the int64 range first, so 1e300 becomes the int64 maximum, whose
    // low 32 bits then read as -1.
    int64_t value = integerValue();
    // Texts clamp where numbers wrap: the text "4294967297" gives 2147483647, the number
    // 4294967297 gives 1.
    if (m_type == Type::String)
        return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // Numbers narrow as a C cast does, keeping the low bits.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int64_t Value::integerValue() const
{
    // Reading stops at the first character that is not a digit: "12.9" gives 12 and "1e3" gives 1.
    if (m_type == Type::String)
        return leadingInteger(asString());
    return asInteger();
}

double Value::doubleValue() const
{
    if (m_type == Type::String)
        return leadingDouble(asString());
    return asDouble();
}

float Value::floatValue() const
{
    return static_cast<float>(doubleValue());
}

bool Value::boolValue() const
{
    if (m_type != Type::String)
        return asBool();
    // The first character after spaces, one sign and leading zeros decides. "007" and "yes" are
    // true; "no", "000" and the empty text are false, and so is "0.5", because the point stops the
    // scan.
    const std::string& text = asString();
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string formatNumber(double value)
{
    // A NaN prints the same whatever its sign bit.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 prints as "0.1". That takes at most 24 characters, as in "-1.7976931348623157e+308",
    // so the buffer cannot run out.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Value::stringValue() const
{
    switch (m_type) {
    // None gives the empty text here, although description() prints it as "(null)"; null has no
    // such case and gives "<null>".
    case Type::None:
        return {};
    case Type::String:
        return asString();
    default:
        return description();
    }
}

namespace {

// Texts inside a printed array or dictionary stand bare when they are made only of characters
// that need no quoting, and are quoted and escaped otherwise.
void appendQuotedIfNeeded(std::string& out, const std::string& text)
{
    // The empty text is quoted, as it would otherwise leave no trace in the output. A hyphen, a
    // space or a byte outside ASCII also forces quotes.
    bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
            || c == '.' || c == '/' || c == ':';
    });
    if (bare) {
        out += text;
        return;
    }
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // Decode one UTF-8 sequence and print its UTF-16 units as \Uxxxx.
        uint32_t codePoint = 0xFFFD;
        size_t length = 1;
        // The high bits of the lead byte give the sequence's length, and its remaining bits are
        // the top bits of the code point.
        if ((c & 0xE0) == 0xC0)
            length = 2, codePoint = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, codePoint = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, codePoint = c & 0x07;
        // A byte that cannot start a sequence, or a sequence cut off by the end of the text,
        // prints as \Ufffd. Only one byte is consumed, so reading resumes at the very next one.
        if (length == 1 || i + length > text.size()) {
            codePoint = 0xFFFD;
            length = 1;
        } else {
            // Each following byte adds six bits: E4 BD A0 contributes 4, 0x3D and 0x20, which make
            // 0x4F60.
            for (size_t k = 1; k < length; ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        char buffer[16];
        // Code points past 0xFFFF need a surrogate pair. For 0x1F600, v is 0xF600; its upper bits
        // 0x3D and lower ten bits 0x200 print as \Ud83d\Ude00.
        if (codePoint >= 0x10000) {
            uint32_t v = codePoint - 0x10000;
            std::snprintf(buffer, sizeof buffer, "\\U%04x", 0xD800 + (v >> 10));
            out += buffer;
            std::snprintf(buffer, sizeof buffer, "\\U%04x", 0xDC00 + (v & 0x3FF));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U%04x", codePoint);
            out += buffer;
        }
        i += length;
    }
    out += '"';
}

void appendIndent(std::string& out, int indent)
{
    out.append(static_cast<size_t>(indent) * 4, ' ');
}

} // namespace

// The indent is the nesting depth in steps of four spaces. The opening bracket continues the
// current line, so a nested container starts right after its key or its parent's indent, and the
// closing bracket returns to the parent's depth. Array items are parted by commas with none after
// the last, while each dictionary entry ends in a semicolon.
void Value::appendDescription(std::string& out, int indent) const
{
    switch (m_type) {
    case Type::None:
        out += "(null)";
        return;
    case Type::Null:
        out += "<null>";
        return;
    case Type::Boolean:
        out += m_bool ? "1" : "0";
        return;
    case Type::Integer:
        out += std::to_string(m_integer);
        return;
    case Type::Double:
        out += formatNumber(m_double);
        return;
    case Type::String:
        // Containers print their contents at depth 1 or more, so depth 0 means that the text is
        // the whole value.
        if (indent == 0)
            out += asString();
        else
            appendQuotedIfNeeded(out, asString());
        return;
    case Type::Array: {
        auto& items = arrayStorage()->items;
        out += "(\n";
        for (size_t i = 0; i < items.size(); ++i) {
            appendIndent(out, indent + 1);
            items[i].appendDescription(out, indent + 1);
            if (i + 1 < items.size())
                out += ',';
            out += '\n';
        }
        appendIndent(out, indent);
        out += ')';
        return;
    }
    case Type::Dictionary: {
        out += "{\n";
        for (auto& [key, value] : dictionaryStorage()->entries) {
            appendIndent(out, indent + 1);
            appendQuotedIfNeeded(out, key);
            out += " = ";
            value.appendDescription(out, indent + 1);
            out += ";\n";
        }
        appendIndent(out, indent);
        out += '}';
        return;
    }
    }
}

std::string Value::description() const
{
    std::string out;
    // Texts nested in containers are quoted; the top level is printed as itself.
    if (m_type == Type::String)
        return asString();
    appendDescription(out, 0);
    return out;
}

// A text counts 0, not its length.
size_t Value::count() const
{
    if (auto* storage = arrayStorage())
        return storage->items.size();
    if (auto* storage = dictionaryStorage())
        return storage->entries.size();
    return 0;
}

Value Value::at(size_t index) const
{
    auto* storage = arrayStorage();
    if (!storage || index >= storage->items.size())
        return {};
    // The item is returned by value, but a container among the items still shares its storage:
    // appending to the result changes the array's item too.
    return storage->items[index];
}

void Value::append(Value value)
{
    if (auto* storage = arrayStorage())
        storage->items.push_back(std::move(value));
}

void Value::insert(size_t index, Value value)
{
    auto* storage = arrayStorage();
    if (!storage)
        return;
    // An index past the end appends, whereas replace() and removeAt() ignore such an index.
    index = std::min(index, storage->items.size());
    storage->items.insert(storage->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
}

void Value::replace(size_t index, Value value)
{
    auto* storage = arrayStorage();
    if (storage && index < storage->items.size())
        storage->items[index] = std::move(value);
}

void Value::removeAt(size_t index)
{
    auto* storage = arrayStorage();
    if (storage && index < storage->items.size())
        storage->items.erase(storage->items.begin() + static_cast<std::ptrdiff_t>(index));
}

void Value::removeAll()
{
    // The storage is emptied in place rather than exchanged for a new one, so other copies of this
    // container become empty as well.
    if (auto* storage = arrayStorage())
        storage->items.clear();
    if (auto* storage = dictionaryStorage()) {
        storage->entries.clear();
        storage->index.clear();
    }
}

// The reference leads into the shared storage, so a change to the array through any copy may
// invalidate it or the iterators taken from it. Other types get a static empty vector, which lets
// callers loop without checking the type.
const std::vector<Value>& Value::items() const
{
    static const std::vector<Value> empty;
    auto* storage = arrayStorage();
    return storage ? storage->items : empty;
}

size_t Value::indexOf(const Value& value) const
{
    auto& list = items();
    for (size_t i = 0; i < list.size(); ++i) {
        // This is operator==, so looking for 1 also finds 1.0.
        if (list[i] == value)
            return i;
    }
    return npos;
}

Value Value::get(std::string_view key) const
{
    auto* storage = dictionaryStorage();
    if (!storage)
        return {};
    size_t position = storage->find(key);
    return position == npos ? Value() : storage->entries[position].second;
}

const Value* Value::find(std::string_view key, size_t& hint) const
{
    auto* storage = dictionaryStorage();
    if (!storage)
        return nullptr;
    // The hint is a guess at the position, checked against the key there, so a stale one costs
    // only a normal lookup. Used over many dictionaries with the same key order, it settles after
    // the first: with a key at position 3 in each, the later lookups compare a single key.
    if (hint < storage->entries.size() && storage->entries[hint].first == key)
        return &storage->entries[hint].second;
    size_t position = storage->find(key);
    if (position == npos)
        return nullptr;
    hint = position;
    // The pointer leads into the entries and holds only until an entry is added or removed.
    return &storage->entries[position].second;
}

bool Value::contains(std::string_view key) const
{
    auto* storage = dictionaryStorage();
    return storage && storage->find(key) != npos;
}

void Value::set(std::string_view key, Value value)
{
    // No entry sits at npos, so the hint check fails and the key is looked up normally.
    size_t noHint = npos;
    set(key, std::move(value), noHint);
}

void Value::set(std::string_view key, Value value, size_t& hint)
{
    auto* storage = dictionaryStorage();
    if (!storage)
        return;
    // Storing none removes the key, so a lookup that gives none means an absent key; null is
    // stored like other values.
    if (value.isNone()) {
        remove(key);
        return;
    }
    if (hint < storage->entries.size() && storage->entries[hint].first == key) {
        storage->entries[hint].second = std::move(value);
        return;
    }
    hint = storage->put(key, std::move(value));
}

void Value::remove(std::string_view key)
{
    auto* storage = dictionaryStorage();
    if (!storage)
        return;
    size_t position = storage->find(key);
    if (position == npos)
        return;
    // Later entries move down by one, which makes both their indexed positions and the views of
    // their keys stale, so the index must be rebuilt before the next lookup.
    storage->entries.erase(storage->entries.begin() + static_cast<std::ptrdiff_t>(position));
    storage->reindex();
}

// The keys are copied, so a caller may set or remove entries while walking them; the reference
// from entries() does not allow that.
std::vector<std::string> Value::keys() const
{
    std::vector<std::string> result;
    if (auto* storage = dictionaryStorage()) {
        result.reserve(storage->entries.size());
        for (auto& entry : storage->entries)
            result.push_back(entry.first);
    }
    return result;
}

const std::vector<Value::Entry>& Value::entries() const
{
    static const std::vector<Entry> empty;
    auto* storage = dictionaryStorage();
    return storage ? storage->entries : empty;
}

// Copies one level: the new container has storage of its own, but containers nested in it stay
// shared with the original. Other values return themselves, since the mutators here change only
// containers and a shared text stays as it is.
Value Value::copy() const
{
    if (auto* storage = arrayStorage())
        return array(storage->items);
    if (auto* storage = dictionaryStorage()) {
        Value result = dictionary();
        auto* target = result.dictionaryStorage();
        target->entries = storage->entries;
        // The index is rebuilt, not copied, because its views would point into the original's
        // keys.
        target->reindex();
        return result;
    }
    return *this;
}

Value Value::deepCopy() const
{
    if (auto* storage = arrayStorage()) {
        Value result = array();
        auto& items = result.arrayStorage()->items;
        items.reserve(storage->items.size());
        for (auto& item : storage->items)
            items.push_back(item.deepCopy());
        return result;
    }
    if (auto* storage = dictionaryStorage()) {
        Value result = dictionary();
        auto* target = result.dictionaryStorage();
        target->entries.reserve(storage->entries.size());
        // The source's keys are already distinct, so entries are added directly without put()'s
        // lookup, and a single reindex at the end covers them all.
        for (auto& [key, value] : storage->entries)
            target->entries.emplace_back(key, value.deepCopy());
        target->reindex();
        return result;
    }
    return *this;
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        // Whole numbers are compared as integers because doubles merge neighbours above 2^53:
        // 9007199254740993 and 9007199254740992 would be equal as doubles.
        if ((m_type == Type::Integer || m_type == Type::Boolean) && (other.m_type == Type::Integer || other.m_type == Type::Boolean))
            return asInteger() == other.asInteger();
        // With a double on either side 1 equals 1.0, and a NaN equals nothing.
        return asDouble() == other.asDouble();
    }
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::None:
    case Type::Null:
        return true;
    case Type::String:
        // Copies of one text share its storage: equal without reading the characters.
        return m_object == other.m_object || asString() == other.asString();
    case Type::Array:
        // Shared storage decides at once, so an array holding a NaN equals its plain copies but
        // not its deepCopy(), whose items are compared one by one.
        return m_object == other.m_object || items() == other.items();
    case Type::Dictionary: {
        if (m_object == other.m_object)
            return true;
        // Keys are distinct, so with equal counts it is enough that each entry here has an equal
        // one there. The order of entries does not matter.
        if (count() != other.count())
            return false;
        for (auto& [key, value] : entries()) {
            auto* storage = other.dictionaryStorage();
            size_t position = storage->find(key);
            if (position == npos || storage->entries[position].second != value)
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

bool Value::isSameObject(const Value& other) const
{
    // Containers are the same only when they share storage, so two separate empty arrays differ.
    // Texts and scalars have no identity of their own and go by type and value: 1 and 1.0 are
    // equal but not the same.
    if (isContainer() || other.isContainer())
        return m_type == other.m_type && m_object == other.m_object;
    return *this == other && m_type == other.m_type;
}

} // namespace qx
