/*
 * Holds an object's values in a vector parallel to its entity's attributes and converts each value
 * set to the attribute's type. setValue() tells the owning context about real changes to stored
 * attributes, which is how a fetched object gets into the next save. make() creates objects
 * through one table of factories keyed by entity name and guarded by its own mutex.
 */
#include "platform/store/ManagedObject.h"

#include "platform/store/ManagedObjectContext.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace qx {

namespace {

std::mutex s_factoriesMutex;

std::map<std::string, ManagedObject::Factory, std::less<>>& factories()
{
    static auto* map = new std::map<std::string, ManagedObject::Factory, std::less<>>;
    return *map;
}

// Numbers outside the range stop at its ends instead of wrapping: 70000 for an Integer16 becomes
// 32767. NaN becomes 0.
int64_t clampedInteger(const Value& value, int64_t minimum, int64_t maximum)
{
    int64_t number;
    if (value.isDouble()) {
        double real = value.asDouble();
        if (std::isnan(real))
            return 0;
        if (real <= static_cast<double>(minimum))
            return minimum;
        // The bounds are checked before the cast, since casting an out-of-range double is
        // undefined. The largest int64_t rounds up to 2^63 as a double, so >= is needed to catch
        // that value.
        if (real >= static_cast<double>(maximum))
            return maximum;
        number = static_cast<int64_t>(real);
    } else {
        number = value.integerValue();
    }
    return std::clamp(number, minimum, maximum);
}

} // namespace

// The entity must not be null: its attribute count sizes m_values, which works because m_entity is
// declared, and so initialised, first.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity)
    : m_entity(std::move(entity))
    , m_values(m_entity->attributes().size(), Value::null())
{
}

ManagedObject::~ManagedObject() = default;

void ManagedObject::registerFactory(std::string entityName, Factory factory)
{
    std::lock_guard lock(s_factoriesMutex);
    // A second registration for the same name replaces the first.
    factories()[std::move(entityName)] = std::move(factory);
}

std::shared_ptr<ManagedObject> ManagedObject::make(std::shared_ptr<const EntityDescription> entity)
{
    Factory factory;
    {
        std::lock_guard lock(s_factoriesMutex);
        auto found = factories().find(entity->name());
        if (found != factories().end())
            factory = found->second;
    }
    // The factory runs on a copy after the lock is released, so it may call make() or
    // registerFactory() itself. If it returns null, a plain ManagedObject is made instead.
    if (factory) {
        if (auto object = factory(entity))
            return object;
    }
    return std::make_shared<ManagedObject>(std::move(entity));
}

Value ManagedObject::coerce(const Value& value, AttributeType type)
{
    if (value.isNoneOrNull())
        return Value::null();
    switch (type) {
    case AttributeType::String:
        return (value.isString() || value.isNumber()) ? Value(value.stringValue()) : Value(value.description());
    case AttributeType::Integer16:
        return Value(clampedInteger(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    case AttributeType::Integer32:
        return Value(clampedInteger(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    case AttributeType::Integer64:
        return Value(clampedInteger(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    case AttributeType::Double:
    case AttributeType::Date:
        return Value(value.doubleValue());
    case AttributeType::Boolean:
        return Value(value.boolValue());
    case AttributeType::Binary:
        return value.isString() ? value : Value(value.stringValue());
    }
    return Value::null();
}

Value ManagedObject::value(std::string_view key) const
{
    auto index = m_entity->indexOfAttribute(key);
    return index ? m_values[*index] : Value();
}

bool ManagedObject::setValue(std::string_view key, const Value& value)
{
    auto index = m_entity->indexOfAttribute(key);
    if (!index)
        return false;
    const AttributeDescription& attribute = m_entity->attributes()[*index];
    Value converted = coerce(value, attribute.type);
    Value& current = m_values[*index];
    // Equal values of one type are no change; a save then has nothing to write for them.
    bool same = current.type() == converted.type() && current == converted;
    current = std::move(converted);
    // Transient attributes, and objects whose context is gone, change without notice to anyone.
    if (!same && !attribute.isTransient) {
        if (auto context = m_context.lock())
            context->objectDidChange(*this);
    }
    return true;
}

} // namespace qx
