#pragma once

#include "platform/base/Value.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QXBaseModel;

// The fields of one record class, in declaration order, each with a getter and a setter that work
// on any record of that class. A record class builds its table once; the base record finds setters
// in it by key and lists fields from it, so no record class needs code of its own for filling,
// listing or archiving.
class QXModelFieldTable {
public:
    // How a field stores its value: an object (a text, number, list, map or the null value, kept
    // as a Value) or a plain boolean or number that the record computes itself.
    enum class Storage {
        Object,
        Boolean,
        Number,
    };

    struct Field {
        std::string name;
        Storage storage { Storage::Object };
        std::function<qx::Value(const QXBaseModel&)> get;
        std::function<void(QXBaseModel&, const qx::Value&)> set;
    };

    explicit QXModelFieldTable(std::string className)
        : m_className(std::move(className))
    {
    }

    const std::string& className() const { return m_className; }
    const std::vector<Field>& fields() const { return m_fields; }

    // The field whose setter a key names: the key's first letter in either case, the rest exactly.
    const Field* fieldForKey(std::string_view key) const;
    // The field of exactly this name.
    const Field* fieldNamed(std::string_view name) const;

    // A field held as a Value member.
    template<typename Record>
    QXModelFieldTable& object(std::string name, qx::Value Record::*member)
    {
        return add({ std::move(name), Storage::Object,
            [member](const QXBaseModel& record) { return static_cast<const Record&>(record).*member; },
            [member](QXBaseModel& record, const qx::Value& value) { static_cast<Record&>(record).*member = value; } });
    }

    // A plain boolean member. Filling it from a value uses the value's truth test.
    template<typename Record>
    QXModelFieldTable& flag(std::string name, bool Record::*member)
    {
        return add({ std::move(name), Storage::Boolean,
            [member](const QXBaseModel& record) { return qx::Value(static_cast<const Record&>(record).*member); },
            [member](QXBaseModel& record, const qx::Value& value) { static_cast<Record&>(record).*member = value.boolValue(); } });
    }

    // A plain number member (an integer or floating-point type). Filling it reads the value as a
    // number reader does.
    template<typename Record, typename Number>
        requires std::is_arithmetic_v<Number> && (!std::is_same_v<Number, bool>)
    QXModelFieldTable& number(std::string name, Number Record::*member)
    {
        return add({ std::move(name), Storage::Number,
            [member](const QXBaseModel& record) { return qx::Value(static_cast<const Record&>(record).*member); },
            [member](QXBaseModel& record, const qx::Value& value) {
                if constexpr (std::is_floating_point_v<Number>)
                    static_cast<Record&>(record).*member = static_cast<Number>(value.doubleValue());
                else
                    static_cast<Record&>(record).*member = static_cast<Number>(value.integerValue());
            } });
    }

    // A field whose setter converts what it is given (a nested map into a record, say).
    template<typename Record>
    QXModelFieldTable& custom(std::string name, std::function<qx::Value(const Record&)> get,
        std::function<void(Record&, const qx::Value&)> set)
    {
        return add({ std::move(name), Storage::Object,
            [get = std::move(get)](const QXBaseModel& record) { return get(static_cast<const Record&>(record)); },
            [set = std::move(set)](QXBaseModel& record, const qx::Value& value) { set(static_cast<Record&>(record), value); } });
    }

    QXModelFieldTable& add(Field);

private:
    // Names compare as setter names do: the same length, the same first letter after upper-casing,
    // the rest exactly equal. Both take a key as it comes, so a lookup copies nothing.
    struct SetterNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const;
    };
    struct SetterNameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::string m_className;
    std::vector<Field> m_fields;
    // Positions in m_fields by setter name, the first field of each name. Every record of a long
    // list is filled key by key, so the lookup must not walk the whole table.
    std::unordered_map<std::string, size_t, SetterNameHash, SetterNameEqual> m_positionBySetterName;
};
