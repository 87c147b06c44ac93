/*
 * Builds the local store step by step on demand: a context needs the coordinator, and the
 * coordinator needs the model and an opened SQLite file. Each step is kept in a member, so later
 * calls get the same object back. Opening the file is tried at most twice, the second time after
 * the old files are removed, and the outcome, good or bad, stands for the life of the stack.
 * Callers therefore have to expect a null coordinator and a null context.
 */
#include "foundation/QXCoreDataStack.h"

#include "foundation/QXFilesManager.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"

using qx::AttributeType;

namespace {

void logStoreError(const std::string& underlying)
{
    // The same facts the stack has always prepared for this case: code, description, reason and
    // the store's own error.
    qx::Log::error("QXCoreDataStack error 9999: Failed to initialize the application's saved data. "
                   "There was an error creating or loading the application's saved data. ("
        + underlying + ")");
}

void removeStoreFiles(const std::string& path)
{
    // SQLite keeps a journal and, in WAL mode, two more files beside the store.
    for (const char* suffix : { "", "-journal", "-wal", "-shm" }) {
        std::string file = path + suffix;
        // Which of the companion files exist depends on the journal mode and on how the store was
        // last closed, so the absent ones are skipped.
        if (qx::FileSystem::exists(file))
            qx::FileSystem::remove(file);
    }
}

} // namespace

QXCoreDataStack::QXCoreDataStack() = default;
QXCoreDataStack::~QXCoreDataStack() = default;

std::shared_ptr<const qx::ManagedObjectModel> QXCoreDataStack::sharedModel()
{
    // A function-local static is built on the first call, with the language guarding against two
    // threads building it at once. These attributes set the layout of the store, so a change here
    // can make an existing file fail to open, and buildCoordinator then replaces it.
    static const auto model = std::make_shared<const qx::ManagedObjectModel>(std::vector<qx::EntityDescription> {
        qx::EntityDescription(commentMessageEntityName, {
            { "userName", AttributeType::String },
            { "userId", AttributeType::String },
            { "userPortraitImage", AttributeType::Binary },
            { "positionId", AttributeType::String },
            { "objType", AttributeType::String },
            { "objTplId", AttributeType::String },
            { "objInstanceId", AttributeType::String },
            { "messageType", AttributeType::Integer32 },
            { "messageContent", AttributeType::String },
            { "messageAttachment", AttributeType::String },
            { "videoThumbnail", AttributeType::String },
            { "fileId", AttributeType::String },
            { "recordDuration", AttributeType::Integer32 },
            { "beAtedActors", AttributeType::String },
            { "sendingTime", AttributeType::String },
            { "orderIndex", AttributeType::Integer64 },
            { "formTplId", AttributeType::String },
            { "formInstanceId", AttributeType::String },
            { "isNew", AttributeType::Boolean },
            { "loading", AttributeType::Boolean },
            { "playing", AttributeType::Boolean },
        }),
    });
    return model;
}

std::string QXCoreDataStack::applicationDocumentsDirectory() const
{
    return QXFilesManager::getDirectoryForDocuments(storeFolderName);
}

std::string QXCoreDataStack::storePath() const
{
    return qx::FileSystem::join(applicationDocumentsDirectory(), storeFileName);
}

std::shared_ptr<const qx::ManagedObjectModel> QXCoreDataStack::managedObjectModel()
{
    if (!m_model)
        m_model = sharedModel();
    return m_model;
}

std::shared_ptr<qx::PersistentStoreCoordinator> QXCoreDataStack::persistentStoreCoordinator()
{
    // The flag is tested rather than the pointer, because a null pointer is also the lasting
    // result of a failed attempt. Testing the pointer would delete and reopen the files on each
    // call.
    if (!m_coordinatorTried)
        buildCoordinator();
    return m_coordinator;
}

void QXCoreDataStack::buildCoordinator()
{
    // Set before any work, so that both the success and the failure paths count as tried.
    m_coordinatorTried = true;
    std::string path = storePath();
    auto coordinator = std::make_shared<qx::PersistentStoreCoordinator>(managedObjectModel());
    std::string error;
    // m_coordinator is assigned only once the store has been added, so a coordinator without a
    // store is not handed out.
    if (coordinator->addSQLiteStore(path, &error)) {
        m_coordinator = coordinator;
        return;
    }
    logStoreError(error);

    // The store is only a cache of messages the server keeps, so a fresh one loses nothing.
    removeStoreFiles(path);
    // The second attempt starts with a new coordinator and an empty error text, so nothing of the
    // failed one carries over into the result or the log.
    coordinator = std::make_shared<qx::PersistentStoreCoordinator>(managedObjectModel());
    error.clear();
    if (coordinator->addSQLiteStore(path, &error)) {
        qx::Log::warning("QXCoreDataStack: the store could not be opened and was started afresh");
        m_coordinator = coordinator;
        return;
    }
    logStoreError(error);
    qx::Log::error("QXCoreDataStack: running without the local message cache");
}

std::shared_ptr<qx::ManagedObjectContext> QXCoreDataStack::managedObjectContext()
{
    // Without a coordinator the context stays null and the next call asks again, which is cheap
    // because the opening itself is not repeated.
    if (!m_context) {
        if (auto coordinator = persistentStoreCoordinator())
            m_context = qx::ManagedObjectContext::create(coordinator);
    }
    return m_context;
}

bool QXCoreDataStack::saveContext()
{
    // Going through managedObjectContext means that a save can be what first opens the store. With
    // no context there is nowhere to store anything, and the answer is false.
    auto context = managedObjectContext();
    if (!context)
        return false;
    if (!context->hasChanges())
        return true;
    std::string error;
    if (context->save(&error))
        return true;
    qx::Log::error("QXCoreDataStack: saving the message cache failed: " + error);
    return false;
}
