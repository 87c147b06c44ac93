#pragma once

#include "foundation/QXModelFieldTable.h"
#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <string_view>

// The root of every record class. A record fills itself from a decoded JSON map by matching keys to
// the setters of its field table, lists its present fields as a map keyed by field name, and
// archives itself through the same two rules.
class QXBaseModel {
public:
    virtual ~QXBaseModel() = default;

    // Builds a record of the given class and fills it from the map.
    template<typename Record>
    static std::shared_ptr<Record> modelWithDicData(const qx::Value& dic)
    {
        auto record = std::make_shared<Record>();
        record->initWithDicData(dic);
        return record;
    }

    // For each key of the map, in the map's order, calls the field's setter with the value
    // unchanged (the null value included). Keys that name no setter are ignored. Subclasses that
    // derive fields of their own call this first.
    virtual void initWithDicData(const qx::Value& dic);

    // The present fields in declaration order, keyed by field name. The null value is present;
    // plain booleans and numbers are always listed.
    qx::Value dictionary() const;

    // Keyed archiving into a map and back, by the same rules as dictionary() and the setters.
    void encodeWithCoder(qx::Value& archive) const;
    void initWithCoder(const qx::Value& archive);

    // The name of the setter that a key fills: "set", the key's first character in upper case,
    // the rest of the key unchanged, and ":".
    static std::string getSetterSelWithAttibuteName(std::string_view key);

    // Field access by name, as key-value access reads and writes them.
    qx::Value valueForKey(std::string_view name) const;
    // Calls the setter that the key names; answers whether there was one.
    bool setValueForKey(std::string_view key, const qx::Value&);
    bool respondsToSetterForKey(std::string_view key) const;

    const std::string& className() const { return fieldTable().className(); }
    virtual const QXModelFieldTable& fieldTable() const = 0;
};
