#pragma once

#include "platform/base/Value.h"
#include "platform/store/EntityDescription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class ManagedObjectContext;

// An object of an entity, held by a ManagedObjectContext.
//
// Values are kept in the attribute's type: setting a value of another kind converts it as the value
// readers do (a number given to a text attribute becomes its printed form, a text given to a
// number attribute its leading number), so data from a server cannot put a wrong type into the
// store. None and null clear the attribute.
//
// Subclasses add behaviour and in-memory state; register a factory for the entity so that fetches
// make objects of the subclass.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription>);
    virtual ~ManagedObject();

    using Factory = std::function<std::shared_ptr<ManagedObject>(std::shared_ptr<const EntityDescription>)>;
    static void registerFactory(std::string entityName, Factory);
    // An object of the subclass registered for the entity, or a plain ManagedObject.
    static std::shared_ptr<ManagedObject> make(std::shared_ptr<const EntityDescription>);

    const EntityDescription& entity() const { return *m_entity; }
    const std::shared_ptr<const EntityDescription>& entityPointer() const { return m_entity; }
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const { return m_context.lock(); }
    // The row's key in the store; 0 until the object is first saved.
    int64_t objectID() const { return m_objectID; }
    bool isInserted() const { return m_state == State::Inserted; }
    bool isUpdated() const { return m_state == State::Updated; }
    bool isDeleted() const { return m_state == State::Deleted; }

    // The value of the attribute; none for a name the entity lacks, null for a cleared attribute.
    Value value(std::string_view key) const;
    // Stores the value converted to the attribute's type. Returns false, changing nothing, for a
    // name the entity lacks.
    bool setValue(std::string_view key, const Value&);
    bool hasAttribute(std::string_view key) const { return m_entity->indexOfAttribute(key).has_value(); }

    std::string stringValue(std::string_view key) const { return value(key).stringValue(); }
    int64_t integerValue(std::string_view key) const { return value(key).integerValue(); }
    double doubleValue(std::string_view key) const { return value(key).doubleValue(); }
    bool boolValue(std::string_view key) const { return value(key).boolValue(); }

    // The value converted to the attribute type, as setValue stores it.
    static Value coerce(const Value&, AttributeType);

protected:
    // Called once the object has been read from the store, and once it has been inserted.
    virtual void awakeFromFetch() { }
    virtual void awakeFromInsert() { }

private:
    friend class ManagedObjectContext;

    enum class State {
        Detached,
        Inserted,
        Clean,
        Updated,
        Deleted,
    };

    const Value& valueAt(size_t index) const { return m_values[index]; }
    void setStoredValue(size_t index, Value value) { m_values[index] = std::move(value); }

    std::shared_ptr<const EntityDescription> m_entity;
    std::vector<Value> m_values;
    std::weak_ptr<ManagedObjectContext> m_context;
    int64_t m_objectID { 0 };
    State m_state { State::Detached };
};

} // namespace qx
