#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

// A dynamically typed value as server answers, property lists and records carry them: none (an
// absent value), null, boolean, integer, double, text, array or dictionary.
//
// Arrays and dictionaries have reference semantics, as mutable containers do: copying a Value shares
// the container, so a change made through one copy is seen through every other. copy() makes a
// shallow copy, deepCopy() a copy of every nested container. Dictionaries keep their insertion order.
class Value {
public:
    enum class Type : uint8_t {
        None,
        Null,
        Boolean,
        Integer,
        Double,
        String,
        Array,
        Dictionary,
    };

    using Entry = std::pair<std::string, Value>;

    Value() = default;
    Value(bool);
    Value(int);
    Value(long);
    Value(long long);
    Value(unsigned);
    Value(unsigned long);
    Value(unsigned long long);
    Value(double);
    Value(float);
    Value(const char*);
    Value(std::string);
    Value(std::string_view);

    static Value null();
    static Value array();
    static Value array(std::initializer_list<Value>);
    static Value array(std::vector<Value>);
    static Value dictionary();
    static Value dictionary(std::initializer_list<Entry>);

    Type type() const { return m_type; }
    bool isNone() const { return m_type == Type::None; }
    bool isNull() const { return m_type == Type::Null; }
    // None and null: what record fields and dictionary look-ups treat as nothing there.
    bool isNoneOrNull() const { return m_type == Type::None || m_type == Type::Null; }
    bool isBoolean() const { return m_type == Type::Boolean; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isDouble() const { return m_type == Type::Double; }
    // Booleans, integers and doubles are all numbers, as the server's JSON numbers and booleans are.
    bool isNumber() const { return m_type == Type::Boolean || m_type == Type::Integer || m_type == Type::Double; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isDictionary() const { return m_type == Type::Dictionary; }
    bool isContainer() const { return isArray() || isDictionary(); }

    // Typed access without coercion: the stored value, or false / 0 / the empty text for another type.
    bool asBool() const;
    int64_t asInteger() const;
    double asDouble() const;
    const std::string& asString() const { return m_type == Type::String ? *static_cast<const std::string*>(m_object.get()) : emptyString(); }

    // Coercions as text and number readers make them. A text reads its leading number (white space
    // skipped, optional sign; nothing readable gives 0); a number converts; anything else gives 0.
    int intValue() const;
    int64_t integerValue() const;
    double doubleValue() const;
    float floatValue() const;
    // A text is true when its first significant character is Y, y, T, t or a digit 1 to 9 (white
    // space, a sign and leading zeros skipped); a number when it is not zero.
    bool boolValue() const;
    // A text is itself; a number is its printed form; none gives the empty text; others their
    // printed form.
    std::string stringValue() const;

    // The printed form, as a value formatted with "%@" reads: none "(null)", null "<null>", booleans
    // 1 and 0, numbers in their shortest exact form, texts as themselves, arrays and dictionaries in
    // the indented property-list style.
    std::string description() const;

    // JSON. Output is compact, keeps non-ASCII characters unescaped and writes none as null.
    std::string toJSON() const;
    std::string toPrettyJSON() const;
    // Parses any JSON value (a fragment included). Failure gives none and, when asked, the reason.
    // Nesting deeper than maximumJSONNesting, or more values than JSONReader's bound, is refused.
    static Value fromJSON(std::string_view, std::string* error = nullptr);

    // Arrays and dictionaries: the number of elements; 0 for anything else.
    size_t count() const;
    bool empty() const { return count() == 0; }

    // Arrays. Reading out of range or from a non-array gives none; writes to a non-array are ignored.
    Value at(size_t index) const;
    void append(Value);
    void insert(size_t index, Value);
    void replace(size_t index, Value);
    void removeAt(size_t index);
    void removeAll();
    const std::vector<Value>& items() const;
    // The position of the first element equal to the value, or npos.
    size_t indexOf(const Value&) const;
    bool containsItem(const Value& value) const { return indexOf(value) != npos; }

    // Dictionaries. A missing key or a non-dictionary gives none; writes to a non-dictionary are
    // ignored. set() keeps an existing key in its place and appends a new one at the end; setting
    // none removes the key, as storing nil does.
    Value get(std::string_view key) const;
    // The stored value for the key, or null when there is none; valid until the dictionary changes.
    // The entry at `hint` is tried first and `hint` is left at the key's entry: dictionaries of one
    // shape keep their keys in one order, so a pass over many of them finds each key in place.
    const Value* find(std::string_view key, size_t& hint) const;
    Value operator[](std::string_view key) const { return get(key); }
    bool contains(std::string_view key) const;
    void set(std::string_view key, Value);
    // set() that tries the entry at `hint` first and leaves `hint` at the key's entry, as find() does.
    void set(std::string_view key, Value, size_t& hint);
    void remove(std::string_view key);
    std::vector<std::string> keys() const;
    const std::vector<Entry>& entries() const;

    Value copy() const;
    Value deepCopy() const;

    // Deep equality. Numbers compare by value whatever their kind (1, 1.0 and true are equal).
    bool operator==(const Value&) const;
    bool operator!=(const Value& other) const { return !(*this == other); }
    // Identity: the same container, or equal scalars.
    bool isSameObject(const Value&) const;

    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t maximumJSONNesting = 512;

private:
    struct ArrayStorage;
    struct DictionaryStorage;

    void appendDescription(std::string& out, int indent) const;
    ArrayStorage* arrayStorage() const;
    DictionaryStorage* dictionaryStorage() const;

    static const std::string& emptyString();

    Type m_type { Type::None };
    union {
        int64_t m_integer { 0 };
        bool m_bool;
        double m_double;
    };
    // The text, array storage or dictionary storage; texts are immutable and shared freely.
    std::shared_ptr<void> m_object;
};

// Formats a number as the printed form does: integers in decimal, doubles in the shortest form that
// reads back to the same double ("0.1", "3", "1e+21").
std::string formatNumber(double);

} // namespace qx
