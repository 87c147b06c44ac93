#pragma once

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SQLiteDatabase.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

// The scratch pad of stored objects that the main queue works in: objects are inserted, changed
// and deleted here, fetches see those changes at once, and save() writes them to the store in
// one transaction.
//
// Each stored row has at most one object in the context, so two fetches give the same object for
// the same row. A failed save changes nothing in the store and keeps every change pending.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    static std::shared_ptr<ManagedObjectContext> create(std::shared_ptr<PersistentStoreCoordinator>);

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return m_coordinator; }
    std::shared_ptr<const EntityDescription> entityNamed(std::string_view) const;

    // A new object of the entity (of the subclass registered for it), inserted; null for an
    // entity the model lacks.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
    // Inserts an object made by the caller. An object of another context, or one already in
    // this one, is refused.
    bool insertObject(const std::shared_ptr<ManagedObject>&);
    // Marks the object for deletion at the next save; an inserted object that was never saved
    // simply leaves the context.
    void deleteObject(const std::shared_ptr<ManagedObject>&);

    // The matching objects, inserted and changed ones included and deleted ones left out. A
    // request for an unknown entity or attribute, or a store error, gives nothing and the error.
    std::vector<std::shared_ptr<ManagedObject>> executeFetchRequest(const FetchRequest&, std::string* error = nullptr);

    bool hasChanges() const { return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty(); }
    // Writes the pending changes. Without changes nothing is written and the save succeeds.
    bool save(std::string* error = nullptr);

private:
    friend class ManagedObject;

    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator>);
    void objectDidChange(ManagedObject&);
    std::shared_ptr<ManagedObject> objectForRow(const std::shared_ptr<const EntityDescription>&, int64_t key, const SQLiteDatabase::Row&);
    bool writeChanges(SQLiteDatabase&, std::vector<std::pair<ManagedObject*, int64_t>>& newKeys, std::string* error);

    std::shared_ptr<PersistentStoreCoordinator> m_coordinator;
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
    std::vector<std::shared_ptr<ManagedObject>> m_updated;
    std::vector<std::shared_ptr<ManagedObject>> m_deleted;
    // Objects of stored rows, by entity name and row key.
    std::map<std::pair<std::string, int64_t>, std::weak_ptr<ManagedObject>> m_registered;
};

} // namespace qx
