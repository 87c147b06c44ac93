#pragma once

#include <memory>
#include <string>

namespace qx {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}

// The local object store: the model "QXBPM" with its one entity, the cached comment messages
// ("QXCommentMessage"), an SQLite store at Documents/DataBase/QXBPM.sqlite, and one context for
// the main queue. The application delegate owns one stack for the life of the process; nothing is
// built until the context (or a save) is first asked for.
//
// A store that cannot be opened (a damaged file, a file of another layout) is deleted and started
// afresh, since it holds only a cache. If even a new store cannot be made, the stack has no context
// and the application runs without the cache.
class QXCoreDataStack {
public:
    QXCoreDataStack();
    ~QXCoreDataStack();

    static constexpr const char* modelName = "QXBPM";
    static constexpr const char* storeFileName = "QXBPM.sqlite";
    static constexpr const char* storeFolderName = "DataBase";
    static constexpr const char* commentMessageEntityName = "QXCommentMessage";

    // The model every stack uses, built once.
    static std::shared_ptr<const qx::ManagedObjectModel> sharedModel();

    // Documents/DataBase, created when missing.
    std::string applicationDocumentsDirectory() const;
    std::string storePath() const;

    std::shared_ptr<const qx::ManagedObjectModel> managedObjectModel();
    // The coordinator with its store added; none when no store could be opened or made.
    std::shared_ptr<qx::PersistentStoreCoordinator> persistentStoreCoordinator();
    // The main-queue context; none without a coordinator.
    std::shared_ptr<qx::ManagedObjectContext> managedObjectContext();
    // Saves pending changes; without changes nothing is written. A failed save keeps the changes
    // pending and is logged. Answers whether everything pending is stored.
    bool saveContext();

private:
    void buildCoordinator();

    std::shared_ptr<const qx::ManagedObjectModel> m_model;
    std::shared_ptr<qx::PersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<qx::ManagedObjectContext> m_context;
    bool m_coordinatorTried { false };
};
