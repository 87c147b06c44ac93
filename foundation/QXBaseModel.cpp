/*
 * Moves values between a record and a map by walking the field table that each concrete record
 * supplies. Filling from a map looks setters up by key, while listing and archiving go through the
 * fields by name. encodeWithCoder writes what dictionary() lists, and initWithCoder reads it back
 * under the same names.
 */
#include "foundation/QXBaseModel.h"

using qx::Value;

void QXBaseModel::initWithDicData(const Value& dic)
{
    if (!dic.isDictionary())
        return;
    // The entries are copied first so that a setter that changes the map cannot disturb the walk.
    auto entries = dic.entries();
    for (auto& [key, value] : entries)
        setValueForKey(key, value);
}

Value QXBaseModel::dictionary() const
{
    Value result = Value::dictionary();
    for (auto& field : fieldTable().fields()) {
        Value value = field.get(*this);
        if (!value.isNone())
            result.set(field.name, value);
    }
    return result;
}

void QXBaseModel::encodeWithCoder(Value& archive) const
{
    // An archive that is already a map keeps its other entries; anything else is replaced by an
    // empty map.
    if (!archive.isDictionary())
        archive = Value::dictionary();
    Value fields = dictionary();
    for (auto& [name, value] : fields.entries()) {
        if (!value.isNone())
            archive.set(name, value);
    }
}

void QXBaseModel::initWithCoder(const Value& archive)
{
    for (auto& field : fieldTable().fields()) {
        Value value = archive.get(field.name);
        // A none value leaves the field as it is instead of clearing it. Fields without a setter
        // are listed and archived but not restored.
        if (!value.isNone() && field.set)
            field.set(*this, value);
    }
}

std::string QXBaseModel::getSetterSelWithAttibuteName(std::string_view key)
{
    // For example, "userName" gives "setUserName:", and an empty key gives "set:".
    std::string setter = "set";
    if (!key.empty()) {
        char first = key.front();
        // Only ASCII letters change case; a multi-byte first character stays as it is.
        if (first >= 'a' && first <= 'z')
            first = static_cast<char>(first - 'a' + 'A');
        setter += first;
        setter.append(key.substr(1));
    }
    setter += ':';
    return setter;
}

Value QXBaseModel::valueForKey(std::string_view name) const
{
    if (auto* field = fieldTable().fieldNamed(name))
        return field->get(*this);
    return {};
}

bool QXBaseModel::setValueForKey(std::string_view key, const Value& value)
{
    auto* field = fieldTable().fieldForKey(key);
    if (!field || !field->set)
        return false;
    field->set(*this, value);
    return true;
}

// Makes the same test as setValueForKey without writing anything.
bool QXBaseModel::respondsToSetterForKey(std::string_view key) const
{
    auto* field = fieldTable().fieldForKey(key);
    return field && field->set;
}
