#pragma once

#include "platform/store/ManagedObjectModel.h"

#include <memory>
#include <string>

namespace qx {

class SQLiteDatabase;

// Connects a model to its store, an SQLite file. Adding the store creates the file, a table per
// entity and any column that an older file lacks; a file that cannot be opened (damaged, not a
// database, no room) is reported to the caller, who decides whether to start afresh.
class PersistentStoreCoordinator {
public:
    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel>);
    ~PersistentStoreCoordinator();

    const std::shared_ptr<const ManagedObjectModel>& model() const { return m_model; }

    // Creates the file's folder when it is missing.
    bool addSQLiteStore(const std::string& path, std::string* error = nullptr);
    bool hasStore() const { return m_database != nullptr; }
    const std::string& storePath() const { return m_path; }

    // The connection of the store, for its contexts; null without a store.
    SQLiteDatabase* database() const { return m_database.get(); }

private:
    bool createSchema(SQLiteDatabase&, std::string* error);

    std::shared_ptr<const ManagedObjectModel> m_model;
    std::unique_ptr<SQLiteDatabase> m_database;
    std::string m_path;
};

} // namespace qx
