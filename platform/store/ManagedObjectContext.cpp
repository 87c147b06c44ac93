/*
 * Tracks objects through their states and carries them between memory and a SQLite store. New,
 * changed and deleted objects wait in m_inserted, m_updated and m_deleted. A fetch merges rows
 * from the database with the first two lists, while save() writes all three in one transaction and
 * then clears them. m_registered maps an entity name and row key to a weak pointer, so a row
 * fetched again yields the object still in memory.
 */
#include "platform/store/ManagedObjectContext.h"

#include "platform/store/ValueOrdering.h"

#include <algorithm>

namespace qx {

namespace {

std::vector<SQLiteDatabase::Parameter> parametersOf(const std::vector<Value>& values)
{
    std::vector<SQLiteDatabase::Parameter> parameters;
    parameters.reserve(values.size());
    // The flag marks a binary value; storedValues() sets it for Binary attributes, and here it
    // stays off.
    for (const Value& value : values)
        parameters.push_back({ value, false });
    return parameters;
}

// The stored attributes' values of the object, bound in the attributes' order.
std::vector<SQLiteDatabase::Parameter> storedValues(const ManagedObject& object)
{
    // Parameters are bound by position, so the order and the skipping of transient attributes must
    // match the column lists built in writeChanges().
    std::vector<SQLiteDatabase::Parameter> parameters;
    for (const AttributeDescription& attribute : object.entity().attributes()) {
        if (!attribute.isTransient)
            parameters.push_back({ object.value(attribute.name), attribute.type == AttributeType::Binary });
    }
    return parameters;
}

template<typename Container>
void eraseObject(Container& objects, const ManagedObject* object)
{
    std::erase_if(objects, [&](const auto& candidate) { return candidate.get() == object; });
}

// Null sorts before every other value and equals another null, so cleared attributes come first in
// ascending order and last in descending order.
int compareForSort(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    return compareStoredValues(a, b);
}

} // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(std::shared_ptr<PersistentStoreCoordinator> coordinator)
{
    // A shared_ptr must own the context from the start: insertObject() and objectForRow() give
    // objects weak_from_this(), which is empty without one.
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(std::move(coordinator)));
}

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
{
}

std::shared_ptr<const EntityDescription> ManagedObjectContext::entityNamed(std::string_view name) const
{
    return m_coordinator ? m_coordinator->model()->entityNamed(name) : nullptr;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName)
{
    auto entity = entityNamed(entityName);
    if (!entity)
        return nullptr;
    auto object = ManagedObject::make(entity);
    insertObject(object);
    return object;
}

bool ManagedObjectContext::insertObject(const std::shared_ptr<ManagedObject>& object)
{
    // An object that was deleted before its first save, or whose deletion was saved, is detached
    // with key 0 again and may be inserted anew.
    if (!object || object->m_state != ManagedObject::State::Detached || object->m_objectID)
        return false;
    // Compared by pointer: an entity of the same name that is a different description object is
    // refused.
    if (entityNamed(object->entity().name()) != object->entityPointer())
        return false;
    object->m_context = weak_from_this();
    object->m_state = ManagedObject::State::Inserted;
    m_inserted.push_back(object);
    // Called once the state is Inserted, so values set in the hook do not also put the object into
    // m_updated.
    object->awakeFromInsert();
    return true;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    if (!object || object->m_context.lock().get() != this)
        return;
    switch (object->m_state) {
    // No row exists yet, so there is nothing for save() to delete and the object is simply
    // released.
    case ManagedObject::State::Inserted:
        eraseObject(m_inserted, object.get());
        object->m_state = ManagedObject::State::Detached;
        object->m_context.reset();
        return;
    case ManagedObject::State::Updated:
        // Left in m_updated, the deleted object would still turn up in fetch results.
        eraseObject(m_updated, object.get());
        [[fallthrough]];
    case ManagedObject::State::Clean:
        object->m_state = ManagedObject::State::Deleted;
        m_deleted.push_back(object);
        return;
    case ManagedObject::State::Detached:
    case ManagedObject::State::Deleted:
        return;
    }
}

void ManagedObjectContext::objectDidChange(ManagedObject& object)
{
    // Only the first change after a fetch or save adds an entry. Inserted and Updated objects are
    // already listed, and a Deleted one has no values left to write.
    if (object.m_state != ManagedObject::State::Clean)
        return;
    object.m_state = ManagedObject::State::Updated;
    // The list holds a strong pointer, so an unsaved change survives even when the caller drops
    // the object; m_registered alone would not keep it alive.
    m_updated.push_back(object.shared_from_this());
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectForRow(const std::shared_ptr<const EntityDescription>& entity, int64_t key, const SQLiteDatabase::Row& row)
{
    auto registration = std::make_pair(entity->name(), key);
    // An object already in memory is returned as it is, without taking the row's values, so its
    // unsaved changes are kept. For a new key, the lookup creates an empty entry that is filled
    // below.
    if (auto existing = m_registered[registration].lock())
        return existing;
    auto object = ManagedObject::make(entity);
    // Column 0 is the key. The column advances for stored attributes only: with a, transient b and
    // c, slot 0 reads column 1 and slot 2 reads column 2.
    int column = 1;
    const auto& attributes = entity->attributes();
    for (size_t index = 0; index < attributes.size(); ++index) {
        if (!attributes[index].isTransient)
            object->setStoredValue(index, row.value(column++, attributes[index].type));
    }
    object->m_objectID = key;
    object->m_context = weak_from_this();
    object->m_state = ManagedObject::State::Clean;
    m_registered[registration] = object;
    // The object is Clean by now, so a stored attribute changed in the hook counts as an update to
    // save.
    object->awakeFromFetch();
    return object;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::executeFetchRequest(const FetchRequest& request, std::string* error)
{
    std::vector<std::shared_ptr<ManagedObject>> results;
    auto entity = entityNamed(request.entityName);
    if (!entity) {
        if (error)
            *error = "the model has no entity \"" + request.entityName + "\"";
        return results;
    }
    // Checked before any query, since value() would give none for an unknown name and the sort
    // would have nothing to compare.
    for (const SortDescriptor& sort : request.sortDescriptors) {
        if (!entity->attributeNamed(sort.key)) {
            if (error)
                *error = "the entity " + entity->name() + " has no attribute \"" + sort.key + "\" to sort by";
            return results;
        }
    }

    auto belongs = [&](const std::shared_ptr<ManagedObject>& object) { return object->entity().name() == entity->name(); };
    // Without a database the fetch still searches the objects waiting in memory.
    if (SQLiteDatabase* database = m_coordinator ? m_coordinator->database() : nullptr) {
        Predicate::SQL condition = request.predicate.sql(*entity);
        if (!condition.error.empty()) {
            if (error)
                *error = condition.error;
            return results;
        }
        // objectForRow() reads by position, so the key must come first and the stored attributes
        // must follow in the entity's order.
        std::string columns = "\"_pk\"";
        for (const AttributeDescription& attribute : entity->attributes()) {
            if (!attribute.isTransient)
                columns += ", " + SQLiteDatabase::quotedIdentifier(attribute.name);
        }
        std::string sql = "SELECT " + columns + " FROM " + SQLiteDatabase::quotedIdentifier(entity->name()) + " WHERE " + condition.text;
        std::vector<std::shared_ptr<ManagedObject>> stored;
        bool ok = database->query(sql, parametersOf(condition.parameters), [&](const SQLiteDatabase::Row& row) {
            stored.push_back(objectForRow(entity, row.integer(0), row));
        }, error);
        if (!ok)
            return {};
        // Rows whose objects changed in memory are judged below by their current values.
        for (auto& object : stored) {
            // Taking only Clean objects also keeps an Updated one from appearing twice and leaves
            // out those waiting for deletion.
            if (object->m_state == ManagedObject::State::Clean)
                results.push_back(std::move(object));
        }
    }
    for (const auto& object : m_updated) {
        if (belongs(object) && request.predicate.evaluate(*object))
            results.push_back(object);
    }
    for (const auto& object : m_inserted) {
        if (belongs(object) && request.predicate.evaluate(*object))
            results.push_back(object);
    }

    if (!request.sortDescriptors.empty()) {
        // Later descriptors decide only when earlier ones tie. On a full tie the stable sort keeps
        // the merge order: stored, updated, inserted.
        std::stable_sort(results.begin(), results.end(), [&](const auto& a, const auto& b) {
            for (const SortDescriptor& sort : request.sortDescriptors) {
                int order = compareForSort(a->value(sort.key), b->value(sort.key));
                if (order)
                    return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    // The limit comes after merging and sorting, not in the SQL, because unsaved objects can
    // displace stored ones. With limit 2, stored values 5 and 7 and an inserted 1, an ascending
    // fetch gives 1 and 5.
    if (request.fetchLimit && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

// Must run inside the transaction of save(). It changes no object and only collects the new keys,
// so after a failure memory still matches the rolled-back store.
bool ManagedObjectContext::writeChanges(SQLiteDatabase& database, std::vector<std::pair<ManagedObject*, int64_t>>& newKeys, std::string* error)
{
    for (const auto& object : m_deleted) {
        std::string sql = "DELETE FROM " + SQLiteDatabase::quotedIdentifier(object->entity().name()) + " WHERE \"_pk\" = ?";
        if (!database.run(sql, { { Value(static_cast<long long>(object->m_objectID)) } }, error))
            return false;
    }
    for (const auto& object : m_updated) {
        std::string assignments;
        for (const AttributeDescription& attribute : object->entity().attributes()) {
            if (!attribute.isTransient)
                assignments += (assignments.empty() ? "" : ", ") + SQLiteDatabase::quotedIdentifier(attribute.name) + " = ?";
        }
        // With no stored attributes the SET clause would be empty, which is not valid SQL.
        if (assignments.empty())
            continue;
        auto parameters = storedValues(*object);
        // The key goes last because its placeholder, in the WHERE clause, follows those of the
        // assignments.
        parameters.push_back({ Value(static_cast<long long>(object->m_objectID)) });
        std::string sql = "UPDATE " + SQLiteDatabase::quotedIdentifier(object->entity().name()) + " SET " + assignments + " WHERE \"_pk\" = ?";
        if (!database.run(sql, parameters, error))
            return false;
    }
    for (const auto& object : m_inserted) {
        std::string columns;
        std::string placeholders;
        for (const AttributeDescription& attribute : object->entity().attributes()) {
            if (attribute.isTransient)
                continue;
            columns += ", " + SQLiteDatabase::quotedIdentifier(attribute.name);
            placeholders += ", ?";
        }
        // The NULL key leaves the choice to the database, and insert() returns the key. For
        // attributes a and b the text ends in ("_pk", "a", "b") VALUES (NULL, ?, ?).
        std::string sql = "INSERT INTO " + SQLiteDatabase::quotedIdentifier(object->entity().name()) + " (\"_pk\"" + columns + ") VALUES (NULL" + placeholders + ")";
        auto key = database.insert(sql, storedValues(*object), error);
        if (!key)
            return false;
        newKeys.emplace_back(object.get(), *key);
    }
    return true;
}

bool ManagedObjectContext::save(std::string* error)
{
    if (!hasChanges())
        return true;
    SQLiteDatabase* database = m_coordinator ? m_coordinator->database() : nullptr;
    if (!database) {
        if (error)
            *error = "the context has no store to save to";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so a store locked by another writer fails here,
    // before any change is written.
    if (!database->execute("BEGIN IMMEDIATE", error))
        return false;
    std::vector<std::pair<ManagedObject*, int64_t>> newKeys;
    if (!writeChanges(*database, newKeys, error) || !database->execute("COMMIT", error)) {
        // Passing no error pointer keeps the message of the step that failed. The three lists are
        // untouched, so save() can be tried again.
        database->execute("ROLLBACK", nullptr);
        return false;
    }

    // Only now that the store holds the changes do the objects take their new state.
    for (auto& [object, key] : newKeys) {
        object->m_objectID = key;
        object->m_state = ManagedObject::State::Clean;
        // Registers the new row, so the next fetch returns this object instead of making a second
        // one for the same key.
        m_registered[std::make_pair(object->entity().name(), key)] = object->shared_from_this();
    }
    for (const auto& object : m_updated)
        object->m_state = ManagedObject::State::Clean;
    for (const auto& object : m_deleted) {
        // The entry is found by the object's key, so it must be erased before the key is set to 0.
        m_registered.erase(std::make_pair(object->entity().name(), object->m_objectID));
        object->m_state = ManagedObject::State::Detached;
        object->m_context.reset();
        object->m_objectID = 0;
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    // Weak entries do not vanish with their objects; dropping the expired ones here keeps the map
    // from growing without end.
    std::erase_if(m_registered, [](const auto& entry) { return entry.second.expired(); });
    return true;
}

} // namespace qx
