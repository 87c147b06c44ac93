/*
 * Opens an SQLite file and brings its tables up to the model before it can be used. addSQLiteStore
 * makes the folder, opens a local database, runs createSchema on it and only then keeps it as the
 * member, so database() stays null until all of these steps have succeeded. The schema work runs
 * in one transaction and only adds tables and columns; it drops, renames and retypes nothing.
 */
#include "platform/store/PersistentStoreCoordinator.h"

#include "platform/base/FileSystem.h"
#include "platform/store/SQLiteDatabase.h"

#include <set>

namespace qx {

namespace {

const char* columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return "TEXT";
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Date:
        return "REAL";
    case AttributeType::Binary:
        return "BLOB";
    }
    return "";
}

} // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : m_model(std::move(model))
{
}

// SQLiteDatabase is complete here, as the unique_ptr needs in order to destroy it; the header only
// declares it.
PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

bool PersistentStoreCoordinator::addSQLiteStore(const std::string& path, std::string* error)
{
    if (m_database) {
        if (error)
            *error = "the coordinator already has a store at " + m_path;
        return false;
    }
    std::string folder = FileSystem::deletingLastPathComponent(path);
    if (!folder.empty() && !FileSystem::createDirectories(folder, error))
        return false;
    auto database = std::make_unique<SQLiteDatabase>();
    if (!database->open(path, error))
        return false;
    if (!createSchema(*database, error))
        return false;
    m_database = std::move(database);
    m_path = path;
    return true;
}

bool PersistentStoreCoordinator::createSchema(SQLiteDatabase& database, std::string* error)
{
    // IMMEDIATE takes the write lock at the start, so another connection cannot change the tables
    // between reading their columns and adding to them.
    if (!database.execute("BEGIN IMMEDIATE", error))
        return false;
    for (const auto& entity : m_model->entities()) {
        std::string table = SQLiteDatabase::quotedIdentifier(entity->name());
        std::string create = "CREATE TABLE IF NOT EXISTS " + table + " (\"_pk\" INTEGER PRIMARY KEY AUTOINCREMENT";
        for (const AttributeDescription& attribute : entity->attributes()) {
            if (!attribute.isTransient)
                create += ", " + SQLiteDatabase::quotedIdentifier(attribute.name) + " " + columnType(attribute.type);
        }
        create += ")";
        std::set<std::string> existing;
        // Creating leaves an existing table as it is, so its real columns are read back: with _pk
        // and title in the file and title and size in the model, only size is added.
        bool ok = database.execute(create, error)
            && database.query("SELECT name FROM pragma_table_info(?)", { { Value(entity->name()) } },
                [&](const SQLiteDatabase::Row& row) { existing.insert(row.text(0)); }, error);
        // A file written by an older model lacks the newer attributes; they are added empty.
        for (const AttributeDescription& attribute : entity->attributes()) {
            if (!ok || attribute.isTransient || existing.count(attribute.name))
                continue;
            ok = database.execute("ALTER TABLE " + table + " ADD COLUMN " + SQLiteDatabase::quotedIdentifier(attribute.name) + " "
                    + columnType(attribute.type),
                error);
        }
        if (!ok) {
            // No error string is passed, so the message of the statement that failed survives.
            database.execute("ROLLBACK", nullptr);
            return false;
        }
    }
    return database.execute("COMMIT", error);
}

} // namespace qx
